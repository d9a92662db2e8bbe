#pragma once
// The one place where a playing screen's numbers are handed to the window
// system on their deadlines, on its number label or on the full-screen
// display.
//
// Each tick of the flash timer comes in three steps (display/flashtimer.h).
// At the lead, a little before the hand-over, the screen's tick runs (the
// round decides the number and has it drawn) while the label and the
// display hold what they draw back from the screen; then everything of the
// hand-over that can be done ahead is done: the label's next frame is drawn
// off screen, the wait for the window system to finish reading the last
// frame happens, the display's number goes into its window's buffer. In the
// last stretch before the hand-over, while the event loop no longer runs,
// the label's frame goes into its window's buffer too. At the hand-over the
// frame or the number is only handed over.
//
// On a compositor that reports its frames (display/frameclock.h) each
// number is aimed at the frame nearest its deadline: it is handed over when
// it must be committed for that frame, the compositor is told at once, and
// the tick's sound is due when the frame shows. Elsewhere the hand-over is
// the deadline.
#include "display/flashtimer.h"
#include "display/framegrid.h"

#include <QImage>
#include <QObject>
#include <functional>

class FrameClock;
class FullScreenDisplay;
class QLabel;
class QWindow;

class Presenter : public QObject {
    Q_OBJECT
public:
    // `tick` runs the screen's tick at each lead; the numbers show on
    // `display` while the full-screen switch is on, else on the label.
    Presenter(FullScreenDisplay& display, std::function<void()> tick, QObject* parent);

    // The flash timer whose ticks this presents (the screen's Timer1).
    FlashTimer* Timer() const { return timer; }
    // The number label, once the screen has made it.
    void Label_Use(QLabel* label);
    // The label's caption or colours changed: the frame drawn ahead no
    // longer shows it.
    void Label_Changed() { frameReady = false; }
    // When what the tick under way shows reaches the screen (its deadline,
    // or the frame aimed at, on the monotonic clock in ns), which is when its
    // tick is to be heard; -1 outside a tick: at once.
    qint64 Due() const { return timer->TickShows(); }
    // The screen's window was shown: on a compositor that reports its
    // frames, they are learnt now, before any round needs them.
    void Window_Shown();

    // Starts the flash timer, with the leads of where the numbers show (the
    // full-screen display when `onDisplay`). A running timer keeps its
    // period and phase.
    void Start(bool onDisplay);
    // Stops the flash timer, and lets the label and the display paint again.
    void Stop();

signals:
    // The number of a tick has been handed to the window system.
    void Presented();

private:
    // The timer's steps.
    void Anchoring();
    void Lead();
    void Imminent();
    void Deadline();
    // At a timed tick's lead, once its number is drawn: everything of the
    // hand-over that can be done before the deadline.
    void Prepare();
    // Lets the label and the display paint again.
    void Release();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The window the numbers are handed over in now.
    QWindow* handOverWindow() const;

    FullScreenDisplay& display;
    FrameClock* clock = nullptr;  // none where the window system reports no frames
    FrameAim aim;
    std::function<void()> tick;
    FlashTimer* timer = nullptr;
    QLabel* label = nullptr;
    // The label as it will look at the coming deadline, drawn at the tick's
    // lead; ready until the label changes again. Drawn on `frameWhole`, as
    // large as the window up to the label's far corner; `frame` is the
    // label's part of it.
    QImage frameWhole;
    QImage frame;
    bool frameReady = false;
    // The frame is in the window's buffer, waiting for the deadline.
    bool framePainted = false;
    // While the label repaints itself with the frame (when the frame could
    // not go into the window's buffer directly).
    bool presentingFrame = false;
};
