// The frame clock of Windows' desktop window manager, which composes every
// window into its frames: their period and the time of the last one, from
// DwmGetCompositionTimingInfo. What a window hands over in the span between
// two of the manager's compositions shows at the frame after the second, so
// the latch lead is taken as one frame. The manager reports nothing of a
// single drawing, so nothing is learnt; the timing is read anew each time
// the grid is asked for.
//
// Used only where it is real: with composition on, a period a display can
// have, a last frame that has just been, and not under Wine, whose timing
// is a made-up 60 Hz grid (and whose DwmFlush does not wait).
#include "display/frameclock.h"

#include "core/clock.h"

#include <QCoreApplication>

#include <qt_windows.h>
#include <dwmapi.h>

namespace {

qint64 qpcFrequency()
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
}

qint64 qpcNow()
{
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

class DwmClock : public FrameClock {
public:
    using FrameClock::FrameClock;

    QString Source() const override { return QStringLiteral("DWM"); }

    FrameGrid Grid() override
    {
        FrameGrid grid;
        DWM_TIMING_INFO info{};
        info.cbSize = sizeof info;
        if (FAILED(DwmGetCompositionTimingInfo(nullptr, &info)) || info.qpcRefreshPeriod == 0)
            return grid;
        const qint64 frequency = qpcFrequency();
        const auto toNs = [frequency](qint64 ticks) { return qint64(double(ticks) * 1e9 / double(frequency)); };
        // The monotonic clock and the performance counter tick alike; the
        // last frame is placed on the former by how long ago it was.
        const qint64 ago = toNs(qpcNow() - qint64(info.qpcVBlank));
        grid.periodNs = toNs(qint64(info.qpcRefreshPeriod));
        grid.anchorNs = Clock_Now() - ago;
        grid.anchorFrame = qint64(info.cRefresh);
        grid.latchNs = grid.periodNs;
        return grid;
    }

    void Watch(QWindow*) override {}

    // What GDI batched goes to the manager now.
    void Sent() override { GdiFlush(); }
};

bool real()
{
    if (underWine())
        return false;
    BOOL composing = FALSE;
    if (FAILED(DwmIsCompositionEnabled(&composing)) || !composing)
        return false;
    DWM_TIMING_INFO info{};
    info.cbSize = sizeof info;
    if (FAILED(DwmGetCompositionTimingInfo(nullptr, &info)) || info.qpcRefreshPeriod == 0)
        return false;
    const double periodMs = double(info.qpcRefreshPeriod) * 1000.0 / double(qpcFrequency());
    const double agoMs = double(qpcNow() - qint64(info.qpcVBlank)) * 1000.0 / double(qpcFrequency());
    return periodMs >= 4 && periodMs <= 50 && agoMs >= 0 && agoMs <= 3 * periodMs;
}

} // namespace

FrameClock* FrameClock_Get()
{
    static FrameClock* clock = real() ? new DwmClock(QCoreApplication::instance()) : nullptr;
    return clock;
}
