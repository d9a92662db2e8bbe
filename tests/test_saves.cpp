// Saving under attack. A child process saves the settings or the ranking in
// a loop and is killed at random moments: each file must hold its old or its
// new content, byte for byte, never a mixture, never empty or cut short.
// A save that cannot be written (the disk full, a folder in the file's
// place, a file in the folder's place) is reported and the old file stays.
#include "core/desktop.h"
#include "core/module1.h"
#include "rules/config.h"
#include "rules/ranking.h"
#include "support/fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Two settings and two rankings that the loop alternates between.
const SettingsRecord SettingsA{16711680, 255, 0, FlagFalse, FlagFalse, 0};
const SettingsRecord SettingsB{65280, 16776960, 8421504, FlagTrue, FlagTrue, 460};
const RankingColumn NamesA{"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDDDD", "EEEEEEEE"};
const RankingColumn NamesB{"山田太郎", "  lead", "\"q\"", "x", "最後の名前です"};

// Prints every report on stdout, answers Yes.
class PrintingDesktop : public Desktop {
public:
    Reply Message(const QString& text, const QString& title, Buttons, Tone) override
    {
        std::printf("%s | %s\n", qPrintable(title), qPrintable(text));
        std::fflush(stdout);
        return Reply::Yes;
    }
    Colour Color_Choose(Colour initial) override { return initial; }
    void Shell_Open(const QString&, const QString&) override {}
    std::unique_ptr<SoundDevice> Sound_Create(const QString&) override { return nullptr; }
    void Quit() override {}
};

// The child: saves one file forever, the two contents in turn.
int saveLoop(const QString& what, const QString& folder)
{
    Module1::AppDir_Set(folder);
    PrintingDesktop desktop;
    Desktop_Install(&desktop);
    // Says when it saves, so that the kill is timed from here and not from
    // the process's start, which under AddressSanitizer alone can take
    // longer than the longest wait before the kill.
    std::fputs("saving\n", stdout);
    std::fflush(stdout);
    for (quint64 n = 0;; ++n) {
        if (what == QLatin1String("settings")) {
            Module1::Settings = n % 2 ? SettingsB : SettingsA;
            Config_Save();
        } else {
            Ranking_Write(Ranking_NamesPath(), n % 2 ? NamesB : NamesA, true);
        }
    }
}

#ifdef Q_OS_LINUX
// The child: one save with the file size limited to `limit` bytes, as on a
// full disk (root too is held to it).
int saveFull(const QString& what, const QString& folder, int limit)
{
    Module1::AppDir_Set(folder);
    PrintingDesktop desktop;
    Desktop_Install(&desktop);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{rlim_t(limit), rlim_t(limit)};
    setrlimit(RLIMIT_FSIZE, &r);
    if (what == QLatin1String("settings")) {
        Module1::Settings = SettingsB;
        return Config_Save() ? 0 : 1;
    }
    return Ranking_SaveBoth({NamesB, false}, {NamesB, false}, true) ? 0 : 1;
}
#endif

// Kills at random moments of a save loop per file: each start of a child
// process takes far longer under Wine, where fewer trials fit the time.
#ifdef Q_OS_WIN
constexpr int KillTrials = 40;
#else
constexpr int KillTrials = 120;
#endif

} // namespace

class SavesTest : public QObject {
    Q_OBJECT
private slots:
    // Killed at random moments of a save loop (SIGKILL, TerminateProcess on
    // Windows), KillTrials times per file.
    void killedInTheMiddleOfASave_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("settings") << "settings";
        QTest::newRow("ranking") << "ranking";
    }
    void killedInTheMiddleOfASave()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        const bool settings = what == "settings";
        const QString path = dir.filePath(settings ? "Kelvora.config" : "DATA/Data1.data");
        const QByteArray a = settings ? Config_Format(SettingsA) : Ranking_Bytes(NamesA, true);
        const QByteArray b = settings ? Config_Format(SettingsB) : Ranking_Bytes(NamesB, true);
        QVERIFY(a != b && !a.isEmpty() && !b.isEmpty());
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(a);
        }
        int sawA = 0, sawB = 0;
        const int trials = KillTrials;
        for (int trial = 0; trial < trials; ++trial) {
            QProcess child;
            // Under Wine a start now and then fails at once while the child
            // killed before it is still being torn down; it is tried again
            // once, since what is tested is the save, not the start.
            for (int attempt = 0; attempt < 2; ++attempt) {
                child.start(QCoreApplication::applicationFilePath(), {"--save-loop", what, dir.path()});
                if (child.waitForStarted())
                    break;
                QTest::qSleep(200);
            }
            QVERIFY2(child.state() == QProcess::Running,
                     qPrintable(QStringLiteral("trial %1: the child did not start: %2").arg(trial).arg(child.errorString())));
            QVERIFY2(child.waitForReadyRead(10000), qPrintable(QStringLiteral("trial %1: the child never saved").arg(trial)));
            QTest::qSleep(int(QRandomGenerator::global()->bounded(1, 20)));
            child.kill();
            QVERIFY(child.waitForFinished(5000));
            QFile f(path);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("trial %1: no file").arg(trial)));
            const QByteArray now = f.readAll();
            QVERIFY2(now == a || now == b, qPrintable(QStringLiteral("trial %1: %2 bytes, neither content").arg(trial).arg(now.size())));
            (now == a ? sawA : sawB) += 1;
        }
        // Both contents turned up, so the kills did land during the saves.
        QVERIFY2(sawA > 0 && sawB > 0, qPrintable(QStringLiteral("%1 old, %2 new").arg(sawA).arg(sawB)));
        // The program reads only its own file names; what a killed save left
        // behind lies beside them under other names.
        for (const QFileInfo& left : QDir(QFileInfo(path).absolutePath()).entryInfoList(QDir::Files))
            if (left.absoluteFilePath() != QFileInfo(path).absoluteFilePath())
                QVERIFY2(left.fileName().startsWith(QFileInfo(path).fileName() + u'.'), qPrintable(left.fileName()));
        qInfo("%s: %d trials, %d old and %d new content", qPrintable(what), trials, sawA, sawB);
    }

#ifdef Q_OS_LINUX
    // A full disk at the moment of saving: the failure is reported, never
    // "保存しました。", and the old file is still whole.
    void diskFull_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("settings") << "settings" << "保存報告 | 設定ファイルを保存できませんでした。";
        QTest::newRow("ranking") << "ranking" << "保存報告 | ランキングファイルを保存できませんでした。";
    }
    void diskFull()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const bool settings = what == "settings";
        const QString path = dir.filePath(settings ? "Kelvora.config" : "DATA/Data1.data");
        const QByteArray old = settings ? Config_Format(SettingsA) : Ranking_Bytes(NamesA, true);
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--save-full", what, dir.path(), "20"});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), 1);
        const QString printed = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(printed.startsWith(message), qPrintable(printed));
        QVERIFY(!printed.contains("保存しました"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
    }
#endif

    // Both ranking files unwritable (a file where the DATA folder should
    // be): one message names both.
    void bothRankingFilesUnwritable()
    {
        AppFixture app;
        app.write("DATA", "not a folder");
        Ranking_Check();
        QCOMPARE(app.desktop.log, QStringList({Ok("自動生成", "ランキングファイルが確認できません。自動生成します。"),
                                               Ok("保存報告", "ランキングファイルを保存できませんでした。\n"
                                                                  + app.path("DATA/Data1.data") + "\n"
                                                                  + app.path("DATA/Data2.data"))}));
    }
};

int main(int argc, char** argv)
{
    // The children this test starts run its own binary.
    if (argc >= 4 && QByteArray(argv[1]) == "--save-loop") {
        QCoreApplication app(argc, argv);
        return saveLoop(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
#ifdef Q_OS_LINUX
    if (argc >= 5 && QByteArray(argv[1]) == "--save-full") {
        QCoreApplication app(argc, argv);
        return saveFull(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    }
#endif
    QApplication app(argc, argv);
    Test_Setup();
    SavesTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_saves.moc"
