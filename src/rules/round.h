#pragma once
// The flash round shared by both modes: one tick of the flash timer at a
// time, numbers drawn at random with a random sign, a blank, then the answer.
// The engine knows nothing of widgets; a playing screen lends it its number
// label, its flash timer, its sound cues and its two answer hooks.
#include "core/module1.h"

#include <QString>

// The full-screen number display as a round uses it: clear (the first clear
// of a round creates the window), show without blocking, draw MaxText, close.
class NumberDisplay {
public:
    virtual ~NumberDisplay() = default;
    virtual void Display_Clear() = 0;
    virtual void Display_Show() = 0;
    virtual void Display_Catch() = 0;
    // Closing a display that is not open does nothing.
    virtual void Display_Close() = 0;
    // Called when a round's timer starts: the window may be made then,
    // unshown, so that the first tick does not spend its time making it.
    virtual void Display_Prepare() {}
};

struct RoundRecord {
    qint16 Digits = 0;     // digits of every number in the round
    float Interval = 0.f;  // seconds between two ticks
    qint16 Count = 0;      // how many numbers the round flashes
    qint32 Total = 0;      // signed sum of the numbers shown so far
    qint32 LastValue = 0;  // absolute value of the number shown last; 0 after a reset
    qint16 Tick = 0;       // timer ticks since the round started; 0 after a reset
};

// What a playing screen lends the engine.
class RoundScreen {
public:
    virtual ~RoundScreen() = default;
    virtual void Label1_SetForeColor(Colour colour) = 0;
    virtual void Label1_SetCaption(const QString& caption) = 0;
    // What a screen reader reads for the number just shown: the signed
    // number, where the caption shows its digits only.
    virtual void Label1_SetReading(qint32 /*number*/) {}
    virtual void Timer1_Stop() = 0;
    virtual void SE_Play(const QString& name) = 0;
    // At the answer tick, after the flash timer stopped, before the dialog opens.
    virtual void Round_BeforeAnswer() = 0;
    // Centres the answer entry over the active screen and shows it modally.
    virtual void Answer_Show() = 0;
    // The mode's answer phase, once the answer entry has closed.
    virtual void Round_AfterAnswer() = 0;
    // The full-screen number display, used while MaxDisplay is on.
    virtual NumberDisplay& Display() = 0;
};

// The flash timer period for an interval: milliseconds, halves to even.
qint32 Round_Period(float interval);

// Reseeds the random source, then Total, Answer, LastValue and Tick = 0.
void Round_Reset(RoundRecord& round);
// Draws the next number (exactly Digits digits, never LastValue again, a
// random sign) and colours the number label by its sign.
qint32 Round_Draw(RoundRecord& round, RoundScreen& screen);
// One tick of the flash timer.
void Round_Tick(RoundRecord& round, RoundScreen& screen);
