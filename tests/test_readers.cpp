// The file readers over every input the fuzzers keep in the corpus: each is
// read as it must be (what the file says, or the defaults field by field,
// and ranking lines written back byte for byte).
#include "readers.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>

class ReadersTest : public QObject {
    Q_OBJECT
private slots:
    void corpus_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("path");
        int files = 0;
        for (const char* reader : {"settings", "ranking"}) {
            const QDir dir(QStringLiteral(KELVORA_CORPUS "/") + QLatin1String(reader));
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
                QTest::addRow("%s/%s", reader, qPrintable(name)) << QString::fromLatin1(reader) << dir.filePath(name);
                ++files;
            }
        }
        QVERIFY2(files >= 2, "the corpus is missing");
    }
    void corpus()
    {
        QFETCH(QString, reader);
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QString problem = reader == QLatin1String("settings") ? Check_SettingsReader(bytes) : Check_RankingReader(bytes);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

KELVORA_TEST_MAIN(ReadersTest)
#include "test_readers.moc"
