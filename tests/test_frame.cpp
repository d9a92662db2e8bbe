// The frame: start-up and its one-time steps, switching screens in place,
// and every way of leaving the program.
#include "app/form2.h"
#include "app/program.h"
#include "core/module1.h"
#include "display/flashtimer.h"
#include "rules/leaving.h"
#include "core/screens.h"
#include "display/form7.h"
#include "game/form1.h"
#include "game/form3.h"
#include "game/form5.h"
#include "ranking/form4.h"
#include "info/form8.h"
#include "ranking/form6.h"
#include "support/fixture.h"
#include "support/pictures.h"

#include <cmath>
#include <functional>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTextLayout>
#include <QTimer>

namespace {

// The characters of `text` that no installed font can draw in `font`.
QString missingGlyphs(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QString missing;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 index : run.glyphIndexes())
            if (index == 0)
                missing += text;
    return missing;
}

// Every screen and dialog in turn, each as the player opens it: the
// selection, training and answer screens, then the challenge, name entry,
// ranking and information screens.
void everyScreen(AppFixture& app, const std::function<void(QWidget*)>& check)
{
    check(Show_Selection());
    check(Open_Training(app));
    check(Screen_Get<Form5>());
    Screen_Unload(ScreenId::Form1);
    Flush_Deletes();
    check(Open_Challenge(app));
    check(Screen_Get<Form6>());
    check(Screen_Get<Form4>());
    check(Screen_Get<Form8>());
    Screen_Unload(ScreenId::Form3);
    Flush_Deletes();
}

// What a screen reader announces a control as: the name of the label it is
// labelled by, or its own accessible name unless that is only its value.
QString announced(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return {};
    for (const auto& [label, relation] : iface->relations(QAccessible::Label))
        if (label && !label->text(QAccessible::Name).isEmpty())
            return label->text(QAccessible::Name);
    const QString name = iface->text(QAccessible::Name);
    return name == iface->text(QAccessible::Value) ? QString() : name;
}

const QString SettingsMissing = QStringLiteral("設定ファイルが確認できません。自動生成します。");
const QString RankingMissing = QStringLiteral("ランキングファイルが確認できません。自動生成します。");
const QString EndInGame = QStringLiteral("ゲーム中です。終了しますか？");

bool noScreenLoaded()
{
    for (int i = 0; i < int(ScreenId::Count); ++i)
        if (Screen_IsLoaded(ScreenId(i)))
            return false;
    return true;
}

QStringList menuTree(const QMenu* menu, const QString& indent = QString())
{
    QStringList out;
    for (QAction* a : menu->actions()) {
        out << indent + (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (a->menu())
            out << menuTree(a->menu(), indent + QStringLiteral("  "));
    }
    return out;
}

} // namespace

class FrameTest : public QObject {
    Q_OBJECT
private slots:
    // An empty folder: both files are reported and created, in this order,
    // before the selection screen is shown.
    void firstStartCreatesFilesInOrder()
    {
        AppFixture app;
        Form2* selection = Screen_Get<Form2>();
        QVERIFY(!selection->isVisible());
        QCOMPARE(app.desktop.log, QStringList({Ok("自動生成", SettingsMissing), Ok("自動生成", RankingMissing)}));
        QCOMPARE(app.read("Kelvora.config"), QByteArray("16711680\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n"));
        QCOMPARE(app.read("DATA/Data1.data"), QByteArray("AAAAAAAA\r\nBBBBBBBB\r\nCCCCCCCC\r\nDDDDDDDD\r\nEEEEEEEE\r\n"));
        QCOMPARE(app.read("DATA/Data2.data"), QByteArray("150000\r\n130000\r\n100000\r\n70000\r\n50000\r\n"));
        QCOMPARE(Module1::Initialized, FlagTrue);
        QCOMPARE(selection->windowTitle(), QStringLiteral("Kelvora-選択-"));
    }

    // The start-up steps run once; later loads only apply the settings.
    // On a Wayland desktop with XWayland the program asks for X11, where it
    // can place its windows; a platform the player chose stands.
    void platformOnWayland_data()
    {
        QTest::addColumn<QByteArray>("chosen");    // QT_QPA_PLATFORM
        QTest::addColumn<QByteArray>("wayland");   // WAYLAND_DISPLAY
        QTest::addColumn<QByteArray>("session");   // XDG_SESSION_TYPE
        QTest::addColumn<QByteArray>("x11");       // DISPLAY
        QTest::addColumn<QByteArray>("expected");  // empty: Qt's own choice
        QTest::newRow("X11 desktop") << QByteArray() << QByteArray() << QByteArray("x11") << QByteArray(":0")
                                     << QByteArray();
        QTest::newRow("Wayland with XWayland") << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland")
                                               << QByteArray(":0") << QByteArray("xcb;wayland");
        QTest::newRow("Wayland session, socket unnamed") << QByteArray() << QByteArray() << QByteArray("wayland")
                                                         << QByteArray(":1") << QByteArray("xcb;wayland");
        QTest::newRow("Wayland without XWayland") << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland")
                                                  << QByteArray() << QByteArray();
        QTest::newRow("the player's choice") << QByteArray("wayland") << QByteArray("wayland-0")
                                             << QByteArray("wayland") << QByteArray(":0") << QByteArray();
    }
    void platformOnWayland()
    {
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, session);
        QFETCH(QByteArray, x11);
        QFETCH(QByteArray, expected);
        const char* names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY"};
        const QByteArray values[] = {chosen, wayland, session, x11};
        QByteArray before[4];
        bool had[4];
        for (int i = 0; i < 4; ++i) {
            had[i] = qEnvironmentVariableIsSet(names[i]);
            before[i] = qgetenv(names[i]);
            if (values[i].isEmpty())
                qunsetenv(names[i]);
            else
                qputenv(names[i], values[i]);
        }
        const char* platform = App_ChoosePlatform();
        for (int i = 0; i < 4; ++i) {
            if (had[i])
                qputenv(names[i], before[i]);
            else
                qunsetenv(names[i]);
        }
        QCOMPARE(QByteArray(platform), expected);
    }

    void laterLoadsOnlyApplySettings()
    {
        AppFixture app;
        Form1* training = Open_Training(app);
        QVERIFY2(training, "Training Mode opened no training screen");
        QFile::remove(app.path("Kelvora.config"));
        QFile::remove(app.path("DATA/Data1.data"));
        Module1::Settings.MaxDisplay = FlagTrue;
        training->Command3->click();
        Flush_Deletes();
        Form2* selection = Screen_Find<Form2>();
        QVERIFY(selection && selection->isVisible());
        QVERIFY(app.desktop.log.isEmpty());
        QVERIFY(selection->Menus.IDMMax->isChecked());
        QVERIFY(!Screen_IsLoaded(ScreenId::Form1));
    }

    // A hand-edited file is what every screen shows when it loads.
    void handEditedSettingsAreApplied()
    {
        AppFixture app;
        app.writeDefaults();
        app.write("Kelvora.config", "65280\r\n16776960\r\n8421504\r\n#TRUE#\r\n#FALSE#\r\n100\r\n");
        Form2* selection = Show_Selection();
        QVERIFY(selection->Menus.IDMMax->isChecked());
        QVERIFY(!selection->Menus.IDMSound->isChecked());
        Form1* training = Open_Training(app);
        QVERIFY(training->Menus.IDMMax->isChecked());
        QCOMPARE(training->Label1->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        QCOMPARE(training->Label1->palette().color(QPalette::Window), QColor(128, 128, 128));
    }

    void sharedMenuTree()
    {
        AppFixture app;
        app.writeDefaults();
        Form2* selection = Show_Selection();
        const QStringList expected{"設定(&C)", "  配色(&C)", "    文字色(&F)", "      プラス色(&P)", "      マイナス色(&M)",
                                   "    背景色(&B)", "  数値表示を最大化(&M)", "  効果音の無効(&S)", "  -",
                                   "  ランキングの初期化(&R)", "  設定の初期化(&E)", "  -", "  終了(&X)", "ヘルプ(&H)",
                                   "  READ MEを開く(&R)", "  -", "  バージョン情報(&V)"};
        auto tree = [](QWidget* screen) {
            QStringList out;
            for (QAction* top : screen->findChild<QMenuBar*>()->actions()) {
                out << top->text();
                out << menuTree(top->menu(), QStringLiteral("  "));
            }
            return out;
        };
        QCOMPARE(tree(selection), expected);
        // On the black selection screen the menu keeps readable colours.
        const QPalette bar = selection->findChild<QMenuBar*>()->palette();
        QCOMPARE(bar.color(QPalette::Window), QApplication::palette().color(QPalette::Window));
        QVERIFY(bar.color(QPalette::ButtonText) != bar.color(QPalette::Window));
        QCOMPARE(tree(Open_Training(app)), expected);
    }

    // A switch puts the new screen exactly where the old one was, also after
    // the player moved it.
    void switchesKeepThePlace()
    {
        AppFixture app;
        app.writeDefaults();
        Form2* selection = Show_Selection();
        selection->move(120, 150);
        const int width = selection->width();
        Form1* training = Open_Training(app);
        QVERIFY(training->isVisible());
        QCOMPARE(training->pos(), QPoint(120, 150));
        QCOMPARE(training->width(), width);
        QCOMPARE(width, 312);  // 4680 twips
        QVERIFY(!Screen_IsLoaded(ScreenId::Form2));

        training->move(300, 40);
        training->Command3->click();
        Flush_Deletes();
        selection = Screen_Find<Form2>();
        QCOMPARE(selection->pos(), QPoint(300, 40));
        QVERIFY(!Screen_IsLoaded(ScreenId::Form1));
        QCOMPARE(app.desktop.sound, QStringList({"Form1 Prepare", "Form1 Close"}));
        QCOMPARE(app.desktop.quits, 0);

        // Back again: the training screen is loaded afresh.
        training = Open_Training(app);
        QCOMPARE(training->Combo2->currentText(), QStringLiteral("1"));
    }

    // Every way out of an idle screen asks nothing of its own.
    void leavingWhenIdle_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("selection close box") << "form2 close";
        QTest::newRow("selection exit item") << "form2 menu";
        QTest::newRow("training EXIT") << "form1 exit";
        QTest::newRow("training exit item") << "form1 menu";
        QTest::newRow("training close box") << "form1 close";
    }
    void leavingWhenIdle()
    {
        QFETCH(QString, how);
        AppFixture app;
        app.writeDefaults();
        Form2* selection = Show_Selection();
        Form1* training = how.startsWith("form1") ? Open_Training(app) : nullptr;
        if (how == "form2 close")
            selection->close();
        else if (how == "form2 menu")
            selection->Menus.IDMEnd->trigger();
        else if (how == "form1 exit")
            training->Command2->click();
        else if (how == "form1 menu")
            training->Menus.IDMEnd->trigger();
        else
            training->close();
        QVERIFY(app.desktop.log.isEmpty());
        QVERIFY(noScreenLoaded());
        QCOMPARE(app.desktop.quits, 1);
        if (training)
            QCOMPARE(app.desktop.sound, QStringList({"Form1 Prepare", "Form1 Close"}));
    }

    // Changed settings are offered for saving, whichever way the player leaves.
    void leavingAsksToSaveChangedSettings()
    {
        AppFixture app;
        app.writeDefaults();
        Form2* selection = Show_Selection();
        Module1::ConfigChanged = FlagTrue;
        Module1::Settings.SoundOff = FlagTrue;
        app.desktop.Answer({true});
        selection->close();
        QCOMPARE(app.desktop.log, QStringList({YesNo("確認", "設定が変更されています。保存しますか？"),
                                               Ok("保存報告", "保存しました。")}));
        QCOMPARE(app.read("Kelvora.config"), QByteArray("16711680\r\n255\r\n0\r\n#FALSE#\r\n#TRUE#\r\n0\r\n"));
        QCOMPARE(app.desktop.quits, 1);
    }

    // Closing the training screen during a round asks; No keeps the round
    // going, Yes ends the program.
    void closingDuringARound()
    {
        AppFixture app;
        Form1* training = Open_Training(app);
        training->Command1->click();
        QVERIFY(training->Timer1->isActive());

        app.desktop.Answer({false});
        training->close();
        QCOMPARE(app.desktop.log, QStringList({YesNo("確認", EndInGame)}));
        QVERIFY(training->isVisible());
        QVERIFY(training->Timer1->isActive());
        QCOMPARE(app.desktop.quits, 0);

        app.desktop.Answer({true});
        training->close();
        QCOMPARE(app.desktop.log, QStringList({YesNo("確認", EndInGame), YesNo("確認", EndInGame)}));
        QVERIFY(noScreenLoaded());
        QCOMPARE(app.desktop.quits, 1);
        QCOMPARE(app.desktop.sound.last(), QStringLiteral("Form1 Close"));
    }

    // The end unloads all eight screens, dialogs and display included.
    void unloadAllTakesEveryScreen()
    {
        AppFixture app;
        Form1* training = Open_Training(app);
        Screen_Get<Form4>();
        Screen_Get<Form7>();
        Screen_Get<Form5>();
        QPointer<QWidget> display = Screen_Find<Form7>();
        training->Command2->click();
        QVERIFY(noScreenLoaded());
        Flush_Deletes();
        QVERIFY(display.isNull());
        QCOMPARE(app.desktop.quits, 1);
    }

    // Unloading what is not loaded does nothing; a program-made unload asks
    // nothing, even during a round.
    void programUnloadsPassWithoutQuestions()
    {
        AppFixture app;
        Screen_Unload(ScreenId::Form4);
        QCOMPARE(app.desktop.quits, 0);
        Form1* training = Open_Training(app);
        training->Command1->click();
        Screen_Unload(ScreenId::Form1);
        QVERIFY(app.desktop.log.isEmpty());
        QCOMPARE(app.desktop.quits, 1);
    }

    // Every Japanese caption, menu text and message renders as real glyphs.
    void japaneseTextHasGlyphs()
    {
        AppFixture app;
        app.writeDefaults();
        QStringList missing;
        auto check = [&missing](QWidget* screen) {
            auto add = [&missing](const QString& text, const QFont& font) {
                if (!text.isEmpty() && !missingGlyphs(text, font).isEmpty())
                    missing << text;
            };
            add(screen->windowTitle(), QApplication::font());
            for (QLabel* l : screen->findChildren<QLabel*>())
                add(l->text(), l->font());
            for (QAbstractButton* b : screen->findChildren<QAbstractButton*>())
                add(b->text(), b->font());
            for (QMenu* m : screen->findChildren<QMenu*>())
                for (QAction* a : m->actions())
                    add(a->text(), m->font());
            for (QAction* a : screen->findChildren<QMenuBar*>().value(0) ? screen->findChild<QMenuBar*>()->actions()
                                                                          : QList<QAction*>())
                add(a->text(), screen->font());
        };
        check(Show_Selection());
        check(Open_Training(app));
        check(Screen_Get<Form4>());
        check(Screen_Get<Form5>());
        check(Screen_Get<Form6>());
        check(Screen_Get<Form8>());
        Screen_Unload(ScreenId::Form1);
        Flush_Deletes();
        check(Open_Challenge(app));
        for (const QString& message : {SettingsMissing, RankingMissing, EndInGame, QStringLiteral("数値を入力してください"),
                                       QStringLiteral("正解!!"), QStringLiteral("不正解!"),
                                       QStringLiteral("ランキングを初期化します。よろしいですか？"),
                                       QStringLiteral("計算中です。"), QStringLiteral("計算終了です。"),
                                       QStringLiteral("背景色とプラス色が同じです。よろしいですか？"),
                                       QStringLiteral("ゲーム中です。モード画面に戻りますか？"),
                                       QStringLiteral("名前を入力してください")})
            if (!missingGlyphs(message, QApplication::font()).isEmpty())
                missing << message;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    // Both playing screens show every five-digit number whole: no digit is
    // cut at the label's border.
    void numbersFitTheLabel()
    {
        AppFixture app;
        for (int mode = 0; mode < 2; ++mode) {
            PlayScreen* screen = mode == 0 ? static_cast<PlayScreen*>(Open_Training(app)) : Open_Challenge(app);
            QLabel* label = screen->Label1;
            const QRect inside = label->contentsRect();
            for (char d = '0'; d <= '9'; ++d) {
                const QString number(5, QLatin1Char(d));
                label->setText(number);
                const QImage picture = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
                // The picture is in device pixels, the label's box is not:
                // the device pixels wholly inside it.
                const qreal dpr = picture.devicePixelRatio();
                const QRectF box(QPointF(inside.topLeft()) * dpr, QSizeF(inside.size()) * dpr);
                const QRect pixels(QPoint(int(std::ceil(box.left())), int(std::ceil(box.top()))),
                                   QPoint(int(std::floor(box.right())) - 1, int(std::floor(box.bottom())) - 1));
                const QRgb ground = label->palette().color(label->backgroundRole()).rgb();
                const QRect ink = Image_Ink(picture.copy(pixels), ground).box.translated(inside.topLeft());
                QVERIFY2(!ink.isEmpty(), qPrintable(number));
                QVERIFY2(inside.adjusted(4, 4, -4, -4).contains(ink),
                         qPrintable(QStringLiteral("%1 on %2: ink in %3,%4 %5x%6, the label's inside %7x%8")
                                        .arg(number, screen->windowTitle()).arg(ink.x()).arg(ink.y()).arg(ink.width())
                                        .arg(ink.height()).arg(inside.width()).arg(inside.height())));
            }
            Screen_Unload(screen == Screen_Find<Form1>() ? ScreenId::Form1 : ScreenId::Form3);
            Flush_Deletes();
        }
    }

    // On every screen no control covers another, and every caption picture
    // is shown whole (a layout that runs out of room squeezes the pictures
    // under their neighbours).
    void nothingCovered()
    {
        AppFixture app;
        app.writeDefaults();
        QStringList faults;
        auto check = [&faults](QWidget* screen) {
            screen->show();
            QCoreApplication::processEvents();
            const QString where = screen->windowTitle();
            QList<QWidget*> shown;
            for (QWidget* w : screen->findChildren<QWidget*>())
                if (!w->isWindow() && w->isVisibleTo(screen) && !w->inherits("QMenuBar"))
                    shown << w;
            for (QWidget* w : shown) {
                const auto* label = qobject_cast<QLabel*>(w);
                if (label && !label->pixmap().isNull()) {
                    const QSize whole = label->pixmap().deviceIndependentSize().toSize();
                    if (label->contentsRect().width() < whole.width() || label->contentsRect().height() < whole.height())
                        faults << QStringLiteral("%1 on %2: %3x%4 of %5x%6")
                                      .arg(label->accessibleName(), where)
                                      .arg(label->contentsRect().width())
                                      .arg(label->contentsRect().height())
                                      .arg(whole.width())
                                      .arg(whole.height());
                }
                for (QWidget* other : shown)
                    if (other != w && other->parentWidget() == w->parentWidget() && w < other &&
                        w->geometry().intersects(other->geometry()))
                        faults << QStringLiteral("%1 and %2 on %3")
                                      .arg(w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName(),
                                           other->accessibleName().isEmpty() ? other->objectName() : other->accessibleName(), where);
            }
        };
        everyScreen(app, check);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The focused button takes Enter (and Space, as every button does).
    void keyboardPlay()
    {
        AppFixture app;
        app.writeDefaults();
        Form2* selection = Show_Selection();
        selection->Command1->setFocus();
        QTest::keyClick(selection->Command1, Qt::Key_Return);
        QTRY_VERIFY(Screen_IsLoaded(ScreenId::Form1));
        Flush_Deletes();
        Form1* training = Screen_Find<Form1>();
        QTest::keyClick(training->Command1, Qt::Key_Space);
        QVERIFY(training->Timer1->isActive());
    }

    // Every control can be found and read by assistive technology.
    // Every control the keyboard reaches, on every screen, is announced by a
    // screen reader with a name of its own: the name of the label it is
    // labelled by, or its accessible name, which must not be merely its
    // value (a combo box on Linux names itself by its current text).
    void everyControlIsAnnounced()
    {
        AppFixture app;
        app.writeDefaults();
        auto check = [](QWidget* screen) {
            QVERIFY2(!announced(screen).isEmpty(), screen->metaObject()->className());
            int reached = 0;
            for (QWidget* w : screen->findChildren<QWidget*>()) {
                if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isVisibleTo(screen))
                    continue;
                ++reached;
                QVERIFY2(!announced(w).isEmpty(),
                         qPrintable(QStringLiteral("%1 on %2").arg(w->metaObject()->className(), screen->windowTitle())));
            }
            QVERIFY2(reached > 0, screen->metaObject()->className());
        };
        everyScreen(app, check);
        Form1* training = Open_Training(app);
        // The choosers are named by their captions.
        QCOMPARE(announced(training->Combo1), QStringLiteral("桁数:"));
        QCOMPARE(announced(training->Combo2), QStringLiteral("コマ数:"));
        QCOMPARE(announced(training->Combo3), QStringLiteral("間隔:"));
    }
};

KELVORA_TEST_MAIN(FrameTest)
#include "test_frame.moc"
