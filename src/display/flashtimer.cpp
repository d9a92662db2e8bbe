#include "display/flashtimer.h"
#include "core/clock.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#include <qt_windows.h>
#include <timeapi.h>
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#endif

namespace {

// How long before a deadline the timer wakes to wait out the rest on the
// CPU: longer than the system's wake-up comes late on a loaded machine
// (measured up to about 1 ms), short enough to cost little. Longer was no
// better in a virtual machine: its host stopped a processor that had run
// for a few milliseconds, for up to 3 ms.
constexpr qint64 SpinNs = 1'500'000;

} // namespace

FlashTimer::FlashTimer(QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_LINUX
    // Sleeps of this thread end when asked, not up to 50 µs later.
    static const bool precise = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    Q_UNUSED(precise);
    fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd >= 0) {
        notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        notifier->setEnabled(false);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            if (::read(fd, &expirations, sizeof expirations) == sizeof expirations)
                wake();
        });
    }
#endif
#ifdef Q_OS_WIN
    // A high-resolution timer (Windows 10 1803 and later) wakes within a
    // fraction of a millisecond of its time; an ordinary one keeps to the
    // system's timer tick, 15.6 ms unless a program asks for 1 ms, which
    // start() then does for as long as the timer runs.
    waitable = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    highResolution = waitable != nullptr;
    if (!waitable)
        waitable = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (waitable) {
        winNotifier = new QWinEventNotifier(waitable, this);
        winNotifier->setEnabled(false);
        connect(winNotifier, &QWinEventNotifier::activated, this, [this] { wake(); });
    }
#endif
    if (!notifier && !winNotifier) {
        fallback = new QTimer(this);
        fallback->setSingleShot(true);
        fallback->setTimerType(Qt::PreciseTimer);
        connect(fallback, &QTimer::timeout, this, [this] { wake(); });
    }
}

FlashTimer::~FlashTimer()
{
#ifdef Q_OS_LINUX
    if (fd >= 0)
        ::close(fd);
#endif
#ifdef Q_OS_WIN
    // The 1 ms period start() asked for, ended as stop() would.
    if (active && winNotifier && !highResolution)
        timeEndPeriod(1);
    delete winNotifier;
    if (waitable)
        CloseHandle(waitable);
#endif
}

QString FlashTimer::Source() const
{
    if (notifier)
        return QStringLiteral("timerfd");
    if (winNotifier)
        return highResolution ? QStringLiteral("waitable timer, high resolution") : QStringLiteral("waitable timer");
    return QStringLiteral("QTimer");
}

void FlashTimer::setInterval(int ms)
{
    period = std::max(0, ms);
    if (active)
        start();
}

void FlashTimer::setLead(int ms, int firstMs)
{
    leadNs = qint64(std::max(0, ms)) * 1'000'000;
    firstLeadNs = qint64(std::max(0, firstMs)) * 1'000'000;
}

void FlashTimer::start()
{
    ++generation;
#ifdef Q_OS_WIN
    if (!active && winNotifier && !highResolution)
        timeBeginPeriod(1);
#endif
    active = true;
    startNs = Clock_Now();
    index = 1;
    step = Step::Prepare;
    tickDeadline = -1;
    arm(deadlineOf(index) - firstLeadNs);
}

void FlashTimer::stop()
{
    ++generation;
#ifdef Q_OS_WIN
    if (active && winNotifier && !highResolution)
        timeEndPeriod(1);
#endif
    active = false;
    tickDeadline = -1;
    disarm();
}

int FlashTimer::remainingTime() const
{
    if (!active)
        return -1;
    const qint64 left = deadlineOf(index) - Clock_Now();
    return int(std::max<qint64>(0, (left + 999'999) / 1'000'000));
}

void FlashTimer::arm(qint64 wakeNs)
{
    wakeAt = wakeNs;
#ifdef Q_OS_LINUX
    if (notifier) {
        // An absolute time that has passed expires at once; zero would disarm.
        wakeNs = std::max<qint64>(wakeNs, 1);
        itimerspec when{};
        when.it_value.tv_sec = time_t(wakeNs / 1'000'000'000);
        when.it_value.tv_nsec = long(wakeNs % 1'000'000'000);
        timerfd_settime(fd, TFD_TIMER_ABSTIME, &when, nullptr);
        notifier->setEnabled(true);
        return;
    }
#endif
#ifdef Q_OS_WIN
    if (winNotifier) {
        // Relative, in 100 ns: the deadlines are on the monotonic clock,
        // which an absolute due time (the wall clock's) is not.
        LARGE_INTEGER due;
        due.QuadPart = -std::max<qint64>(1, (wakeNs - Clock_Now()) / 100);
        SetWaitableTimer(waitable, &due, 0, nullptr, nullptr, FALSE);
        winNotifier->setEnabled(true);
        return;
    }
#endif
    // Rounded down: the precise timer comes up to a millisecond late, and
    // the wait before the deadline makes up the rest.
    fallback->start(int(std::max<qint64>(0, (wakeNs - Clock_Now()) / 1'000'000)));
}

void FlashTimer::disarm()
{
#ifdef Q_OS_LINUX
    if (notifier) {
        itimerspec never{};
        timerfd_settime(fd, 0, &never, nullptr);
        notifier->setEnabled(false);
        return;
    }
#endif
#ifdef Q_OS_WIN
    if (winNotifier) {
        CancelWaitableTimer(waitable);
        winNotifier->setEnabled(false);
        return;
    }
#endif
    fallback->stop();
}

void FlashTimer::Tick_Now()
{
    const quint64 started = generation;
    const Step was = step;
    tickDeadline = Clock_Now();
    step = Step::Present;
    emit timeout(QPrivateSignal());
    if (started == generation)
        emit imminent(QPrivateSignal());
    if (started == generation)
        emit deadline(QPrivateSignal());
    if (started != generation)
        return;  // stopped or started anew by the handler
    tickDeadline = -1;
    step = was;
}

void FlashTimer::wake()
{
    if (!active)
        return;
    const quint64 started = generation;
    if (step == Step::Prepare) {
        // A tick whose next one is already due is skipped, as a stalled
        // QTimer would not fire twice; the ticks keep their phase.
        const qint64 now = Clock_Now();
        while (period > 0 && deadlineOf(index + 1) - leadNs <= now)
            ++index;
        tickDeadline = deadlineOf(index);
        step = Step::Present;
        emit timeout(QPrivateSignal());
        if (started != generation)
            return;  // stopped or started anew by the handler
        arm(tickDeadline - SpinNs);
        return;
    }
    emit imminent(QPrivateSignal());
    if (started != generation)
        return;
    // Only the clock is read, with no pause instruction between readings:
    // in a virtual machine, on processors that catch a run of pauses as a
    // guest waiting on a lock, the host handed this processor to another
    // one now and then, and numbers came later than without it.
    while (Clock_Now() < tickDeadline) {
    }
    emit deadline(QPrivateSignal());
    if (started != generation)
        return;
    tickDeadline = -1;
    step = Step::Prepare;
    ++index;
    arm(deadlineOf(index) - leadNs);
}
