// The flash timer's wake-up on Linux: a timerfd armed at absolute
// CLOCK_MONOTONIC times, which the kernel keeps to within microseconds.
#include "display/wakeup.h"

#include <QSocketNotifier>

#include <algorithm>

#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

class TimerFd : public WakeUp {
public:
    TimerFd(int descriptor, QObject* parent)
        : WakeUp(parent)
        , fd(descriptor)
        , notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    {
        notifier->setEnabled(false);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            if (::read(fd, &expirations, sizeof expirations) == sizeof expirations)
                emit Woken();
        });
    }
    ~TimerFd() override { ::close(fd); }

    void Arm(qint64 atNs) override
    {
        // An absolute time that has passed expires at once; zero would disarm.
        atNs = std::max<qint64>(atNs, 1);
        itimerspec when{};
        when.it_value.tv_sec = time_t(atNs / 1'000'000'000);
        when.it_value.tv_nsec = long(atNs % 1'000'000'000);
        timerfd_settime(fd, TFD_TIMER_ABSTIME, &when, nullptr);
        notifier->setEnabled(true);
    }
    void Disarm() override
    {
        itimerspec never{};
        timerfd_settime(fd, 0, &never, nullptr);
        notifier->setEnabled(false);
    }
    QString Name() const override { return QStringLiteral("timerfd"); }

private:
    int fd;
    QSocketNotifier* notifier;
};

} // namespace

WakeUp* WakeUp_Make(QObject* parent)
{
    // Sleeps of this thread end when asked, not up to 50 µs later.
    static const bool precise = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    Q_UNUSED(precise);
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0)
        return WakeUp_Precise(parent);
    return new TimerFd(fd, parent);
}
