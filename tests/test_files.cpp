// Where the player's files live: beside a program whose folder can be
// written, in the per-user data folder where it cannot, and for one run only
// where neither can. On Linux each row starts the program twice, as the
// player would, with the folders' permissions as a player meets them, and
// compares every message and every file byte. On every system the choice
// itself is followed through with the writable folders said by the test,
// which as root or under Wine cannot make a folder unwritable, and the
// per-user folder is where the system keeps an application's data
// (%APPDATA%\Kelvora on Windows).
#include "app/form2.h"
#include "core/module1.h"
#include "core/screens.h"
#include "rules/config.h"
#include "rules/leaving.h"
#include "rules/playerfiles.h"
#include "rules/ranking.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QStandardPaths>

#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#include <unistd.h>
#endif

namespace {

const QByteArray DefaultConfig = "16711680\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n";
const QByteArray DefaultNames = "AAAAAAAA\r\nBBBBBBBB\r\nCCCCCCCC\r\nDDDDDDDD\r\nEEEEEEEE\r\n";
const QByteArray DefaultScores = "150000\r\n130000\r\n100000\r\n70000\r\n50000\r\n";
// A copy the player set up: green plus, sound off, a ranking of its own.
const QByteArray OwnConfig = "65280\r\n255\r\n0\r\n#FALSE#\r\n#TRUE#\r\n0\r\n";
const QByteArray OwnNames = "山田\r\n  lead\r\n\"q\"\r\nx\r\ny\r\n\r\n";
const QByteArray OwnScores = "90000\r\n80000\r\n70000\r\n60000\r\n50000\r\n\r\n";

const QString ConfigCreated = Ok("自動生成", "設定ファイルが確認できません。自動生成します。");
const QString RankingCreated = Ok("自動生成", "ランキングファイルが確認できません。自動生成します。");

#ifdef Q_OS_LINUX
// The folders' permission bits hold the program's files as they hold a
// player's; a test run as root would write through them, so the file
// system is asked as a user without rights for as long as this lives.
class AsPlayer {
public:
    AsPlayer()
    {
        if (geteuid() == 0) {
            setfsgid(65534);
            setfsuid(65534);
        }
    }
    ~AsPlayer()
    {
        if (geteuid() == 0) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    AsPlayer(const AsPlayer&) = delete;
    AsPlayer& operator=(const AsPlayer&) = delete;
};
#endif

struct Files {
    QByteArray config, names, scores;
    friend bool operator==(const Files&, const Files&) = default;
};

Files filesIn(const QString& dir)
{
    auto read = [&](const QString& name) {
        QFile f(QDir(dir).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    return {read("Kelvora.config"), read("DATA/Data1.data"), read("DATA/Data2.data")};
}

const Files NoFiles{"<missing>", "<missing>", "<missing>"};
const Files Defaults{DefaultConfig, DefaultNames, DefaultScores};
const Files Own{OwnConfig, OwnNames, OwnScores};

char* toString(const Files& f)
{
    return QTest::toString(QByteArray("config ") + f.config.toPercentEncoding() + " names " +
                           f.names.toPercentEncoding() + " scores " + f.scores.toPercentEncoding());
}

} // namespace

Q_DECLARE_METATYPE(FilesPlace)
Q_DECLARE_METATYPE(Files)

class FilesTest : public QObject {
    Q_OBJECT

    // One start of the program in `program`: the player's folder is chosen,
    // the selection screen loads, and the program is left again.
    void start(AppFixture& app, const QString& program)
    {
        Module1::State_Reset();
        Module1::AppDir_Set(program);
        PlayerFiles_Settle();
        Screen_Get<Form2>();
        Forms_UnloadAll();
        Flush_Deletes();
        app.Verify();
    }

private slots:
    void cleanup()
    {
        qunsetenv("XDG_DATA_HOME");
    }

    // The choice and what it carries, on every system: the program's and
    // the per-user folder writable or not as each row says.
    void choiceOnEverySystem_data()
    {
        QTest::addColumn<bool>("programWritable");
        QTest::addColumn<bool>("userWritable");
        QTest::addColumn<bool>("carries");       // the program's folder holds the player's files
        QTest::addColumn<QByteArray>("userConfig");  // already in the per-user folder
        QTest::addColumn<FilesPlace>("place");
        QTest::addColumn<Files>("kept");
        const QByteArray playersConfig = "255\r\n16711680\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n";
        QTest::newRow("portable") << true << true << true << QByteArray() << FilesPlace::Beside << Own;
        QTest::newRow("installed, first start")
            << false << true << false << QByteArray() << FilesPlace::PerUser << NoFiles;
        QTest::newRow("installed, carrying files")
            << false << true << true << QByteArray() << FilesPlace::PerUser << Own;
        QTest::newRow("installed, the player's own settings per user")
            << false << true << true << playersConfig << FilesPlace::PerUser << Files{playersConfig, OwnNames, OwnScores};
        QTest::newRow("nowhere") << false << false << false << QByteArray() << FilesPlace::Nowhere << Defaults;
        QTest::newRow("nowhere, carrying files") << false << false << true << QByteArray() << FilesPlace::Nowhere << Own;
    }
    void choiceOnEverySystem()
    {
        QFETCH(bool, programWritable);
        QFETCH(bool, userWritable);
        QFETCH(bool, carries);
        QFETCH(QByteArray, userConfig);
        QFETCH(FilesPlace, place);
        QFETCH(Files, kept);
        AppFixture app;
        const QString program = app.path("program"), user = app.path("user/Kelvora"), run = app.path("run");
        QDir().mkpath(program + "/DATA");
        if (carries) {
            app.write("program/Kelvora.config", OwnConfig);
            app.write("program/DATA/Data1.data", OwnNames);
            app.write("program/DATA/Data2.data", OwnScores);
        }
        if (!userConfig.isEmpty())
            app.write("user/Kelvora/Kelvora.config", userConfig);
        const Files programBefore = filesIn(program);
        QStringList asked;
        const FilesChoice choice = PlayerFiles_Choose(
            program, user, [&] { return QDir().mkpath(run) ? run : QString(); },
            [&](const QString& dir) {
                asked << dir;
                return dir == program ? programWritable : userWritable;
            });
        QCOMPARE(choice.place, place);
        QCOMPARE(choice.dir, place == FilesPlace::Beside ? program : place == FilesPlace::PerUser ? user : run);
        QCOMPARE(filesIn(choice.dir), kept);
        QCOMPARE(filesIn(program), programBefore);
        // The program's folder is asked first, the per-user one only if need be.
        const QStringList both{program, user};
        QCOMPARE(asked, both.mid(0, programWritable ? 1 : 2));
        const QStringList tried{QDir::toNativeSeparators(program), QDir::toNativeSeparators(user)};
        QCOMPARE(choice.tried, tried.mid(0, place == FilesPlace::Beside ? 0 : place == FilesPlace::PerUser ? 1 : 2));
    }

    // The per-user folder is the system's own place for an application's
    // data, named after the program: %APPDATA%\Kelvora on Windows,
    // $XDG_DATA_HOME/Kelvora (or ~/.local/share/Kelvora) elsewhere. A
    // folder is writable when a file can be made in it, and not where it
    // cannot even be made.
    void perUserFolderAndTheProbe()
    {
        AppFixture app;
#ifdef Q_OS_WIN
        const QString expected = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")) + "/Kelvora";
        QVERIFY(!qEnvironmentVariable("APPDATA").isEmpty());
#else
        qputenv("XDG_DATA_HOME", app.path("data").toLocal8Bit());
        const QString expected = app.path("data/Kelvora");
#endif
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), expected);
        QVERIFY(Folder_Writable(app.path("fresh/folder")));
        QVERIFY(QFileInfo(app.path("fresh/folder")).isDir());
        QCOMPARE(QDir(app.path("fresh/folder")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        app.write("a file", "where a folder would be");
        QVERIFY(!Folder_Writable(app.path("a file/folder")));
        QVERIFY(!Folder_Writable(QString()));
    }

#ifdef Q_OS_LINUX
    void choiceOfFolder_data()
    {
        QTest::addColumn<bool>("programWritable");
        // The player's files the program's folder carries: "all", "names"
        // (only the ranking's names file) or none.
        QTest::addColumn<QString>("carries");
        // "folder": XDG_DATA_HOME names a writable folder; "file": it names
        // a file, so no per-user folder can be made; "home": it is not set.
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QByteArray>("userConfig");  // already in the per-user folder
        QTest::addColumn<FilesPlace>("place");
        QTest::addColumn<QStringList>("firstLog");
        QTest::addColumn<Files>("kept");  // in the folder chosen, after the first start

        const QStringList created{ConfigCreated, RankingCreated};
        // A player's own settings, already in the per-user folder.
        const QByteArray playersConfig = "255\r\n16711680\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n";
        QTest::newRow("writable folder") << true << "" << "folder" << QByteArray() << FilesPlace::Beside << created
                                         << Defaults;
        QTest::newRow("writable folder carrying files")
            << true << "all" << "folder" << QByteArray() << FilesPlace::Beside << QStringList() << Own;
        QTest::newRow("read-only folder") << false << "" << "folder" << QByteArray() << FilesPlace::PerUser
                                          << created << Defaults;
        QTest::newRow("read-only folder carrying files")
            << false << "all" << "folder" << QByteArray() << FilesPlace::PerUser << QStringList() << Own;
        // The player's own file is never overwritten by the one carried:
        // only what the per-user folder lacks is copied there.
        QTest::newRow("read-only folder carrying files, the player's own settings per user")
            << false << "all" << "folder" << playersConfig << FilesPlace::PerUser << QStringList()
            << Files{playersConfig, OwnNames, OwnScores};
        QTest::newRow("read-only folder, XDG_DATA_HOME unset")
            << false << "" << "home" << QByteArray() << FilesPlace::PerUser << created << Defaults;
        QTest::newRow("per-user folder holding a broken file")
            << false << "" << "folder" << QByteArray("blue\r\n") << FilesPlace::PerUser
            << QStringList{Ok("確認", "設定ファイルの一部が読み込めなかったため、既定値を使用しました。"), RankingCreated}
            << Files{"blue\r\n", DefaultNames, DefaultScores};
        QTest::newRow("both unwritable") << false << "" << "file" << QByteArray() << FilesPlace::Nowhere
                                         << QStringList{"<nowhere>"} << Defaults;
        QTest::newRow("both unwritable, carrying files")
            << false << "all" << "file" << QByteArray() << FilesPlace::Nowhere << QStringList{"<nowhere>"} << Own;
        // Half a ranking is no ranking: both files start from the defaults,
        // as a first start makes them, and the one message says it all.
        QTest::newRow("both unwritable, carrying only the names file")
            << false << "names" << "file" << QByteArray() << FilesPlace::Nowhere << QStringList{"<nowhere>"} << Defaults;
    }
    void choiceOfFolder()
    {
        QFETCH(bool, programWritable);
        QFETCH(QString, carries);
        QFETCH(QString, dataHome);
        QFETCH(QByteArray, userConfig);
        QFETCH(FilesPlace, place);
        QFETCH(QStringList, firstLog);
        QFETCH(Files, kept);

        AppFixture app;
        // Everyone may pass through the fixture's folder, as through a home.
        const auto all = QFileDevice::Permissions(0x7777);
        const auto readOnly = QFileDevice::Permissions(0x5555);
        QFile::setPermissions(app.path(""), all);
        // The program's folder is the installer's; the player may write it
        // only where it is a portable copy of their own.
        const QString program = app.path("program");
        QDir().mkpath(program + "/DATA");
        if (carries == "all")
            app.write("program/Kelvora.config", OwnConfig);
        if (!carries.isEmpty())
            app.write("program/DATA/Data1.data", OwnNames);
        if (carries == "all")
            app.write("program/DATA/Data2.data", OwnScores);
        const Files programBefore = filesIn(program);
        for (const QString& dir : {program, program + "/DATA"})
            QFile::setPermissions(dir, programWritable ? all : readOnly);

        QString user;
        QDir().mkpath(app.path("home"));
        QFile::setPermissions(app.path("home"), all);
        if (dataHome == "home") {
            qunsetenv("XDG_DATA_HOME");
            user = app.path("home/.local/share/Kelvora");
        } else {
            if (dataHome == "file")
                app.write("home/data", "a file where the folder would be");
            qputenv("XDG_DATA_HOME", app.path("home/data").toLocal8Bit());
            user = app.path("home/data/Kelvora");
        }
        if (firstLog == QStringList{"<nowhere>"})
            firstLog = {Ok("保存報告", "設定とランキングを保存できるフォルダがありません。\n書き込めなかったフォルダ:\n" + program +
                                           "\n" + user + "\n\nこのまま遊べますが、変更した設定と成績は保存されません。")};

        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", app.path("home").toLocal8Bit());
        {
            AsPlayer player;
            if (!userConfig.isEmpty()) {
                QDir().mkpath(user);
                QFile file(user + "/Kelvora.config");
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(userConfig);
            }
            start(app, program);
            QCOMPARE(app.desktop.log, firstLog);
            QCOMPARE(Module1::FilesKept, place != FilesPlace::Nowhere);
            const QString chosen = place == FilesPlace::Beside ? program : place == FilesPlace::PerUser ? user : "";
            if (place == FilesPlace::Nowhere) {
                // Played from a folder of its own, gone when the program ends.
                QVERIFY(Module1::DataDir() != program && Module1::DataDir() != user);
                QCOMPARE(filesIn(Module1::DataDir()), kept);
            } else {
                QCOMPARE(Module1::DataDir(), chosen);
                QCOMPARE(filesIn(chosen), kept);
            }
            QCOMPARE(Module1::Settings.SoundOff, kept.config == OwnConfig ? FlagTrue : FlagFalse);
            if (place != FilesPlace::Beside)
                QCOMPARE(filesIn(program), programBefore);
            if (place != FilesPlace::PerUser)
                QVERIFY(!QFileInfo::exists(user));

            // The second start is quiet wherever the files could be kept,
            // and finds them as the first left them.
            app.desktop.log.clear();
            start(app, program);
            if (place == FilesPlace::PerUser)
                QCOMPARE(filesIn(user), kept);
            QCOMPARE(app.desktop.log, place == FilesPlace::Nowhere ? firstLog
                                      : userConfig.isEmpty()       ? QStringList()
                                                                   : firstLog.mid(0, 1));
        }
        qputenv("HOME", home);
    }

    // Where nothing can be kept, a run still plays in full, with no box at
    // any save: the settings question at exit is not asked, and a ranking
    // saved in the run is read back in the same run.
    void nothingKeptAsksNothing()
    {
        AppFixture app;
        const QString program = app.path("program");
        QDir().mkpath(program);
        QFile::setPermissions(app.path(""), QFileDevice::Permissions(0x7777));
        QFile::setPermissions(program, QFileDevice::Permissions(0x5555));  // read and pass, no write
        app.write("data-home", "a file");
        qputenv("XDG_DATA_HOME", app.path("data-home").toLocal8Bit());
        AsPlayer player;
        Module1::AppDir_Set(program);
        PlayerFiles_Settle();
        QCOMPARE(app.desktop.log.size(), 1);
        app.desktop.log.clear();
        Screen_Get<Form2>();
        QVERIFY(!Module1::FilesKept);

        RankingColumn names = Ranking_DefaultNames(), scores = Ranking_DefaultScores();
        Ranking_Insert(names, scores, 140000, "Kelvora");
        QVERIFY(Ranking_SaveBoth({names, false}, {scores, false}, true));
        RankingFile readNames, readScores;
        bool namesOk = false, scoresOk = false;
        QVERIFY(Ranking_ReadBoth(&readNames, &readScores, &namesOk, &scoresOk));
        QCOMPARE(readNames.lines[1], QString("Kelvora"));

        Module1::Settings.PlusColor = 65280;
        Module1::ConfigChanged = FlagTrue;
        App_End();
        QCOMPARE(app.desktop.log, QStringList());
        QCOMPARE(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
#endif
};

KELVORA_TEST_MAIN(FilesTest)
#include "test_files.moc"
