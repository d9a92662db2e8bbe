#pragma once
// When the window system shows a drawing: on a composited desktop a drawing
// handed over reaches the screen only at the compositor's next frame, so the
// numbers are aimed at frames (display/framegrid.h). One implementation per
// platform, each in a file of its own: Wayland's presentation feedback
// (frameclock_linux.cpp), the desktop window manager's timing on Windows
// (frameclock_windows.cpp); none elsewhere (frameclock_other.cpp), nor on
// X11, nor where the compositor tells nothing of its frames: there a
// drawing is handed over on its deadline, as the timer alone keeps it.
#include "display/framegrid.h"

#include <QObject>
#include <QString>

#include <vector>

class QWindow;

class FrameClock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FrameClock() override = default;

    // "Wayland presentation feedback", "DWM".
    virtual QString Source() const = 0;
    // The frames as known now, the compositor's latest reports taken in.
    virtual FrameGrid Grid() = 0;
    // Just before a drawing of `window` is handed over: its showing is to be
    // reported, and learnt from.
    virtual void Watch(QWindow* window) = 0;
    // Just after the hand-over: what was handed over leaves for the
    // compositor now, not at the next turn of the event loop.
    virtual void Sent() = 0;
    // Learns the frames (their period, the latch lead) from a burst of
    // commits of `window` that change nothing on screen, over a few
    // frames; returns at once. Where the compositor is asked nothing, does
    // nothing.
    virtual void Learn(QWindow* window) { Q_UNUSED(window); }
    // A frame's time fresh from the compositor before a number that comes
    // after a long wait (its frames may have drifted meanwhile): one commit
    // of `window` that changes nothing.
    virtual void Anchor(QWindow* window) { Q_UNUSED(window); }

    // For the tests and the benchmark: each drawing watched, when it was
    // handed over and when the compositor says it was shown (-1 while not
    // reported, or never: discarded).
    struct Shown {
        qint64 committedNs = -1;
        qint64 shownNs = -1;
    };
    const std::vector<Shown>& Watched() const { return watched; }
    void Watched_Clear() { watched.clear(); }

protected:
    std::vector<Shown> watched;
};

// The program's frame clock, made at its first use, or nullptr where there
// is none.
FrameClock* FrameClock_Get();
// For the benchmark: the numbers drawn on the deadlines alone, as the timer
// keeps them, while the frames are still watched.
void FrameClock_AimOff(bool off);
bool FrameClock_AimingOff();
