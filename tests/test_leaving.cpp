// Every way of leaving a playing screen in every phase of a round or game,
// with each answer to the question: EXIT, the exit menu item, the close box
// and MODE, tried the way the player tries them (clicks through the window
// system, so that a modal window blocks them as it blocks the player). Afterwards
// no window may be left behind, nothing may crash, the questions must be
// exactly the program's, and a round that was not left must end as usual.
#include "app/form2.h"
#include "core/menu.h"
#include "core/module1.h"
#include "display/flashtimer.h"
#include "display/form7.h"
#include "game/form1.h"
#include "game/form3.h"
#include "game/form5.h"
#include "info/form8.h"
#include "ranking/form4.h"
#include "support/fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWindow>
#include <optional>

namespace {

const QString EndInGame = QStringLiteral("ゲーム中です。終了しますか？");
const QString ModeInGame = QStringLiteral("ゲーム中です。モード画面に戻りますか？");

// The ways of leaving, in the order of the columns of everyWayInEveryPhase's
// table.
const QStringList Ways{"EXIT", "exit item", "close box", "MODE"};

// Where a way of leaving puts the player.
enum class Outcome { Stayed, SelectionScreen, ProgramEnded };

// A click as the window system delivers it: nothing when a modal window
// blocks the screen or the button is disabled.
void click(QWidget* screen, QWidget* button)
{
    QTest::mouseClick(screen->windowHandle(), Qt::LeftButton, {}, button->mapTo(screen, button->rect().center()));
}

class Game {
public:
    Game(AppFixture& fixture, bool isChallenge)
        : app(fixture)
        , challenge(isChallenge)
    {
        app.desktop.modal = true;
        screen = challenge ? static_cast<PlayScreen*>(Open_Challenge(app)) : Open_Training(app);
        exposed = screen && QTest::qWaitForWindowExposed(screen);
    }

    Form1* training() const { return static_cast<Form1*>(screen.data()); }
    Form3* game() const { return static_cast<Form3*>(screen.data()); }
    QWidget* startButton() const { return challenge ? game()->Command1 : training()->Command1; }
    QWidget* exitButton() const { return challenge ? game()->Command2 : training()->Command2; }
    QWidget* modeButton() const { return challenge ? game()->Command3 : training()->Command3; }

    // Starts a round with the player's click, and keeps real time out of it:
    // the test gives the ticks.
    void start(QWidget* button)
    {
        click(screen, button);
        QVERIFY(screen->Timer1->isActive());
        screen->Timer1->setInterval(600000);
    }
    void tick() { screen->Timer1->Tick_Now(); }
    void ticksUntilBlank()
    {
        for (int k = screen->Round.Tick; k <= screen->Round.Count; ++k)
            tick();
    }
    // The answer tick, answered right through the real answer entry.
    void answerRight(std::function<void()> inside = {})
    {
        app.modal.Expect<Form5>([this, inside](Form5* d) {
            if (inside)
                inside();
            QTest::keyClicks(d->Text1, QString::number(screen->Round.Total));
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        tick();
    }
    void wholeRound()
    {
        ticksUntilBlank();
        answerRight();
    }

    // The way tried as the player tries it.
    void leave(const QString& way)
    {
        if (way == "EXIT") {
            click(screen, exitButton());
        } else if (way == "MODE") {
            click(screen, modeButton());
        } else if (way == "close box") {
            // What the window system does with a close request: nothing while
            // another window is modal, else the window's own close.
            QWindow* modal = QGuiApplication::modalWindow();
            if (!modal || modal == screen->windowHandle())
                screen->windowHandle()->close();
        } else {
            // The menu is out of reach while it is disabled or a modal window
            // blocks the screen (its menu bar takes no input then).
            QWidget* modal = QApplication::activeModalWidget();
            if (screen->Menus.IDMCustom->menuAction()->isEnabled() && !modal)
                screen->Menus.IDMEnd->trigger();
        }
    }

    AppFixture& app;
    bool challenge;
    QPointer<PlayScreen> screen;
    bool exposed = false;
};

int count(const QStringList& log, const QString& question)
{
    return int(log.count(YesNo("確認", question)));
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class LeavingTest : public QObject {
    Q_OBJECT
private slots:
    void everyWayInEveryPhase_data()
    {
        QTest::addColumn<bool>("challenge");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");  // empty: none is asked
        QTest::addColumn<Outcome>("outcome");

        // What a way does: the question it asks (none: empty), and where the
        // player is after answering Yes and after answering No.
        struct Reaction {
            QString question;
            Outcome afterYes, afterNo;
        };
        using enum Outcome;
        // Leaves at once, asking nothing.
        const Reaction Ends{{}, ProgramEnded, ProgramEnded};
        const Reaction Returns{{}, SelectionScreen, SelectionScreen};
        // Nothing happens: the way is disabled, or out of reach behind a
        // modal window.
        const Reaction Stays{{}, Stayed, Stayed};
        // Asks first; No keeps the round or the game.
        const Reaction AsksEnd{EndInGame, ProgramEnded, Stayed};
        const Reaction AsksMode{ModeInGame, SelectionScreen, Stayed};

        // The phases: "flashing" and "blank", a round under way (the numbers
        // shown, then the blank before the answer); "answer open" and
        // "result open", its answer entry or its result message open;
        // "between levels", a challenge level won and NEXT shown; "next …", a
        // challenge round started with NEXT, with a window the player opened
        // from it still open.
        struct Row {
            const char* mode;
            const char* phase;
            Reaction byWay[4];  // in the order of Ways
        };
        const Row rows[] = {
            // mode        phase                EXIT     exit item  close box  MODE
            {"training",  "idle",              {Ends,    Ends,      Ends,      Returns}},
            {"training",  "flashing",          {Stays,   Stays,     AsksEnd,   Stays}},
            {"training",  "blank",             {Stays,   Stays,     AsksEnd,   Stays}},
            {"training",  "answer open",       {Stays,   Stays,     Stays,     Stays}},
            {"training",  "result open",       {Stays,   Stays,     Stays,     Stays}},
            {"challenge", "idle",              {Ends,    Ends,      Ends,      Returns}},
            {"challenge", "flashing",          {Stays,   Stays,     AsksEnd,   Stays}},
            {"challenge", "blank",             {Stays,   Stays,     AsksEnd,   Stays}},
            {"challenge", "answer open",       {Stays,   Stays,     Stays,     Stays}},
            {"challenge", "result open",       {Stays,   Stays,     Stays,     Stays}},
            {"challenge", "between levels",    {AsksEnd, AsksEnd,   AsksEnd,   AsksMode}},
            {"challenge", "next ranking",      {Stays,   Stays,     Stays,     Stays}},
            {"challenge", "next information",  {Stays,   Stays,     Stays,     Stays}},
            {"challenge", "next chooser",      {Stays,   Stays,     Stays,     Stays}},
            {"challenge", "next question",     {Stays,   Stays,     Stays,     Stays}},
        };
        // Each way with each answer. Where nothing is asked no answer is
        // scripted, and the two rows play alike (a question that came all
        // the same would fail them, as nobody scripted it).
        for (const Row& row : rows)
            for (int w = 0; w < int(Ways.size()); ++w)
                for (bool yes : {true, false}) {
                    const Reaction& r = row.byWay[w];
                    QTest::addRow("%s, %s, %s, %s", row.mode, row.phase, qPrintable(Ways[w]), yes ? "yes" : "no")
                        << (QByteArray(row.mode) == "challenge") << QString(row.phase) << Ways[w] << yes
                        << r.question << (yes ? r.afterYes : r.afterNo);
                }
    }
    void everyWayInEveryPhase()
    {
        QFETCH(bool, challenge);
        QFETCH(QString, phase);
        QFETCH(QString, way);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(Outcome, outcome);
        AppFixture app;
        Game g(app, challenge);
        QVERIFY(g.exposed);
        QPointer<PlayScreen> f = g.screen;
        QPointer<QTimer> timer2 = challenge ? g.game()->Timer2 : nullptr;

        if (!question.isEmpty())
            app.desktop.Answer({yes});

        // What the test set up: a round left under way, or a modal window
        // that the way was tried behind.
        bool roundUnderWay = false;
        bool triesInside = false;
        bool triedInside = false;
        auto tryNow = [&] {
            triedInside = true;
            g.leave(way);
            // Blocked by the modal window: nothing happened.
            QVERIFY(Screen_IsLoaded(challenge ? ScreenId::Form3 : ScreenId::Form1));
        };

        if (phase == "idle") {
            g.leave(way);
        } else if (phase == "flashing" || phase == "blank") {
            roundUnderWay = true;
            g.start(g.startButton());
            g.tick();
            if (phase == "blank")
                g.ticksUntilBlank();
            g.leave(way);
        } else if (phase == "answer open") {
            triesInside = true;
            g.start(g.startButton());
            g.ticksUntilBlank();
            g.answerRight(tryNow);
        } else if (phase == "result open") {
            triesInside = true;
            g.start(g.startButton());
            g.ticksUntilBlank();
            app.desktop.whileShown = [&](const QString& text) {
                if (text == "正解!!" && !triedInside)
                    tryNow();
            };
            g.answerRight();
            app.desktop.whileShown = nullptr;
        } else {
            // A game with one level won.
            g.start(g.startButton());
            g.wholeRound();
            QVERIFY(g.game()->Command4->isVisible());
            if (phase == "between levels") {
                g.leave(way);
            } else {
                triesInside = true;
                g.start(g.game()->Command4);  // NEXT
                // The window the player opens; the round goes on behind it,
                // its answer entry opens over it, and only then does it close.
                auto roundBehind = [&] {
                    tryNow();
                    g.wholeRound();
                };
                if (phase == "next ranking") {
                    app.modal.Expect<Form4>([&](Form4* r) {
                        roundBehind();
                        r->Command1->click();
                    });
                    click(f, g.game()->Command5);
                } else if (phase == "next information") {
                    app.modal.Expect<Form8>([&](Form8* info) {
                        roundBehind();
                        info->Command2->click();
                    });
                    f->Menus.IDMVersion->trigger();
                } else if (phase == "next chooser") {
                    app.desktop.Choose(65280);
                    app.desktop.whileShown = [&](const QString& text) {
                        if (text.startsWith("colour chooser") && !triedInside)
                            roundBehind();
                    };
                    f->Menus.IDMPlus->trigger();
                    app.desktop.whileShown = nullptr;
                } else {
                    app.desktop.answers.prepend(Desktop::Reply::No);  // the reset question, asked first
                    app.desktop.whileShown = [&](const QString& text) {
                        if (text.startsWith("設定を初期化") && !triedInside)
                            roundBehind();
                    };
                    f->Menus.IDMRCustom->trigger();
                    app.desktop.whileShown = nullptr;
                }
                QVERIFY(triedInside);
                // The round was not lost: two levels won.
                QCOMPARE(g.game()->Label3->text(), QStringLiteral("3"));
                QVERIFY(g.game()->Command4->isVisible());
                QCOMPARE(g.game()->focusWidget(), g.game()->Command4);
            }
        }
        if (triesInside)
            QVERIFY(triedInside);

        // The questions, exactly.
        QCOMPARE(count(app.desktop.log, EndInGame) + count(app.desktop.log, ModeInGame), question.isEmpty() ? 0 : 1);
        if (!question.isEmpty())
            QCOMPARE(count(app.desktop.log, question), 1);

        Flush_Deletes();
        if (outcome != Outcome::Stayed) {
            QVERIFY2(!f || !Screen_IsLoaded(challenge ? ScreenId::Form3 : ScreenId::Form1), "the screen stayed");
            QVERIFY(!f);  // destroyed, with its timers
            QVERIFY(!timer2);
            QVERIFY(!Screen_IsLoaded(ScreenId::Form7));
            const bool toSelection = outcome == Outcome::SelectionScreen;
            QCOMPARE(Screen_IsLoaded(ScreenId::Form2), toSelection);
            QCOMPARE(app.desktop.quits, toSelection ? 0 : 1);
            // No window of the program is left on screen but the selection screen.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    QVERIFY2(toSelection && w == Screen_Find<Form2>(), qPrintable(w->windowTitle()));
            return;
        }

        // Not left: the screen is as it was, and a round under way ends as usual.
        QVERIFY(f && f->isVisible());
        QCOMPARE(app.desktop.quits, 0);
        if (roundUnderWay) {
            QVERIFY(f->Timer1->isActive());
            app.desktop.log.clear();
            g.ticksUntilBlank();
            g.answerRight();
            QCOMPARE(app.desktop.log, QStringList({Ok("Kelvora", "正解!!")}));
        }
        QVERIFY(!f->Timer1->isActive());
    }

    // Settings changed: the save question comes while the screen being left
    // is still on screen, and only then are the screens unloaded.
    void saveQuestionBeforeTheScreenGoes_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("way");
        for (const char* way : {"exit item", "close box"})
            QTest::addRow("selection, %s", way) << QString("selection") << QString(way);
        for (const char* screen : {"training", "challenge"})
            for (const char* way : {"EXIT", "exit item", "close box"})
                QTest::addRow("%s, %s", screen, way) << QString(screen) << QString(way);
    }
    void saveQuestionBeforeTheScreenGoes()
    {
        QFETCH(QString, screen);
        QFETCH(QString, way);
        AppFixture app;
        QPointer<QWidget> left;
        std::optional<Game> g;
        if (screen == "selection") {
            app.writeDefaults();
            app.desktop.modal = true;
            Form2* selection = Show_Selection();
            QVERIFY(QTest::qWaitForWindowExposed(selection));
            left = selection;
        } else {
            g.emplace(app, screen == "challenge");
            QVERIFY(g->exposed);
            left = g->screen;
        }
        Module1::ConfigChanged = FlagTrue;
        std::optional<bool> shownThen;
        app.desktop.whileShown = [&](const QString& text) {
            if (text.startsWith("設定が変更されています"))
                shownThen = left && left->isVisible();
        };
        app.desktop.Answer({false});
        if (g)
            g->leave(way);
        else if (way == "close box")
            left->windowHandle()->close();
        else
            Screen_Find<Form2>()->Menus.IDMEnd->trigger();
        app.desktop.whileShown = nullptr;
        QVERIFY2(shownThen.has_value(), "the save question never came");
        QVERIFY2(*shownThen, "the screen was gone before the save question");
        QCOMPARE(app.desktop.log.mid(app.desktop.log.size() - 2),
                 QStringList({YesNo("確認", "設定が変更されています。保存しますか？"),
                              Ok("キャンセル報告", "保存しませんでした。")}));
        Flush_Deletes();
        QVERIFY(!left);
        QCOMPARE(app.desktop.quits, 1);
    }

    // Left in the middle of a round started with NEXT while the full-screen
    // display shows a number: the display goes with the screen.
    void displayGoesWithTheScreen_data()
    {
        QTest::addColumn<QString>("way");
        for (const QString& way : Ways)
            QTest::newRow(qPrintable(way)) << way;
    }
    void displayGoesWithTheScreen()
    {
        QFETCH(QString, way);
        AppFixture app;
        Game g(app, true);
        QVERIFY(g.exposed);
        Module1::Settings.MaxDisplay = FlagTrue;
        Module1::Settings.MaxFontSize = 100;
        g.start(g.startButton());
        g.wholeRound();
        g.start(g.game()->Command4);
        g.tick();
        QVERIFY(Screen_Find<Form7>() && Screen_Find<Form7>()->isVisible());
        app.desktop.Answer({true});
        g.leave(way);
        Flush_Deletes();
        QVERIFY(!Screen_IsLoaded(ScreenId::Form7));
        QVERIFY(!Screen_IsLoaded(ScreenId::Form3));
        QCOMPARE(Screen_IsLoaded(ScreenId::Form2), way == "MODE");
    }
};

KELVORA_TEST_MAIN(LeavingTest)
#include "test_leaving.moc"
