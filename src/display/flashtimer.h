#pragma once
// The flash timer of a playing screen: a periodic timer whose ticks keep to
// absolute deadlines, start + k × interval on the monotonic clock, so that
// no error adds up over a round and each number reaches the screen on its
// millisecond, or on the compositor's frame nearest it.
//
// Each tick comes in three steps, each a signal:
//   - timeout(), the lead: a little before the tick's hand-over, for the
//     work that decides and draws the number; the event loop then runs on
//     as usual (a new window gets mapped, input is handled);
//   - imminent(), the last stretch: 1.5 ms before the hand-over; from here
//     the timer waits on the CPU, since a wake-up from the system comes up
//     to milliseconds late on a busy machine, and the event loop does not
//     run until the hand-over, so nothing of the program can show early
//     what is done here;
//   - deadline(), the hand-over: exactly when the drawing is to be handed
//     to the window system.
// The hand-over is the deadline itself unless an aimer says otherwise: on
// a compositor (display/frameclock.h) it is the moment to commit for the
// frame nearest the deadline, which shows then. A tick is aimed when its
// wake-up is set and again at its lead; one whose lead is long is aimed a
// last time 20 ms before its hand-over, which may move a little. Where the
// aimer asks for it, a tick that comes after a long wait is preceded by a
// fourth step, anchoring(), some frames before its lead, in which the
// frames are read anew, and it is aimed again once they have been.
//
// Used like a QTimer: setInterval, start, stop, isActive, remainingTime.
// Starting a running timer starts it anew, as QTimer does. What wakes it
// is the platform's own (display/wakeup.h).
#include "display/framegrid.h"

#include <QObject>

#include <functional>

class WakeUp;

class FlashTimer : public QObject {
    Q_OBJECT
public:
    explicit FlashTimer(QObject* parent = nullptr);
    ~FlashTimer() override;

    void setInterval(int ms);
    int interval() const { return period; }
    // How long before each hand-over timeout() comes, in ms; the first tick
    // of a start may ask for more (a window to be made and shown first).
    void setLead(int ms, int firstMs);
    int lead() const { return int(leadNs / 1'000'000); }
    int firstLead() const { return int(firstLeadNs / 1'000'000); }
    // Where each tick's drawing is handed over and when it shows, for the
    // tick's deadline and number (from 1), never before `notBeforeNs`;
    // asked when the tick's wake-up is set and again at its lead. Empty: on
    // the deadline itself. Kept until set anew.
    using Aimer = std::function<Aim(qint64 deadlineNs, qint64 tick, qint64 notBeforeNs)>;
    void setAimer(Aimer aimer);
    // How long before a tick's hand-over anchoring() comes, for ticks whose
    // interval is over four times as long; 0: never.
    void setAnchorLead(int ms);
    void start();
    void stop();
    bool isActive() const { return active; }
    // Milliseconds until the next deadline, -1 when stopped.
    int remainingTime() const;
    Qt::TimerType timerType() const { return Qt::PreciseTimer; }

    // The hand-over of the tick under way (between its timeout() and its
    // deadline()), or -1.
    qint64 TickDeadline() const { return tickHandOver; }
    // When the drawing of the tick under way will show, which is when its
    // tick is to be heard; -1 outside a tick.
    qint64 TickShows() const { return tickShows; }
    // The deadline of the tick to come next (the one under way, inside it),
    // and when the timer wakes next, for its lead, its anchoring or the last
    // stretch before its hand-over; -1 when stopped. What the steps are
    // armed for can be checked without timing them.
    qint64 NextDeadline() const { return active ? deadlineOf(index) : -1; }
    qint64 WakeAt() const { return active ? wakeAt : -1; }
    // Runs one tick now, whole (its lead, its last stretch, its hand-over),
    // with its hand-over now: a test's step through a round, which does not
    // move the timer's own grid.
    void Tick_Now();
    // Which of the system's timers wakes it: "timerfd", "waitable timer,
    // high resolution", "waitable timer" or "QTimer".
    QString Source() const;

signals:
    void anchoring(QPrivateSignal);
    void timeout(QPrivateSignal);
    void imminent(QPrivateSignal);
    void deadline(QPrivateSignal);

private:
    enum class Step { Anchor, Replan, Prepare, Reaim, Present };
    // Sets the wake-up for the lead (or the anchoring) of tick `index`.
    void armTick(bool first);
    void arm(qint64 wakeNs);
    void wake();
    Aim aimOf(qint64 tick, qint64 notBeforeNs) const;
    qint64 deadlineOf(qint64 tick) const { return startNs + tick * qint64(period) * 1000000; }

    int period = 0;
    qint64 leadNs = 3'000'000;
    qint64 firstLeadNs = 3'000'000;
    qint64 anchorLeadNs = 0;
    Aimer aimer;
    bool active = false;
    qint64 startNs = 0;
    qint64 index = 0;  // the tick whose deadline comes next
    qint64 tickHandOver = -1;
    qint64 tickShows = -1;
    qint64 plannedHandOver = -1;  // the next tick's hand-over, as aimed when its wake-up was set
    qint64 wakeAt = -1;
    Step step = Step::Prepare;
    quint64 generation = 0;  // counts starts and stops, so a handler that restarts is noticed
    WakeUp* wakeUp = nullptr;
};
