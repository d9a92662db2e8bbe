// The settings menu: the three colour commands with their questions in
// order, the full-screen and sound switches, and the reset. Every command is
// run through its menu item, as the player runs it.
#include "app/form2.h"
#include "core/menu.h"
#include "core/module1.h"
#include "display/calibrate.h"
#include "game/form1.h"
#include "game/form3.h"
#include "rules/config.h"
#include "support/fixture.h"

#include <QAction>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QScreen>

namespace {

// A Colour holds red in its low byte, green in the second and blue in the third: 255 is Red, 255 *
// 256 = 65280 is Green and 255 * 65536 = 16711680 is Blue. A setting therefore has to go through
// Colour_ToQColor before it is compared with a QColor.
constexpr Colour Blue = 16711680, Red = 255, Black = 0, Green = 65280;
// One value per line, in the field order of SettingsRecord: plus, minus and background colour, the
// full-screen flag, the sound-off flag, the font size. The tests compare the bytes, so the CRLF
// after the last line counts too.
const QByteArray DefaultFile = "16711680\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n";

// These texts are compared whole with the dialog log, so a change of one character in the
// program's wording has to be made here as well.
const QString BackPlus = QStringLiteral("背景色とプラス色が同じです。よろしいですか？");
const QString BackMinus = QStringLiteral("背景色とマイナス色が同じです。よろしいですか？");
const QString PlusMinus = QStringLiteral("プラス色とマイナス色が同じです。よろしいですか？");
// The colour commands report a cancel without the closing "。", while the reset's report has one;
// the two texts cannot be shared.
const QString Cancelled = QStringLiteral("キャンセルしました");

QColor textOf(const QLabel* l)
{
    // Reads the colour the label has been given, not painted pixels, so no repaint is needed
    // before a check.
    return l->palette().color(QPalette::WindowText);
}

QColor groundOf(const QLabel* l)
{
    return l->palette().color(QPalette::Window);
}

QAction* item(SharedMenu& m, const QString& command)
{
    // Whatever is neither "plus" nor "minus" ends at the background item, so a misspelt command in
    // a row would quietly test that one.
    return command == "plus" ? m.IDMPlus : command == "minus" ? m.IDMMinus : m.IDMBack;
}

} // namespace

// Lets a QVariant, and so a test column, carry an optional colour. The macro specialises a Qt
// template and has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<Colour>)

class CommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Each colour command: the chooser, then the questions of its two pairs
    // in order, the setting kept or put back, and what the training screen
    // shows afterwards (text in the plus colour on the background colour).
    void colourCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<Colour>>("before");  // plus, minus, background
        // An empty optional stands for a chooser that was cancelled.
        QTest::addColumn<std::optional<Colour>>("chosen");
        // Replies in the order the questions come, true for Yes. A No ends the command, so it is
        // the last entry where it occurs.
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QList<Colour>>("after");
        QTest::addColumn<bool>("changed");
        const QList<Colour> defaults{Blue, Red, Black};
        const QString cancel = Ok("キャンセル報告", Cancelled);

        // Chooser takes the colour being changed as it was before the command: Blue for plus, Red
        // for minus and Black for background in the default rows.
        QTest::newRow("plus, no conflict") << "plus" << defaults << std::optional<Colour>(Green) << QList<bool>{}
                                           << QStringList{Chooser(Blue)} << QList<Colour>{Green, Red, Black} << true;
        QTest::newRow("plus as background, No") << "plus" << defaults << std::optional<Colour>(Black) << QList<bool>{false}
                                                << QStringList{Chooser(Blue), YesNo("確認", BackPlus), cancel}
                                                << defaults << false;
        QTest::newRow("plus as background, Yes") << "plus" << defaults << std::optional<Colour>(Black) << QList<bool>{true}
                                                 << QStringList{Chooser(Blue), YesNo("確認", BackPlus)}
                                                 << QList<Colour>{Black, Red, Black} << true;
        // Red meets the background first and the minus colour second. The Yes lets the command go
        // on, and the No to the second question brings Blue back, yet the changed flag stays set
        // although the three colours end as they began.
        QTest::newRow("plus like both, Yes then No")
            << "plus" << QList<Colour>{Blue, Red, Red} << std::optional<Colour>(Red) << QList<bool>{true, false}
            << QStringList{Chooser(Blue), YesNo("確認", BackPlus), YesNo("確認", PlusMinus), cancel}
            << QList<Colour>{Blue, Red, Red} << true;
        QTest::newRow("plus like both, Yes and Yes")
            << "plus" << QList<Colour>{Blue, Red, Red} << std::optional<Colour>(Red) << QList<bool>{true, true}
            << QStringList{Chooser(Blue), YesNo("確認", BackPlus), YesNo("確認", PlusMinus)}
            << QList<Colour>{Red, Red, Red} << true;
        // A conflict accepted earlier is asked again when the chooser is cancelled.
        QTest::newRow("cancelled chooser re-asks") << "plus" << QList<Colour>{Blue, Red, Blue} << std::optional<Colour>()
                                                   << QList<bool>{true}
                                                   << QStringList{Chooser(Blue), YesNo("確認", BackPlus)}
                                                   << QList<Colour>{Blue, Red, Blue} << true;
        // No pair is equal here, so no question follows the chooser; the colours stay as they are
        // and the settings still count as changed.
        QTest::newRow("cancelled chooser still marks") << "minus" << defaults << std::optional<Colour>() << QList<bool>{}
                                                       << QStringList{Chooser(Red)} << defaults << true;
        QTest::newRow("minus as plus, No") << "minus" << defaults << std::optional<Colour>(Blue) << QList<bool>{false}
                                           << QStringList{Chooser(Red), YesNo("確認", PlusMinus), cancel} << defaults
                                           << false;
        QTest::newRow("minus as background, Yes") << "minus" << defaults << std::optional<Colour>(Black)
                                                  << QList<bool>{true}
                                                  << QStringList{Chooser(Red), YesNo("確認", BackMinus)}
                                                  << QList<Colour>{Blue, Black, Black} << true;
        QTest::newRow("background as plus, No") << "back" << defaults << std::optional<Colour>(Blue) << QList<bool>{false}
                                                << QStringList{Chooser(Black), YesNo("確認", BackPlus), cancel}
                                                << defaults << false;
        QTest::newRow("background as minus, Yes") << "back" << defaults << std::optional<Colour>(Red) << QList<bool>{true}
                                                  << QStringList{Chooser(Black), YesNo("確認", BackMinus)}
                                                  << QList<Colour>{Blue, Red, Red} << true;
        // Red equals both other colours, but the No to the plus question ends the command, so the
        // minus question is not asked and one reply is enough.
        QTest::newRow("background like both, No first")
            << "back" << QList<Colour>{Red, Red, Black} << std::optional<Colour>(Red) << QList<bool>{false}
            << QStringList{Chooser(Black), YesNo("確認", BackPlus), cancel} << QList<Colour>{Red, Red, Black} << false;
    }
    void colourCommands()
    {
        QFETCH(QString, command);
        QFETCH(QList<Colour>, before);
        QFETCH(std::optional<Colour>, chosen);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, log);
        QFETCH(QList<Colour>, after);
        QFETCH(bool, changed);
        AppFixture app;
        Form1* f = Open_Training(app);
        // A reference, not a copy: the checks after the command have to see what it wrote into the
        // shared record.
        auto& s = Module1::Settings;
        s.PlusColor = before[0];
        s.MinusColor = before[1];
        s.BackgroundColor = before[2];
        // The record was filled directly while the screen was already open, so its colours are
        // applied to that screen before the command starts.
        Config_Apply(Screen_IdName(ScreenId::Form1));
        // The chosen colour and the replies have to be queued before the trigger, because the
        // dialogs run inside it and the log is complete when it returns.
        app.desktop.Choose(chosen);
        for (bool yes : answers)
            app.desktop.answers.enqueue(yes ? Desktop::Reply::Yes : Desktop::Reply::No);

        item(f->Menus, command)->trigger();

        QCOMPARE(app.desktop.log, log);
        // The extra parentheses keep the macro from taking the commas inside the braces as
        // separators of its own arguments.
        QCOMPARE((QList<Colour>{s.PlusColor, s.MinusColor, s.BackgroundColor}), after);
        QCOMPARE(Module1::ConfigChanged, changed ? FlagTrue : FlagFalse);
        QCOMPARE(textOf(f->Label1), Colour_ToQColor(after[0]));
        QCOMPARE(groundOf(f->Label1), Colour_ToQColor(after[2]));
        QCOMPARE(app.read("Kelvora.config"), DefaultFile);  // nothing is written before the exit question
    }

    // After a Yes to the first question the screen shows the new colour at
    // once, while the second question is asked; a No to that one puts the
    // old colour back on screen.
    void firstYesShowsTheColourDuringTheSecondQuestion()
    {
        AppFixture app;
        Form1* f = Open_Training(app);
        // With the background Red as well as the default minus colour, choosing Red for plus
        // raises both questions.
        Module1::Settings.BackgroundColor = Red;
        app.desktop.Choose(Red);
        app.desktop.Answer({true, false});
        QList<QColor> seen;
        // The hook also runs for the chooser, which is left out so that the first entry belongs to
        // the first question.
        app.desktop.whileShown = [&](const QString& text) {
            if (!text.startsWith("colour chooser"))
                seen << textOf(f->Label1);
        };
        f->Menus.IDMPlus->trigger();
        // Blue stands during the first question, Red during the second after the Yes, and still
        // Red during the cancel report; the old colour is back once the command has returned.
        QCOMPARE(seen.mid(0, 3), (QList<QColor>{Colour_ToQColor(Blue), Colour_ToQColor(Red), Colour_ToQColor(Red)}));
        QCOMPARE(textOf(f->Label1), Colour_ToQColor(Blue));
        QCOMPARE(Module1::ConfigChanged, FlagTrue);
    }

    // Switching the full-screen display on calibrates between its two
    // messages, on whichever main screen it is used; switching it off shows
    // nothing and keeps the size.
    void maxToggle_data()
    {
        QTest::addColumn<QString>("from");
        for (const char* from : {"selection", "training", "challenge"})
            QTest::newRow(from) << from;
    }
    void maxToggle()
    {
        QFETCH(QString, from);
        AppFixture app;
        QWidget* on = nullptr;
        SharedMenu* menus = nullptr;
        if (from == "selection") {
            app.writeDefaults();
            Form2* start = Show_Selection();
            on = start;
            menus = &start->Menus;
        } else {
            // The two screens are of different classes, so one branch is cast to their common base
            // to give the conditional a single type.
            PlayScreen* playing = from == "training" ? static_cast<PlayScreen*>(Open_Training(app)) : Open_Challenge(app);
            // A failed QVERIFY leaves the test function, so the null pointer is not used below.
            QVERIFY(playing && playing->isVisible());
            on = playing;
            menus = &playing->Menus;
        }
        menus->IDMMax->trigger();
        QCOMPARE(app.desktop.log, QStringList({Ok("計算中", "計算中です。"), Ok("終了報告", "計算終了です。")}));
        QCOMPARE(Module1::Settings.MaxDisplay, FlagTrue);
        QVERIFY(menus->IDMMax->isChecked());
        QCOMPARE(Module1::ConfigChanged, FlagTrue);

        // The size found: the smallest multiple of 10 at which "55555" is at
        // least as wide as the screen, measured here on its own.
        const qint16 size = Module1::Settings.MaxFontSize;
        const QScreen* screen = on->screen();
        // Points become pixels by the resolution of the device measured on, so the font is
        // measured on an image made for this screen.
        const QImage device = Display_Device(screen);
        auto width = [&](int points) { return QFontMetricsF(Display_Font(points), &device).horizontalAdvance("55555"); };
        QCOMPARE(size % 10, 0);
        QVERIFY2(width(size) >= screen->geometry().width(), qPrintable(QString::number(size)));
        // One step smaller must fall short. If "55555" took 10 pixels a point on a screen 1920
        // wide, 200 would be right: 2000 reaches the width and 1900 does not. At 10 there is no
        // smaller step to try.
        QVERIFY2(size == 10 || width(size - 10) < screen->geometry().width(), qPrintable(QString::number(size)));

        app.desktop.log.clear();
        menus->IDMMax->trigger();
        QVERIFY(app.desktop.log.isEmpty());
        QCOMPARE(Module1::Settings.MaxDisplay, FlagFalse);
        QVERIFY(!menus->IDMMax->isChecked());
        // The size outlives the switch; only the flag goes back.
        QCOMPARE(Module1::Settings.MaxFontSize, size);
    }

    // A settings file deleted while the program runs is made again from the
    // defaults before the command acts, which then works on the defaults.
    void soundToggleAfterTheFileWasDeleted()
    {
        AppFixture app;
        Form1* f = Open_Training(app);
        // Set in memory alone, so that finding Blue afterwards proves the defaults replaced the
        // running settings too.
        Module1::Settings.PlusColor = Green;
        QFile::remove(app.path("Kelvora.config"));
        f->Menus.IDMSound->trigger();
        QCOMPARE(app.desktop.log, QStringList({Ok("自動生成", "設定ファイルが確認できません。自動生成します。")}));
        // The new file still says the sound flag is false while the record below has it set: the
        // file is made before the switch acts, and the switch itself changes memory only.
        QCOMPARE(app.read("Kelvora.config"), DefaultFile);
        QCOMPARE(Module1::Settings, (SettingsRecord{Blue, Red, Black, FlagFalse, FlagTrue, 0}));
        QVERIFY(f->Menus.IDMSound->isChecked());
        QCOMPARE(textOf(f->Label1), Colour_ToQColor(Blue));

        f->Menus.IDMSound->trigger();
        QCOMPARE(Module1::Settings.SoundOff, FlagFalse);
        QVERIFY(!f->Menus.IDMSound->isChecked());
        // The file exists again, so the second switch adds no message.
        QCOMPARE(app.desktop.log.size(), 1);
    }

    void configReset_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<SettingsRecord>("after");
        const QString q = YesNo("確認", "設定を初期化します。よろしいですか？");
        // The No row expects exactly the record that configReset fills in. 8421504 is a mid grey,
        // 128 in each of the three bytes.
        QTest::newRow("No") << false << QStringList({q, Ok("キャンセル報告", "キャンセルしました。")})
                            << SettingsRecord{Green, Red, 8421504, FlagTrue, FlagTrue, 460};
        QTest::newRow("Yes") << true << QStringList({q, Ok("初期化報告", "初期化しました。")}) << SettingsRecord{};
    }
    void configReset()
    {
        QFETCH(bool, yes);
        QFETCH(QStringList, log);
        QFETCH(SettingsRecord, after);
        AppFixture app;
        Form1* f = Open_Training(app);
        // Apart from the minus colour, each field differs from the default file, so a field the
        // reset missed would show.
        Module1::Settings = SettingsRecord{Green, Red, 8421504, FlagTrue, FlagTrue, 460};
        app.desktop.Answer({yes});
        f->Menus.IDMRCustom->trigger();
        QCOMPARE(app.desktop.log, log);
        QCOMPARE(Module1::Settings, after);
        QCOMPARE(Module1::ConfigChanged, yes ? FlagTrue : FlagFalse);
        // After a No there is nothing to compare on screen, since the record was filled without
        // being applied to the menus or the label.
        if (yes) {
            QVERIFY(!f->Menus.IDMMax->isChecked());
            QVERIFY(!f->Menus.IDMSound->isChecked());
            QCOMPARE(textOf(f->Label1), Colour_ToQColor(Blue));
            QCOMPARE(groundOf(f->Label1), Colour_ToQColor(Black));
        }
        // Holds for both answers: the reset changes the record in memory, and after a No the
        // altered record has not reached the file either.
        QCOMPARE(app.read("Kelvora.config"), DefaultFile);
    }

    // A colour chosen on the selection screen shows on the next playing
    // screen as it loads; the selection screen itself has no number label.
    void colourFromTheSelectionScreen()
    {
        AppFixture app;
        app.writeDefaults();
        Form2* selection = Screen_Get<Form2>();
        selection->show();
        // Green equals neither the minus nor the background default, so no question comes up and
        // no reply is queued.
        app.desktop.Choose(Green);
        selection->Menus.IDMPlus->trigger();
        QCOMPARE(Module1::Settings.PlusColor, Green);
        selection->Command1->click();
        Flush_Deletes();
        // The training screen is made after the choice, so its label can have Green only from the
        // shared settings.
        QCOMPARE(textOf(Screen_Find<Form1>()->Label1), Colour_ToQColor(Green));
    }
};

KELVORA_TEST_MAIN(CommandsTest)
#include "test_commands.moc"
