#pragma once
// The flash timer of a playing screen: a periodic timer whose ticks keep to
// absolute deadlines, start + k × interval on the monotonic clock, so that
// no error adds up over a round and each number reaches the screen on its
// millisecond.
//
// Each tick comes in two steps. timeout() comes a little before the
// deadline (the lead), for the work that decides and draws the number;
// then the event loop runs on as usual (a new window gets mapped, input is
// handled); deadline() comes exactly at the deadline, for handing the
// drawing to the window system. The last stretch before a deadline is waited
// out on the CPU, because a wake-up from the system comes up to milliseconds
// late on a busy machine; that costs some processor time at every tick. That
// stretch begins with imminent(): from then until deadline() the event loop
// does not run, so nothing of the program can show what is done there
// before the deadline, and the hand-over at the deadline is left with less.
//
// Used like a QTimer: setInterval, start, stop, isActive, remainingTime.
// Starting a running timer starts it anew, as QTimer does. On Linux the
// deadlines come from a timerfd with absolute CLOCK_MONOTONIC times; on
// Windows from a high-resolution waitable timer (an ordinary one, with the
// system's timer resolution raised while the timer runs, where Windows has
// none); elsewhere from a precise QTimer re-armed for each deadline.
#include <QObject>

class QSocketNotifier;
class QTimer;
class QWinEventNotifier;

class FlashTimer : public QObject {
    Q_OBJECT
public:
    explicit FlashTimer(QObject* parent = nullptr);
    ~FlashTimer() override;

    void setInterval(int ms);
    int interval() const { return period; }
    // How long before each deadline timeout() comes, in ms; the first tick
    // of a start may ask for more (a window to be made and shown first).
    void setLead(int ms, int firstMs);
    int lead() const { return int(leadNs / 1'000'000); }
    int firstLead() const { return int(firstLeadNs / 1'000'000); }
    void start();
    void stop();
    bool isActive() const { return active; }
    // Milliseconds until the next deadline, -1 when stopped.
    int remainingTime() const;
    Qt::TimerType timerType() const { return Qt::PreciseTimer; }

    // The deadline of the tick under way (between its timeout() and its
    // deadline()), or -1.
    qint64 TickDeadline() const { return tickDeadline; }
    // The deadline of the tick to come next (the one under way, inside it),
    // and when the timer wakes next, for its lead or for the last stretch
    // before the deadline; -1 when stopped. What the steps are armed for can
    // be checked without timing them.
    qint64 NextDeadline() const { return active ? deadlineOf(index) : -1; }
    qint64 WakeAt() const { return active ? wakeAt : -1; }
    // Runs one tick now, whole (its lead, its last stretch, its hand-over),
    // with its deadline now: a test's step through a round, which does not
    // move the timer's own grid.
    void Tick_Now();
    // Which of the system's timers wakes it: "timerfd", "waitable timer,
    // high resolution", "waitable timer" or "QTimer".
    QString Source() const;

signals:
    void timeout(QPrivateSignal);
    void imminent(QPrivateSignal);
    void deadline(QPrivateSignal);

private:
    enum class Step { Prepare, Present };
    void arm(qint64 wakeNs);
    void disarm();
    void wake();
    qint64 deadlineOf(qint64 tick) const { return startNs + tick * qint64(period) * 1000000; }

    int period = 0;
    qint64 leadNs = 3'000'000;
    qint64 firstLeadNs = 3'000'000;
    bool active = false;
    qint64 startNs = 0;
    qint64 index = 0;  // the tick whose deadline comes next
    qint64 tickDeadline = -1;
    qint64 wakeAt = -1;
    Step step = Step::Prepare;
    quint64 generation = 0;  // counts starts and stops, so a handler that restarts is noticed
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    void* waitable = nullptr;      // the Windows timer's handle
    bool highResolution = false;   // it wakes within a fraction of a millisecond
    QWinEventNotifier* winNotifier = nullptr;
    QTimer* fallback = nullptr;
};
