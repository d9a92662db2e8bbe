/*
 * Runs the challenge game, in which rounds follow one another until a wrong answer or the last
 * level ends it. START begins a game and NEXT each further round; Round_BeforeAnswer starts the
 * bonus timer and Round_AfterAnswer stops it, then scores and levels up, or passes the score to
 * the ranking. Score, level and bonus live in Game, and the labels are refreshed from it by
 * Figures_Show. Playing holds for the whole game, across rounds, until syokika resets everything
 * and brings START back.
 */
#include "game/form3.h"

#include "core/button.h"
#include "core/desktop.h"
#include "core/look.h"
#include "core/numtext.h"
#include "core/pictures.h"
#include "core/placement.h"
#include "ranking/form4.h"
#include "ranking/form6.h"
#include "rules/config.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString EndInGame = QStringLiteral("ゲーム中です。終了しますか？");
const QString ModeInGame = QStringLiteral("ゲーム中です。モード画面に戻りますか？");

// The score and level labels: black on white, bordered, 26 points.
QLabel* figureLabel(QWidget* parent, Qt::Alignment align)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // Callers pass only the horizontal part of the alignment.
    label->setAlignment(align | Qt::AlignVCenter);
    label->setFont(Face_Font(Face::PGothic, 26));
    // With a padding the style sheet paints the ground, so it names the
    // colours too.
    label->setStyleSheet(
        QStringLiteral("QLabel { color: black; background: white; border: 1px solid #7c8799; padding: 0 4px; }"));
    return label;
}

} // namespace

Form3::Form3()
    : PlayScreen(Id, QStringLiteral("Kelvora-挑戦-"))
{
    Label1 = Label1_Create(80);
    Label2 = figureLabel(this, Qt::AlignRight);
    Label3 = figureLabel(this, Qt::AlignHCenter);

    const QSize buttonSize(50, 50), glyph(26, 26);
    Command1 = Art_Button(this, QStringLiteral("START"), QStringLiteral("始"), QColor(0x2f, 0x6f, 0xd0), buttonSize, glyph);
    Command4 = Art_Button(this, QStringLiteral("NEXT"), QStringLiteral("次"), QColor(0x2f, 0x9a, 0x6a), buttonSize, glyph);
    // Wide enough for its caption.
    Command5 = Art_Button(this, QStringLiteral("RANKING"), QStringLiteral("順"), QColor(0xb0, 0x86, 0x1e),
                          QSize(64, buttonSize.height()), glyph);
    Command3 = Art_Button(this, QStringLiteral("MODE"), QStringLiteral("戻"), QColor(0x6a, 0x5a, 0xa8), buttonSize, glyph);
    Command2 = Art_Button(this, QStringLiteral("EXIT"), QStringLiteral("終"), QColor(0xc0, 0x3a, 0x3a), buttonSize, glyph);
    for (PictureButton* b : {Command1, Command4, Command5, Command3, Command2})
        b->setFont(Face_Font(Face::PGothic, 8, true));

    // Runs only while an answer is awaited, ten times a second: an answer given after 2.5 seconds
    // has seen about 25 ticks.
    Timer2 = new QTimer(this);
    Timer2->setTimerType(Qt::PreciseTimer);
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });

    // Each caption picture is the label of its figure, for a screen reader.
    auto caption = [this](const QString& text, QLabel* figure) {
        QLabel* picture = Art_Picture(this, Art_Caption(text, 22), text);
        picture->setBuddy(figure);
        return picture;
    };

    auto* rows = new QVBoxLayout(this);
    rows->setMenuBar(MenuBar);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(6);
    Label1->setFixedHeight(110);
    rows->addWidget(Label1);

    auto* score = new QHBoxLayout;
    score->setSpacing(4);
    score->addWidget(caption(QStringLiteral("SCORE:"), Label2));
    score->addWidget(Label2, 1);
    score->addWidget(Command3);
    rows->addLayout(score);

    auto* level = new QHBoxLayout;
    level->setSpacing(4);
    level->addWidget(caption(QStringLiteral("LV."), Label3));
    level->addWidget(Label3, 1);
    // START and NEXT share one place; exactly one of them shows.
    level->addWidget(Command1);
    level->addWidget(Command4);
    level->addWidget(Command5);
    level->addWidget(Command2);
    rows->addLayout(level);
    Label2->setFixedHeight(50);
    Label3->setFixedHeight(50);

    // A layout gives a hidden widget no room, so the row holds one 50-pixel button at this place.
    // START and NEXT are the same size, so swapping them later moves nothing.
    Command4->hide();
    Form_FixMainSize(this);

    connect(Command1, &QToolButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QToolButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QToolButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QToolButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QToolButton::clicked, this, [this] { Command5_Click(); });
}

void Form3::Load()
{
    Config_Apply(Screen_IdName(Id));
    syokika();
    SE_Preparation();
    // START and NEXT stand next to each other in the tab order. Tab passes over a hidden button,
    // so whichever of them shows is reached at the same point.
    setTabOrder(Command1, Command4);
    setTabOrder(Command4, Command5);
    setTabOrder(Command5, Command3);
    setTabOrder(Command3, Command2);
    Command1->setFocus();
}

// The buttons locked and unlocked together. START and NEXT are both in it, so the one that is
// hidden is already enabled when it is shown later.
QList<QWidget*> Form3::buttons() const
{
    return {Command1, Command2, Command3, Command4, Command5};
}

// Puts the screen back to the start of a game, on loading and after a game ends. The reset comes
// first, because the timer's period and both figures are taken from what it leaves in Round and
// Game.
void Form3::syokika()
{
    Challenge_Reset(Round, Game);
    Playing = FlagFalse;
    Timer1_SetInterval(Round_Period(Round.Interval));
    Figures_Show();
    Command4->hide();
    Command1->show();
}

void Form3::Figures_Show()
{
    Label2->setText(Num_Text(Game.Score));
    Label3->setText(Num_Text(Game.Level));
    // NEXT is where the focus lands after a right answer; a screen reader
    // reads its description there, so the figures a sighted player looks up
    // to are in it.
    Command4->setAccessibleDescription(QStringLiteral("次。SCORE: %1、LV. %2").arg(Label2->text(), Label3->text()));
}

// Moves on to the next level after a right answer. When Challenge_LevelUp returns false the game
// is complete: the score is announced and a new game set up. Otherwise the labels show the new
// level and the timer takes the new round's period, ready for NEXT.
void Form3::lv_Up()
{
    if (!Challenge_LevelUp(Round, Game)) {
        Msg_Show(QStringLiteral("GAME COMPLETE!!"), QStringLiteral("Kelvora"));
        // The score is read from the label, so Figures_Show must have run since it last changed,
        // and syokika, which rewrites the label, must wait until after this.
        Msg_Show(QStringLiteral("SCORE:") + Label2->text(), QStringLiteral("Kelvora"));
        syokika();
        return;
    }
    Figures_Show();
    Timer1_SetInterval(Round_Period(Round.Interval));
}

// Leaves Playing alone, unlike the practice screen's lock: here the flag spans the game and not
// the round, so Command1_Click sets it and syokika clears it.
void Form3::Control_Lock()
{
    Focus_HoldForRound();
    for (QWidget* w : buttons())
        w->setEnabled(false);
    Menu_SetEnabled(Menus, false);
}

// Runs after every answer. The focus goes to START if the game has just ended and to NEXT if it
// goes on, so the swap of the two buttons must be done before this is called.
void Form3::Control_UnLock()
{
    for (QWidget* w : buttons())
        w->setEnabled(true);
    Menu_SetEnabled(Menus, true);
    // The focus waits on this screen even while a window the player opened
    // over it is still open: it is this screen's when that one closes.
    if (Command1->isVisibleTo(this))
        Command1->setFocus();
    else
        Command4->setFocus();
    Focus_Release();
}

void Form3::Command1_Click()
{
    Playing = FlagTrue;
    Timer1_Enable();
    Control_Lock();
}

// Starts the next round of a running game. The controls are not locked here, so EXIT and MODE can
// be pressed during the round; Playing is still true, and they ask before leaving.
void Form3::Command4_Click()
{
    // Pressed again while its round runs, NEXT must not restart the period.
    Timer1_Enable();
}

void Form3::Command5_Click()
{
    Ranking_Show();
}

void Form3::Command2_Click()
{
    // The question is asked only while a game is on; without one, the second test is skipped and
    // the program is left at once.
    if (Flag_IsTrue(Playing) && !Msg_Ask(EndInGame, QStringLiteral("確認")))
        return;
    App_Leave();
}

void Form3::IDMEnd_Click()
{
    // Goes through the EXIT button's handler so that the menu asks the same question during a
    // game.
    Command2_Click();
}

void Form3::Command3_Click()
{
    if (Flag_IsTrue(Playing) && !Msg_Ask(ModeInGame, QStringLiteral("確認")))
        return;
    Mode_Return();
}

void Form3::Timer2_Timer()
{
    Game.Bonus = Bonus_Tick(Game.Bonus);
}

void Form3::Round_BeforeAnswer()
{
    Timer2->start();
}

void Form3::Round_AfterAnswer()
{
    // Stopped first, so that no further tick changes Game.Bonus before Challenge_Score works on
    // Game.
    Timer2->stop();
    if (Round.Total == Module1::Answer) {
        SE_Play(QStringLiteral("hit"));
        Msg_Show(QStringLiteral("正解!!"), QStringLiteral("Kelvora"));
        Challenge_Score(Game);
        // Shows the new score before lv_Up, which quotes the label if the game is complete.
        Figures_Show();
        // NEXT replaces START before lv_Up, not after: on completing the game, lv_Up calls
        // syokika, which swaps them back, and a later swap here would leave NEXT showing with no
        // game running.
        Command4->show();
        Command1->hide();
        lv_Up();
    } else {
        SE_Play(QStringLiteral("miss"));
        Msg_Show(QStringLiteral("不正解!"), QStringLiteral("Kelvora"));
        Msg_Show(QStringLiteral("Ans:") + Num_Text(Round.Total), QStringLiteral("Kelvora"));
        Name_Ask();
        // The score is handed over before syokika, which resets Game, and the name is read only
        // once Name_Ask has returned.
        Screen_Get<Form4>()->irekae(Game.Score, Module1::PlayerName);
        syokika();
    }
    Control_UnLock();
}
