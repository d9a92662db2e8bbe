// The settings store: the exact file bytes, reading hand-edited and broken
// files, the start-up check, the question at exit, and Config_Apply.
#include "app/form2.h"
#include "core/menu.h"
#include "core/module1.h"
#include "display/form7.h"
#include "game/form1.h"
#include "rules/config.h"
#include "support/fixture.h"

#include <QAction>
#include <QFile>
#include <QLabel>

// Checks the settings file from bytes to screen: Config_Format and Config_Parse are called
// directly on byte arrays, while Config_Check, Config_Load, Config_AskSave and Config_Apply run
// inside an AppFixture, whose message log and files are then compared. Module1::Settings and
// Module1::ConfigChanged are shared state that those calls read or change, so a test sets what it
// depends on before the call. Where both run, Config_Check comes before Config_Load.
// SettingsRecord is made a metatype because parseTable carries it in a data column.
Q_DECLARE_METATYPE(SettingsRecord)

namespace {
// One value per line in the record's order, each ended by CR LF, the last too. Colours keep red in
// the low byte, so 16711680 (255 * 65536) is pure blue and 255 pure red.
const QByteArray DefaultFile = "16711680\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n";
const QString Partly = QStringLiteral("設定ファイルの一部が読み込めなかったため、既定値を使用しました。");
} // namespace

// Qt Test runs each private slot as a test of its own; a slot whose name ends in _data first fills
// the rows that its partner fetches one at a time.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void defaultFileBytes()
    {
        const QByteArray written = Config_Format(SettingsRecord{});
        QCOMPARE(written, DefaultFile);
        // 10 + 5 + 3 + 9 + 9 + 3 bytes, line ends included.
        QCOMPARE(written.size(), 39);
    }

    void formatWritesEveryField()
    {
        // The two flags differ, so writing them in the wrong order would show; 0x00FFFFFF is the
        // largest colour the parser accepts.
        const SettingsRecord s{65280, 0x00FFFFFF, 8421504, FlagTrue, FlagFalse, 460};
        QCOMPARE(Config_Format(s), QByteArray("65280\r\n16777215\r\n8421504\r\n#TRUE#\r\n#FALSE#\r\n460\r\n"));
        // Reading back what was written must give an equal record with no field defaulted.
        QCOMPARE(Config_Parse(Config_Format(s)).settings, s);
        QVERIFY(Config_Parse(Config_Format(s)).complete);
    }

    // Each broken field falls back to its own default; the others are kept.
    void parseTable_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<SettingsRecord>("expected");
        const SettingsRecord d;
        // Starts each row from a fresh copy of the defaults, so a row names only the fields that
        // its content changes.
        auto with = [&](auto change) { SettingsRecord s = d; change(s); return s; };
        // Bare LF, blanks around a value and a last line without an end are all accepted, and the
        // file still counts as complete.
        QTest::newRow("LF only and blanks") << QByteArray(" 65280 \n255\n0\n #TRUE# \n#FALSE#\n20") << true
                                            << with([](SettingsRecord& s) { s.PlusColor = 65280; s.MaxDisplay = -1; s.MaxFontSize = 20; });
        QTest::newRow("empty file") << QByteArray() << false << d;
        // The sixth line is missing: the font size stays at its default, and complete turns false
        // although five fields were read.
        QTest::newRow("five lines") << QByteArray("1\r\n2\r\n3\r\n#TRUE#\r\n#TRUE#\r\n") << false
                                    << with([](SettingsRecord& s) { s.PlusColor = 1; s.MinusColor = 2; s.BackgroundColor = 3; s.MaxDisplay = -1; s.SoundOff = -1; });
        // Flags match only as #TRUE# or #FALSE#, capitals and hash signs included; the 7 after the
        // two bad lines is still read.
        QTest::newRow("flag spelled otherwise") << QByteArray("1\r\n2\r\n3\r\nTRUE\r\n#false#\r\n7\r\n") << false
                                                << with([](SettingsRecord& s) { s.PlusColor = 1; s.MinusColor = 2; s.BackgroundColor = 3; s.MaxFontSize = 7; });
        // 16777216 is 2^24, one more than the largest colour, 16777215.
        QTest::newRow("colour above 24 bits") << QByteArray("16777216\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n") << false << d;
        QTest::newRow("negative colour") << QByteArray("16711680\r\n-1\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n") << false << d;
        // 32768 is one past the largest signed 16-bit value, 32767.
        QTest::newRow("font size beyond 16 bits") << QByteArray("16711680\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n32768\r\n") << false << d;
        QTest::newRow("negative font size") << QByteArray("16711680\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n-10\r\n") << false << d;
        QTest::newRow("words") << QByteArray("blue\r\nred\r\nblack\r\n#FALSE#\r\n#FALSE#\r\n0\r\n") << false << d;
        // The whole line is refused rather than its first number taken, and the values below it
        // stay on their own lines.
        QTest::newRow("two values on a line") << QByteArray("255 0\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n") << false << d;
    }
    void parseTable()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, complete);
        QFETCH(SettingsRecord, expected);
        const ConfigParsed parsed = Config_Parse(content);
        QCOMPARE(parsed.complete, complete);
        QCOMPARE(parsed.settings, expected);
    }

    void checkCreatesMissingFileOnce()
    {
        AppFixture app;
        // A value that is not the default, so the comparison below proves that creating the file
        // also resets the settings in memory.
        Module1::Settings.PlusColor = 42;
        Config_Check();
        QCOMPARE(app.desktop.log, QStringList({Ok("自動生成", "設定ファイルが確認できません。自動生成します。")}));
        QCOMPARE(app.read("Kelvora.config"), DefaultFile);
        QCOMPARE(Module1::Settings, SettingsRecord{});
        // The file now exists, so a second check adds no message.
        Config_Check();
        QCOMPARE(app.desktop.log.size(), 1);
    }

    void loadReadsHandEditedFile()
    {
        AppFixture app;
        app.write("Kelvora.config", "65280\r\n16776960\r\n8421504\r\n#TRUE#\r\n#TRUE#\r\n460\r\n");
        Config_Load();
        QCOMPARE(Module1::Settings, (SettingsRecord{65280, 16776960, 8421504, FlagTrue, FlagTrue, 460}));
        QVERIFY(app.desktop.log.isEmpty());
        // Loading values that differ from the defaults does not count as a change, so the exit
        // question would not be asked.
        QCOMPARE(Module1::ConfigChanged, FlagFalse);
    }

    // A broken file is reported once, used with defaults where it is broken,
    // and never rewritten by the program on its own.
    void loadBrokenFileKeepsItUntouched()
    {
        AppFixture app;
        // One good line, one bad, four missing: 65280 is kept and the second colour falls back to
        // 255.
        const QByteArray broken = "65280\r\nred\r\n";
        app.write("Kelvora.config", broken);
        Config_Check();
        Config_Load();
        QCOMPARE(app.desktop.log, QStringList({Ok("確認", Partly)}));
        QCOMPARE(Module1::Settings.PlusColor, 65280);
        QCOMPARE(Module1::Settings.MinusColor, 255);
        QCOMPARE(app.read("Kelvora.config"), broken);
    }

    // Nothing could be read at all: said so, with the defaults.
    void loadUnreadableFileUsesDefaults()
    {
        AppFixture app;
        // The folder takes the file's name, so Config_Check does not announce an automatic
        // creation; the only message is the failed read.
        QDir().mkpath(app.path("Kelvora.config"));  // a folder where the file should be
        Module1::Settings.PlusColor = 1;
        Config_Check();
        Config_Load();
        QCOMPARE(app.desktop.log,
                 QStringList({Ok("確認", "設定ファイルを読み込めなかったため、既定値を使用します。\n" + app.path("Kelvora.config"))}));
        QCOMPARE(Module1::Settings, SettingsRecord{});
        QVERIFY(QFileInfo(app.path("Kelvora.config")).isDir());
    }

    // Each row gives the whole message log in order and the file's bytes afterwards; only the
    // "yes" row changes the file, in its first line.
    void askSave_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QByteArray>("file");
        const QString q = YesNo("確認", "設定が変更されています。保存しますか？");
        QTest::newRow("unchanged asks nothing") << false << false << QStringList() << DefaultFile;
        QTest::newRow("yes saves") << true << true << QStringList({q, Ok("保存報告", "保存しました。")})
                                   << QByteArray("65280\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n");
        QTest::newRow("no keeps the file") << true << false
                                           << QStringList({q, Ok("キャンセル報告", "保存しませんでした。")}) << DefaultFile;
    }
    void askSave()
    {
        QFETCH(bool, changed);
        QFETCH(bool, yes);
        QFETCH(QStringList, log);
        QFETCH(QByteArray, file);
        AppFixture app;
        app.write("Kelvora.config", DefaultFile);
        Module1::Settings.PlusColor = 65280;  // pure green
        Module1::ConfigChanged = changed ? FlagTrue : FlagFalse;
        // An answer is queued only where a question is expected.
        if (changed)
            app.desktop.Answer({yes});
        Config_AskSave();
        QCOMPARE(app.desktop.log, log);
        QCOMPARE(app.read("Kelvora.config"), file);
        // The flag stays as it was, even after a successful save: Config_AskSave does not clear
        // it.
        QCOMPARE(Module1::ConfigChanged, changed ? FlagTrue : FlagFalse);
    }

    // A save that cannot be written says so, never "保存しました。", and
    // leaves no half-written file behind.
    void failedSaveIsReported()
    {
        AppFixture app;
        // A folder that cannot exist (a file stands in its way): no one, not
        // even root, can write there.
        app.write("blocker", "not a folder");
        Module1::AppDir_Set(app.path("blocker/app"));
        Module1::Settings.PlusColor = 65280;
        // Without this flag no question would be asked and no save attempted.
        Module1::ConfigChanged = FlagTrue;
        app.desktop.Answer({true});
        Config_AskSave();
        QCOMPARE(app.desktop.log,
                 QStringList({YesNo("確認", "設定が変更されています。保存しますか？"),
                              Ok("保存報告", "設定ファイルを保存できませんでした。\n" + app.path("blocker/app/Kelvora.config"))}));
    }

    // The name picks the screen exactly; any other name means the display.
    void applyByName()
    {
        AppFixture app;
        app.writeDefaults();
        // Both screens are fetched before the settings change, so the label still has the default
        // blue when the first check looks at it.
        Form1* training = Screen_Get<Form1>();
        Form7* display = Screen_Get<Form7>();
        Module1::Settings = SettingsRecord{65280, 255, 8421504, FlagTrue, FlagTrue, 0};

        // The lower-case f makes this another name: the display takes the colours, while the
        // training label stays blue and its menu unchecked.
        Config_Apply("form1");
        QCOMPARE(display->ForeColor(), 65280);
        QCOMPARE(display->BackColor(), 8421504);
        QCOMPARE(training->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(!training->Menus.IDMMax->isChecked());

        // Now the training screen takes them: 65280 is 255 * 256, pure green, and 8421504 is
        // 0x808080, grey with 128 in each part.
        Config_Apply("Form1");
        QCOMPARE(training->Label1->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        QCOMPARE(training->Label1->palette().color(QPalette::Window), QColor(128, 128, 128));
        QVERIFY(training->Menus.IDMMax->isChecked());
        QVERIFY(training->Menus.IDMSound->isChecked());
    }
};

KELVORA_TEST_MAIN(SettingsTest)
#include "test_settings.moc"
