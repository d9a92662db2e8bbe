// The challenge: its 155 levels, the score and the bonus as plain
// arithmetic; then the challenge screen played through the real answer and
// name entries: a right answer, NEXT, a game over into the ranking, a
// completed game, and the questions while a game is on.
#include "core/menu.h"
#include "core/module1.h"
#include "core/random.h"
#include "display/flashtimer.h"
#include "game/form3.h"
#include "game/form5.h"
#include "ranking/form4.h"
#include "ranking/form6.h"
#include "rules/challenge.h"
#include "support/fixture.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

// The stages of a game: digits, count, first and last level, and the flash
// period of the stage's first level; each level after it is 100 ms faster.
struct Stage {
    int digits, count, first, last, period;
};
const Stage Stages[] = {
    {2, 2, 1, 5, 1000},      {2, 3, 6, 15, 1500},     {2, 4, 16, 25, 1500},    {2, 5, 26, 35, 1500},
    {3, 2, 36, 45, 1500},    {3, 3, 46, 55, 1500},    {3, 4, 56, 65, 1500},    {3, 5, 66, 75, 1500},
    {4, 2, 76, 85, 1500},    {4, 3, 86, 95, 1500},    {4, 4, 96, 105, 1500},   {4, 5, 106, 115, 1500},
    {5, 2, 116, 125, 1500},  {5, 3, 126, 135, 1500},  {5, 4, 136, 145, 1500},  {5, 5, 146, 155, 1500},
};

const QByteArray Names = "AAAAAAAA\r\nBBBBBBBB\r\nCCCCCCCC\r\nDDDDDDDD\r\nEEEEEEEE\r\n";
const QByteArray Scores = "150000\r\n130000\r\n100000\r\n70000\r\n50000\r\n";
const QString EndInGame = QStringLiteral("ゲーム中です。終了しますか？");
const QString ModeInGame = QStringLiteral("ゲーム中です。モード画面に戻りますか？");

// Where the selection screen stands when the challenge screen opens: away
// from the screen's corner, so that the challenge screen is seen to open in
// its place.
const QPoint SelectionAt(200, 120);

// Plays the running round to its answer tick, the fed numbers summing to
// `sum`: two 2-digit numbers, 12 and -30 by default.
void flashRound(Form3* f, const std::vector<double>& fed = {0.12, 0.1, 0.30, 0.9})
{
    Rnd_Feed(fed);
    for (int tick = 0; tick <= f->Round.Count; ++tick)
        f->Timer1->Tick_Now();
    Rnd_Feed({});
}

void answer(AppFixture& app, const QString& typed)
{
    app.modal.Expect<Form5>([typed](Form5* d) {
        QTest::keyClicks(d->Text1, typed);
        QTest::keyClick(d->Text1, Qt::Key_Return);
    });
}

// What a screen reader reads for a label: its accessible name.
QString spoken(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

bool locked(Form3* f)
{
    for (QWidget* w : std::initializer_list<QWidget*>{f->Command1, f->Command2, f->Command3, f->Command4, f->Command5})
        if (w->isEnabled())
            return false;
    return !f->Menus.IDMCustom->menuAction()->isEnabled() && !f->Menus.IDMHelp->menuAction()->isEnabled();
}

bool unlocked(Form3* f)
{
    for (QWidget* w : std::initializer_list<QWidget*>{f->Command1, f->Command2, f->Command3, f->Command4, f->Command5})
        if (!w->isEnabled())
            return false;
    return f->Menus.IDMCustom->menuAction()->isEnabled() && f->Menus.IDMHelp->menuAction()->isEnabled();
}

} // namespace

class ChallengeTest : public QObject {
    Q_OBJECT
private slots:
    // All 155 levels, one row each, against the stage table: digits, count,
    // flash period, bonus start; the game ends after the last.
    void levels_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("period");
        for (const Stage& s : Stages)
            for (int level = s.first; level <= s.last; ++level)
                QTest::addRow("level %d", level) << level << s.digits << s.count << s.period - 100 * (level - s.first);
    }
    void levels()
    {
        QFETCH(int, level);
        QFETCH(int, digits);
        QFETCH(int, count);
        QFETCH(int, period);
        RoundRecord round;
        ChallengeRecord game;
        Challenge_Reset(round, game);
        for (int l = 1; l < level; ++l)
            QVERIFY(Challenge_LevelUp(round, game));
        QCOMPARE(int(game.Level), level);
        QCOMPARE(int(round.Digits), digits);
        QCOMPARE(int(round.Count), count);
        QCOMPARE(Round_Period(round.Interval), period);
        QCOMPARE(game.Bonus, period + 10500);
        QVERIFY(period >= 600);
        // The next level exists exactly up to the last.
        RoundRecord nextRound = round;
        ChallengeRecord nextGame = game;
        QCOMPARE(Challenge_LevelUp(nextRound, nextGame), level < Challenge_LastLevel);
    }

    // The interval is a real float: 0.6 less 0.1 lands below 0.5.
    void intervalStepsAsFloat()
    {
        RoundRecord round;
        ChallengeRecord game;
        Challenge_Reset(round, game);
        QList<float> seen;
        for (int i = 0; i < 5; ++i) {
            seen << round.Interval;
            Challenge_LevelUp(round, game);
        }
        QCOMPARE(seen.last(), float(float(float(float(1.0f - 0.1) - 0.1) - 0.1) - 0.1));
        QVERIFY(float(double(seen.last()) - 0.1) < 0.5f);
        QCOMPARE(round.Interval, 1.5f);
        QCOMPARE(int(round.Count), 3);
    }

    void score_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("bonus");
        QTest::addColumn<int>("points");
        QTest::newRow("level 1, full bonus") << 1 << 11500 << 10000;
        QTest::newRow("level 2") << 2 << 11400 << 11000;
        QTest::newRow("level 10") << 10 << 11100 << 19000;
        QTest::newRow("bonus run down") << 7 << 0 << 0;
        QTest::newRow("part of the bonus") << 3 << 5000 << 6000;
        QTest::newRow("just under the cap") << 155 << 9900 << 162360;
        // 1.4 * 1300 + 123 is 1942.9999999999998 in double precision.
        QTest::newRow("just below a whole number") << 5 << 1300 << 1820;
    }
    void score()
    {
        QFETCH(int, level);
        QFETCH(int, bonus);
        QFETCH(int, points);
        ChallengeRecord game{qint16(level), 123, bonus};
        Challenge_Score(game);
        QCOMPARE(game.Score, 123 + points);
        QCOMPARE(game.Bonus, std::min(bonus, 10000));
    }

    // Every level answered at once, with the whole bonus.
    void highestScore()
    {
        RoundRecord round;
        ChallengeRecord game;
        Challenge_Reset(round, game);
        do
            Challenge_Score(game);
        while (Challenge_LevelUp(round, game));
        QCOMPARE(game.Score, 13485000);
        QCOMPARE(int(game.Level), 155);
    }

    // 100 less per tick, never below 0; the points use the whole 10000 for
    // the first (period + 500) / 100 ticks.
    void bonusRunsDown()
    {
        qint32 bonus = Bonus_Start(1.0f);
        for (int tick = 0; tick < 15; ++tick)
            bonus = Bonus_Tick(bonus);
        QCOMPARE(bonus, 10000);
        bonus = Bonus_Tick(bonus);
        QCOMPARE(bonus, 9900);
        for (int tick = 0; tick < 150; ++tick)
            bonus = Bonus_Tick(bonus);
        QCOMPARE(bonus, 0);
    }

    // The screen as it opens, where the selection screen was.
    void loadState()
    {
        AppFixture app;
        Form3* f = Open_Challenge(app, SelectionAt);
        QCOMPARE(f->windowTitle(), QStringLiteral("Kelvora-挑戦-"));
        QCOMPARE(f->pos(), QPoint(200, 120));
        QCOMPARE(f->Label2->text(), QStringLiteral("0"));
        QCOMPARE(f->Label3->text(), QStringLiteral("1"));
        QVERIFY(f->Command1->isVisible());
        QVERIFY(!f->Command4->isVisible());
        QVERIFY(f->Command5->isVisible() && f->Command3->isVisible() && f->Command2->isVisible());
        QVERIFY(unlocked(f));
        QVERIFY(!f->Timer1->isActive() && !f->Timer2->isActive());
        QCOMPARE(f->Timer1->interval(), 1000);
        QCOMPARE(f->Timer2->interval(), 100);
        QCOMPARE(f->Timer2->timerType(), Qt::PreciseTimer);
        QCOMPARE(f->Playing, FlagFalse);
        QCOMPARE(app.desktop.sound, QStringList({"Form3 Prepare"}));
        QCOMPARE(f->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }

    // START: two 2-digit numbers a second apart, everything locked; a right
    // answer with the bonus untouched earns 10000 and shows NEXT, focused.
    void rightAnswerThenNext()
    {
        AppFixture app;
        Form3* f = Open_Challenge(app, SelectionAt);
        f->Command1->click();
        QCOMPARE(f->Playing, FlagTrue);
        QVERIFY(f->Timer1->isActive());
        QVERIFY(locked(f));
        QCOMPARE(f->focusWidget(), f);
        QCOMPARE(f->accessibleDescription(), QStringLiteral("出題中"));
        QCOMPARE(int(f->Round.Digits), 2);
        QCOMPARE(int(f->Round.Count), 2);

        Rnd_Feed({0.12, 0.1, 0.30, 0.9});
        f->Timer1->Tick_Now();
        QCOMPARE(f->Label1->text(), QStringLiteral("12"));
        f->Timer1->Tick_Now();
        QCOMPARE(f->Label1->text(), QStringLiteral("30"));
        f->Timer1->Tick_Now();
        bool bonusRunning = false;
        app.modal.Expect<Form5>([&](Form5* d) {
            bonusRunning = f->Timer2->isActive() && !f->Timer1->isActive();
            QTest::keyClicks(d->Text1, "-18");
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        f->Timer1->Tick_Now();
        QVERIFY(bonusRunning);
        QVERIFY(!f->Timer2->isActive());
        QCOMPARE(app.desktop.log, QStringList({Ok("Kelvora", "正解!!")}));
        QCOMPARE(f->Game.Score, 10000);
        QCOMPARE(f->Label2->text(), QStringLiteral("10000"));
        QCOMPARE(f->Label3->text(), QStringLiteral("2"));
        QCOMPARE(f->Timer1->interval(), 900);
        QCOMPARE(f->Game.Bonus, 11400);
        QVERIFY(f->Command4->isVisible() && !f->Command1->isVisible());
        QCOMPARE(f->focusWidget(), f->Command4);
        // Where the focus lands, a screen reader reads the figures.
        QCOMPARE(f->Command4->accessibleDescription(), QStringLiteral("次。SCORE: 10000、LV. 2"));
        QVERIFY(unlocked(f));
        QCOMPARE(f->Playing, FlagTrue);
        QCOMPARE(app.desktop.sound.mid(7),
                 QStringList({"Form3 Close", "Form3 Open " + app.path("SE/hit.wav"), "Form3 Play"}));

        // NEXT starts the round and locks nothing.
        f->Command4->click();
        QVERIFY(f->Timer1->isActive());
        QVERIFY(unlocked(f));
    }

    // NEXT pressed again while its round runs keeps the flash timer's phase.
    void nextPressedAgainChangesNothing()
    {
        AppFixture app;
        Form3* f = Open_Challenge(app, SelectionAt);
        f->Command1->click();
        flashRound(f);
        answer(app, "-18");
        f->Timer1->Tick_Now();
        f->Command4->click();
        QTest::qWait(300);
        const int before = f->Timer1->remainingTime();
        f->Command4->click();
        const int after = f->Timer1->remainingTime();
        QVERIFY2(before < 800 && after <= before + 5, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
        f->Timer1->stop();
    }

    // The bonus falls while the answer entry is open; a late right answer
    // earns what is left.
    void bonusFallsWhileTheAnswerWaits()
    {
        AppFixture app;
        Form3* f = Open_Challenge(app, SelectionAt);
        f->Command1->click();
        flashRound(f);
        app.modal.Expect<Form5>([f](Form5* d) {
            for (int tick = 0; tick < 20; ++tick)
                f->Timer2->timeout({});
            QTest::keyClicks(d->Text1, "-18");
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        f->Timer1->Tick_Now();
        QCOMPARE(f->Game.Score, 9500);
    }

    // A wrong answer after a right one: the sum, the name entry typed with
    // blanks around the name, the score into the ranking, a new game.
    void gameOverIntoTheRanking()
    {
        AppFixture app;
        Form3* f = Open_Challenge(app, SelectionAt);
        // The figures read as shown; the caption pictures beside them are
        // their labels.
        QCOMPARE(spoken(f->Label2), QStringLiteral("0"));
        QCOMPARE(spoken(f->Label3), QStringLiteral("1"));
        f->Command1->click();
        flashRound(f);
        // Escape neither closes the answer box nor ends the game.
        bool stayedOpen = false;
        app.modal.Expect<Form5>([&stayedOpen](Form5* d) {
            QTest::keyClick(d->Text1, Qt::Key_Escape);
            stayedOpen = d->isVisible();
            QTest::keyClicks(d->Text1, "-18");
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        f->Timer1->Tick_Now();
        QVERIFY(stayedOpen);
        QCOMPARE(app.desktop.log, QStringList({Ok("Kelvora", "正解!!")}));
        QCOMPARE(spoken(f->Label2), QStringLiteral("10000"));
        QCOMPARE(spoken(f->Label3), QStringLiteral("2"));
        f->Command4->click();
        f->Game.Score = 140000;  // as if many levels had been won
        flashRound(f, {0.45, 0.1, 0.1, 0.2, 0.67, 0.8, 0.1, 0.1});
        answer(app, "0");
        app.modal.Expect<Form6>([](Form6* d) {
            QCOMPARE(d->Text1->text(), QString());
            // Escape does not enter the score under the name given last.
            QTest::keyClick(d->Text1, Qt::Key_Escape);
            QVERIFY(d->isVisible());
            QTest::keyClicks(d->Text1, "  ABC ");
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        f->Timer1->Tick_Now();
        QCOMPARE(app.desktop.log, QStringList({Ok("Kelvora", "正解!!"), Ok("Kelvora", "不正解!"),
                                               Ok("Kelvora", "Ans:55")}));
        QCOMPARE(Module1::PlayerName, QStringLiteral("ABC"));
        QCOMPARE(app.read("DATA/Data1.data"),
                 QByteArray("AAAAAAAA\r\nABC\r\nBBBBBBBB\r\nCCCCCCCC\r\nDDDDDDDD\r\n\r\n"));
        QCOMPARE(app.read("DATA/Data2.data"), QByteArray("150000\r\n140000\r\n130000\r\n100000\r\n70000\r\n\r\n"));
        QCOMPARE(f->Label2->text(), QStringLiteral("0"));
        QCOMPARE(f->Label3->text(), QStringLiteral("1"));
        QVERIFY(f->Command1->isVisible() && !f->Command4->isVisible());
        QCOMPARE(f->focusWidget(), f->Command1);
        QCOMPARE(f->Playing, FlagFalse);
        QCOMPARE(f->Timer1->interval(), 1000);
        QVERIFY(!Screen_Find<Form4>()->isVisible());

        // The next game over starts with the name confirmed last; a score of
        // 0 enters no place, but both files are written again.
        app.desktop.log.clear();
        app.write("DATA/Data1.data", Names);
        f->Command1->click();
        flashRound(f);
        answer(app, "5");
        app.modal.Expect<Form6>([](Form6* d) {
            QCOMPARE(d->Text1->text(), QStringLiteral("ABC"));
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        f->Timer1->Tick_Now();
        QCOMPARE(app.read("DATA/Data1.data"), Names + "\r\n");
    }

    // A right answer at the last level completes the game: no name, the
    // ranking untouched, a new game.
    void gameComplete()
    {
        AppFixture app;
        Form3* f = Open_Challenge(app, SelectionAt);
        RoundRecord last;
        ChallengeRecord lastGame;
        Challenge_Reset(last, lastGame);
        while (lastGame.Level < Challenge_LastLevel)
            QVERIFY2(Challenge_LevelUp(last, lastGame), qPrintable(QStringLiteral("ends at level %1").arg(lastGame.Level)));
        f->Command1->click();
        f->Round.Digits = last.Digits;
        f->Round.Count = last.Count;
        f->Round.Interval = last.Interval;
        f->Game = lastGame;
        f->Game.Score = 13485000 - 164000;  // every level before won with the whole bonus
        flashRound(f, {0.11111, 0.1, 0.22222, 0.1, 0.33333, 0.1, 0.44444, 0.1, 0.55555, 0.1, 0.5, 0.1});
        answer(app, "166665");
        f->Timer1->Tick_Now();
        QCOMPARE(app.desktop.log, QStringList({Ok("Kelvora", "正解!!"), Ok("Kelvora", "GAME COMPLETE!!"),
                                               Ok("Kelvora", "SCORE:13485000")}));
        QCOMPARE(app.read("DATA/Data1.data"), Names);
        QCOMPARE(app.read("DATA/Data2.data"), Scores);
        QCOMPARE(f->Label2->text(), QStringLiteral("0"));
        QCOMPARE(f->Label3->text(), QStringLiteral("1"));
        QVERIFY(f->Command1->isVisible() && !f->Command4->isVisible());
        QCOMPARE(f->focusWidget(), f->Command1);
        QCOMPARE(f->Playing, FlagFalse);
    }

    // Between levels, every way of leaving asks first; No keeps the game.
    void leavingDuringAGame_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("question");
        QTest::newRow("MODE") << "mode" << ModeInGame;
        QTest::newRow("EXIT") << "exit" << EndInGame;
        QTest::newRow("exit item") << "menu" << EndInGame;
        QTest::newRow("close box") << "close" << EndInGame;
    }
    void leavingDuringAGame()
    {
        QFETCH(QString, how);
        QFETCH(QString, question);
        AppFixture app;
        Form3* f = Open_Challenge(app, SelectionAt);
        f->Command1->click();
        flashRound(f);
        answer(app, "-18");
        f->Timer1->Tick_Now();
        app.desktop.log.clear();
        auto leave = [&] {
            if (how == "mode")
                f->Command3->click();
            else if (how == "exit")
                f->Command2->click();
            else if (how == "menu")
                f->Menus.IDMEnd->trigger();
            else
                f->close();
        };
        app.desktop.Answer({false});
        leave();
        QCOMPARE(app.desktop.log, QStringList({YesNo("確認", question)}));
        QVERIFY(Screen_IsLoaded(ScreenId::Form3) && f->isVisible());
        QCOMPARE(f->Game.Score, 10000);

        app.desktop.Answer({true});
        leave();
        Flush_Deletes();
        QVERIFY(!Screen_IsLoaded(ScreenId::Form3));
        QCOMPARE(Screen_IsLoaded(ScreenId::Form2), how == "mode");
        QCOMPARE(app.desktop.quits, how == "mode" ? 0 : 1);
        QCOMPARE(app.desktop.sound.last(), QStringLiteral("Form3 Close"));
    }

    // RANKING: the files as they are now, at the challenge screen's corner.
    void rankingButton()
    {
        AppFixture app;
        Form3* f = Open_Challenge(app, SelectionAt);
        app.write("DATA/Data1.data", "X1\r\nX2\r\nX3\r\nX4\r\nX5\r\n");
        QPoint at;
        QString first;
        app.modal.Expect<Form4>([&](Form4* r) {
            at = r->pos();
            first = r->Label1[0]->text();
            r->Command1->click();
        });
        f->Command5->click();
        QCOMPARE(first, QStringLiteral("X1"));
        QCOMPARE(at, f->pos());
        Flush_Deletes();
        QVERIFY(!Screen_IsLoaded(ScreenId::Form4));
    }

    // The ranking left open over a round started with NEXT: the round goes
    // on, its answer entry opens over the ranking, centred on it, and when
    // the ranking closes the focus is on NEXT.
    void answerTickOverAnOpenRanking()
    {
        AppFixture app;
        Form3* f = Open_Challenge(app, SelectionAt);
        f->Command1->click();
        flashRound(f);
        answer(app, "-18");
        f->Timer1->Tick_Now();
        f->Command4->click();
        std::optional<QPoint> offCentre;
        QPointer<Form4> ranking;
        app.modal.Expect<Form4>([&](Form4* r) {
            ranking = r;
            flashRound(f);
            f->Timer1->Tick_Now();  // the answer tick
            QVERIFY(ranking && ranking->isVisible());
            r->Command1->click();
        });
        app.modal.Expect<Form5>([&](Form5* d) {
            offCentre = d->frameGeometry().center() - ranking->frameGeometry().center();
            QTest::keyClicks(d->Text1, "-18");
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        f->Command5->click();
        QVERIFY(offCentre && offCentre->manhattanLength() <= 2);
        QCOMPARE(app.desktop.log, QStringList({Ok("Kelvora", "正解!!"), Ok("Kelvora", "正解!!")}));
        QCOMPARE(f->Label3->text(), QStringLiteral("3"));
        QCOMPARE(f->focusWidget(), f->Command4);
    }

    // A game over whose ranking cannot be saved says so, and the game
    // still starts anew.
    void failedRankingSave()
    {
        AppFixture app;
        Form3* f = Open_Challenge(app, SelectionAt);
        QFile::remove(app.path("DATA/Data2.data"));
        QDir().mkpath(app.path("DATA/Data2.data"));
        f->Command1->click();
        flashRound(f);
        answer(app, "1");
        app.modal.Expect<Form6>([](Form6* d) {
            QTest::keyClicks(d->Text1, "Z");
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        f->Timer1->Tick_Now();
        const QString path = app.path("DATA/Data2.data");
        QCOMPARE(app.desktop.log.mid(2), QStringList({Ok("確認", "ランキングファイルを読み込めませんでした。\n" + path),
                                                      Ok("保存報告", "ランキングファイルを保存できませんでした。\n" + path)}));
        QCOMPARE(f->Playing, FlagFalse);
        QCOMPARE(f->Label3->text(), QStringLiteral("1"));
    }
};

KELVORA_TEST_MAIN(ChallengeTest)
#include "test_challenge.moc"
