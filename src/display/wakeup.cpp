#include "display/wakeup.h"

#include "core/clock.h"

#include <QTimer>

#include <algorithm>

namespace {

class PreciseTimer : public WakeUp {
public:
    explicit PreciseTimer(QObject* parent)
        : WakeUp(parent)
        , timer(new QTimer(this))
    {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, &WakeUp::Woken);
    }

    void Arm(qint64 atNs) override
    {
        // Rounded down: the precise timer comes up to a millisecond late,
        // and the flash timer's wait before the deadline makes up the rest.
        timer->start(int(std::max<qint64>(0, (atNs - Clock_Now()) / 1'000'000)));
    }
    void Disarm() override { timer->stop(); }
    QString Name() const override { return QStringLiteral("QTimer"); }

private:
    QTimer* timer;
};

} // namespace

WakeUp* WakeUp_Precise(QObject* parent)
{
    return new PreciseTimer(parent);
}
