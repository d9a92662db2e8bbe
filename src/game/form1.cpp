/*
 * Builds the practice screen and plays single rounds on it. START reads the three editable
 * choosers; once every value passes its check, the values go into Round, the flash timer starts
 * and the controls are locked. Round_AfterAnswer compares the round's total with the player's
 * answer, reports the result, resets the round and unlocks the controls. Playing therefore holds
 * for one round, from Control_Lock to Control_UnLock.
 */
#include "game/form1.h"

#include "core/button.h"
#include "core/desktop.h"
#include "core/look.h"
#include "core/numtext.h"
#include "core/pictures.h"
#include "core/placement.h"
#include "rules/config.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A chooser named by the caption before it; its unit (the picture after it)
// is its description, which a screen reader reads after the value. Said as
// "単位: コマ": a screen reader leaves out a description that its name
// already holds, and コマ数 holds コマ.
QComboBox* chooser(QWidget* parent, const QStringList& items, const QString& reading, const QString& unit)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->addItems(items);
    // Without this, Enter would add the typed text to the list. Typed values still count, since a
    // round's values are read from the current text and not from the selected entry.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(20);
    combo->setFixedWidth(48);
    combo->setAccessibleName(reading);
    // The line edit inside an editable combo box is an accessible object of its own, so it gets
    // the same name, and below it the same description.
    combo->lineEdit()->setAccessibleName(reading);
    const QString described = QStringLiteral("単位: ") + unit;
    combo->setAccessibleDescription(described);
    combo->lineEdit()->setAccessibleDescription(described);
    return combo;
}

// A chooser's value: the number its text starts with, halves to even.
// nullopt when that is outside [low, high].
std::optional<qint16> chosen(const QComboBox* combo, int low, int high)
{
    // Rounding comes before the range check. With limits 1 and 5, "2.5" gives 2 and "5.4" gives 5,
    // but "5.5" gives 6 and "0.5" gives 0, and both are refused.
    const double v = Num_RoundEven(Num_Leading(combo->currentText()));
    if (v < low || v > high)
        return std::nullopt;
    // The value is whole and within the caller's limits here, at most 15, so narrowing to 16 bits
    // loses nothing.
    return static_cast<qint16>(v);
}

} // namespace

Form1::Form1()
    : PlayScreen(Id, QStringLiteral("Kelvora-練習-"))
{
    QStringList digits, counts, intervals;
    for (int i = 1; i <= 5; ++i)
        digits << Num_Text(i);
    for (int i = 1; i <= 15; ++i)
        counts << Num_Text(i);
    // Each text is worked out from i afresh, so no rounding error builds up: 1 gives "0.1", 10
    // gives "1.0" and 20 gives "2.0". The fixed decimal matches the "1.0" that Load puts in.
    for (int i = 1; i <= 20; ++i)
        intervals << QString::number(i / 10.0, 'f', 1);

    Label1 = Label1_Create(80.25);
    Combo1 = chooser(this, digits, QStringLiteral("桁数"), QStringLiteral("桁"));
    Combo1->setFont(Face_Font(Face::PGothic, 9.75));
    Combo2 = chooser(this, counts, QStringLiteral("コマ数"), QStringLiteral("コマ"));
    Combo3 = chooser(this, intervals, QStringLiteral("間隔"), QStringLiteral("秒"));

    const QSize buttonSize(50, 50), glyph(26, 26);
    Command1 = Art_Button(this, QStringLiteral("START"), QStringLiteral("始"), QColor(0x2f, 0x6f, 0xd0), buttonSize, glyph);
    Command3 = Art_Button(this, QStringLiteral("MODE"), QStringLiteral("戻"), QColor(0x6a, 0x5a, 0xa8), buttonSize, glyph);
    Command2 = Art_Button(this, QStringLiteral("EXIT"), QStringLiteral("終"), QColor(0xc0, 0x3a, 0x3a), buttonSize, glyph);
    for (PictureButton* b : {Command1, Command3, Command2})
        b->setFont(Face_Font(Face::PGothic, 9, true));

    auto caption = [this](const QString& text) { return Art_Picture(this, Art_Caption(text, 22), text); };
    Image1 = caption(QStringLiteral("桁数:"));
    Image2 = caption(QStringLiteral("桁"));
    Image5 = caption(QStringLiteral("コマ数:"));
    Image6 = caption(QStringLiteral("コマ"));
    Image3 = caption(QStringLiteral("間隔:"));
    Image4 = caption(QStringLiteral("秒"));
    // On Linux a combo box's accessible name is its current text; the label
    // that has it as buddy is what names it.
    Image1->setBuddy(Combo1);
    Image5->setBuddy(Combo2);
    Image3->setBuddy(Combo3);

    auto* rows = new QVBoxLayout(this);
    rows->setMenuBar(MenuBar);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(8);
    Label1->setFixedHeight(120);
    rows->addWidget(Label1);

    auto* choosers = new QHBoxLayout;
    choosers->setSpacing(4);
    choosers->addWidget(Image1);
    choosers->addWidget(Combo1);
    choosers->addWidget(Image2);
    choosers->addStretch();
    choosers->addWidget(Image5);
    choosers->addWidget(Combo2);
    choosers->addWidget(Image6);
    rows->addLayout(choosers);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(4);
    actions->addWidget(Image3);
    actions->addWidget(Combo3);
    actions->addWidget(Image4);
    actions->addStretch();
    actions->addWidget(Command1);
    actions->addWidget(Command3);
    actions->addWidget(Command2);
    rows->addLayout(actions);

    Form_FixMainSize(this);

    connect(Command1, &QToolButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QToolButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QToolButton::clicked, this, [this] { Command3_Click(); });
}

// The starting texts go in before Config_Apply runs, so they cannot overwrite anything it sets on
// the choosers. The focus comes last and lands on START, so a round can begin from the keyboard at
// once.
void Form1::Load()
{
    Combo1->setCurrentText(QStringLiteral("1"));
    Combo2->setCurrentText(QStringLiteral("1"));
    Combo3->setCurrentText(QStringLiteral("1.0"));
    Config_Apply(Screen_IdName(Id));
    syokika();
    SE_Preparation();
    setTabOrder(Combo1, Combo2);
    setTabOrder(Combo2, Combo3);
    setTabOrder(Combo3, Command1);
    setTabOrder(Command1, Command3);
    setTabOrder(Command3, Command2);
    Command1->setFocus();
}

void Form1::syokika()
{
    Round_Reset(Round);
}

// Disables everything the player could press during a round, EXIT and MODE included, which is why
// their handlers ask no question on this screen. Control_UnLock is its counterpart and must follow
// each round.
void Form1::Control_Lock()
{
    // Before the loop, because Qt takes the focus away from a widget that is disabled.
    Focus_HoldForRound();
    for (QWidget* w : std::initializer_list<QWidget*>{Combo1, Combo2, Combo3, Command1, Command2, Command3})
        w->setEnabled(false);
    Menu_SetEnabled(Menus, false);
    Playing = FlagTrue;
}

// Undoes Control_Lock. The widgets are enabled first because a disabled button cannot take the
// focus, and the focus hold ends only after START has been given it.
void Form1::Control_UnLock()
{
    for (QWidget* w : std::initializer_list<QWidget*>{Combo1, Combo2, Combo3, Command1, Command2, Command3})
        w->setEnabled(true);
    Menu_SetEnabled(Menus, true);
    Playing = FlagFalse;
    // Ready for the next round straight from the keyboard.
    Command1->setFocus();
    Focus_Release();
}

// Checks digits, count and interval in turn and stops at the first bad one with its message. Round
// is written only after all three have passed, so a refused start leaves the round, the timer and
// the controls as they were.
void Form1::Command1_Click()
{
    // The choosers are editable; a text outside the lists starts no round.
    const auto digits = chosen(Combo1, 1, 5);
    if (!digits) {
        Msg_Show(QStringLiteral("桁数は1～5の整数を入力してください"), QStringLiteral("確認"));
        return;
    }
    const auto count = chosen(Combo2, 1, 15);
    if (!count) {
        Msg_Show(QStringLiteral("コマ数は1～15の整数を入力してください"), QStringLiteral("確認"));
        return;
    }
    // The interval is not rounded to a list entry: "0.25" is accepted. It is compared as a float
    // against float limits, so a typed "0.1" equals 0.1f and passes; as a double it would fall
    // just below 0.1f and be refused.
    const float interval = static_cast<float>(Num_Leading(Combo3->currentText()));
    if (!(interval >= 0.1f && interval <= 2.0f)) {
        Msg_Show(QStringLiteral("間隔は0.1～2.0秒の範囲で入力してください"), QStringLiteral("確認"));
        return;
    }
    Round.Digits = *digits;
    Round.Count = *count;
    Round.Interval = interval;
    // The period is derived from the interval just stored and set before the timer starts, so the
    // first number already keeps to it.
    Timer1_SetInterval(Round_Period(Round.Interval));
    Timer1_Enable();
    Control_Lock();
}

void Form1::Command2_Click()
{
    App_Leave();
}

void Form1::Command3_Click()
{
    Mode_Return();
}

void Form1::IDMEnd_Click()
{
    App_Leave();
}

// Ends the round once the answer is in. Nothing is scored: a right answer gets one message, a
// wrong one gets a second that gives the correct total.
void Form1::Round_AfterAnswer()
{
    if (Round.Total == Module1::Answer) {
        SE_Play(QStringLiteral("hit"));
        Msg_Show(QStringLiteral("正解!!"), QStringLiteral("Kelvora"));
    } else {
        SE_Play(QStringLiteral("miss"));
        Msg_Show(QStringLiteral("不正解!"), QStringLiteral("Kelvora"));
        Msg_Show(QStringLiteral("Ans:") + Num_Text(Round.Total), QStringLiteral("Kelvora"));
    }
    // Only now, because the comparison and the "Ans:" message above still need this round's total.
    syokika();
    Control_UnLock();
}
