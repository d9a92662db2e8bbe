// The flash timer's wake-up on Windows: a high-resolution waitable timer
// (Windows 10 1803 and later) wakes within a fraction of a millisecond of
// its time; an ordinary one keeps to the system's timer tick, 15.6 ms
// unless a program asks for 1 ms, which it then does for as long as the
// flash timer runs.
#include "display/wakeup.h"

#include "core/clock.h"

#include <QWinEventNotifier>

#include <algorithm>

#include <qt_windows.h>
#include <timeapi.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

class Waitable : public WakeUp {
public:
    Waitable(HANDLE timer, bool highResolution, QObject* parent)
        : WakeUp(parent)
        , handle(timer)
        , high(highResolution)
        , notifier(new QWinEventNotifier(timer, this))
    {
        notifier->setEnabled(false);
        connect(notifier, &QWinEventNotifier::activated, this, &WakeUp::Woken);
    }
    ~Waitable() override
    {
        Running(false);
        delete notifier;
        CloseHandle(handle);
    }

    void Arm(qint64 atNs) override
    {
        // Relative, in 100 ns: the deadlines are on the monotonic clock,
        // which an absolute due time (the wall clock's) is not.
        LARGE_INTEGER due;
        due.QuadPart = -std::max<qint64>(1, (atNs - Clock_Now()) / 100);
        SetWaitableTimer(handle, &due, 0, nullptr, nullptr, FALSE);
        notifier->setEnabled(true);
    }
    void Disarm() override
    {
        CancelWaitableTimer(handle);
        notifier->setEnabled(false);
    }
    void Running(bool running) override
    {
        if (high || running == finePeriod)
            return;
        finePeriod = running;
        if (running)
            timeBeginPeriod(1);
        else
            timeEndPeriod(1);
    }
    QString Name() const override
    {
        return high ? QStringLiteral("waitable timer, high resolution") : QStringLiteral("waitable timer");
    }

private:
    HANDLE handle;
    bool high;
    bool finePeriod = false;  // the system's timers asked for 1 ms
    QWinEventNotifier* notifier;
};

} // namespace

WakeUp* WakeUp_Make(QObject* parent)
{
    if (HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS))
        return new Waitable(timer, true, parent);
    if (HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS))
        return new Waitable(timer, false, parent);
    return WakeUp_Precise(parent);
}
