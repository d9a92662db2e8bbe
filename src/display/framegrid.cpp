#include "display/framegrid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// How many of the latest reports are kept: enough for a fresh measure of
// the period after a burst of commits, few enough that the latch lead's
// bounds follow a compositor that changed its timing.
constexpr std::size_t KeptReports = 48;
// A period is first measured from at least this many steps of frames shown
// in a row; a step is counted as whole frames within this share of one. A
// frame now and then later than the others is a compositor's hiccup; more
// than a quarter of the steps in a row off by that share is a refresh that
// varies, and nothing is known.
constexpr int PeriodFramesInARow = 6;
constexpr double PeriodSteadiness = 0.25;
// The latch lead is taken as known from this many reports on.
constexpr std::size_t LatchReports = 4;
// Where the interval is within this share of a frame of a whole number of
// frames over a round's 16 ticks, the round keeps whole frames.
constexpr qint64 RoundTicks = 16;

qint64 nearest(double x)
{
    return qint64(std::llround(x));
}

} // namespace

qint64 FrameGrid::FrameNear(qint64 ns) const
{
    return anchorFrame + nearest(double(ns - anchorNs) / double(periodNs));
}

void FrameLearner::Forget()
{
    reports.clear();
    vouchedPeriod = false;
    latchLow = latchHigh = -1;
    grid = FrameGrid{};
}

void FrameLearner::Shown(qint64 committedNs, qint64 shownNs, qint64 statedPeriodNs, bool vouched)
{
    if (shownNs < committedNs)
        return;  // not a report of this commit
    reports.push_back({committedNs, shownNs});
    while (reports.size() > KeptReports)
        reports.pop_front();
    vouchedPeriod = vouched && statedPeriodNs > 0;
    if (vouchedPeriod)
        grid.periodNs = statedPeriodNs;
    else
        measurePeriod();
    // The anchor is the frame shown last: the freshest phase there is.
    if (grid.periodNs > 0 && grid.anchorNs >= 0)
        grid.anchorFrame = grid.FrameNear(shownNs);
    grid.anchorNs = shownNs;
    boundLatch();
}

void FrameLearner::measurePeriod()
{
    // The times shown, each frame once (two drawings can share a frame).
    std::vector<qint64> shown;
    for (const Report& r : reports)
        shown.push_back(r.shown);
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end(), [](qint64 a, qint64 b) { return b - a < 1'000'000; }), shown.end());
    if (shown.size() < 2)
        return;
    std::vector<qint64> steps;
    for (std::size_t i = 1; i < shown.size(); ++i)
        steps.push_back(shown[i] - shown[i - 1]);
    // Frames in a row are the shortest steps. Their median is the period
    // roughly (before there are enough of them, the period known so far),
    // by which each step is counted in frames. Once a period is known, the
    // shortest steps are frames in a row only if they are about one period:
    // reports of the numbers alone, a tick apart, are whole numbers of
    // frames, and their spacing is no frame.
    const qint64 shortest = *std::min_element(steps.begin(), steps.end());
    const bool framesInARow = grid.periodNs <= 0 || shortest <= grid.periodNs * 3 / 2;
    std::vector<qint64> inARow;
    for (qint64 step : steps)
        if (step <= shortest * 3 / 2)
            inARow.push_back(step);
    double rough = double(grid.periodNs);
    if (framesInARow && inARow.size() >= std::size_t(PeriodFramesInARow)) {
        std::vector<qint64> sorted = inARow;
        std::nth_element(sorted.begin(), sorted.begin() + qsizetype(sorted.size() / 2), sorted.end());
        rough = double(sorted[sorted.size() / 2]);
        // Frames in a row that do not keep to one period (a refresh that
        // varies): the grid is not known, and the numbers keep to the
        // deadlines alone.
        std::size_t off = 0;
        for (qint64 step : inARow)
            off += std::fabs(double(step) - rough) > PeriodSteadiness * rough;
        if (off * 4 > inARow.size()) {
            grid.periodNs = 0;
            return;
        }
    }
    if (rough <= 0)
        return;
    // The period is the time of every step that is plainly a whole number
    // of frames over those frames: a long step tells it best, whatever the
    // frames wander in between; a step that is no whole number of them (a
    // frame late, the compositor's grid moved) tells nothing.
    double time = 0, frames = 0;
    for (qint64 step : steps) {
        const double n = double(step) / rough;
        if (n >= 0.5 && std::fabs(n - std::round(n)) <= PeriodSteadiness) {
            time += double(step);
            frames += std::round(n);
        }
    }
    if (frames >= PeriodFramesInARow)
        grid.periodNs = qint64(std::llround(time / frames));
}

void FrameLearner::boundLatch()
{
    if (grid.periodNs <= 0 || reports.empty()) {
        grid.latchNs = -1;
        return;
    }
    // lead < shown - committed <= lead + period, for every drawing that
    // made the first frame it could; one that missed a frame more (the
    // compositor was late) is left out of the upper end.
    qint64 least = reports.front().shown - reports.front().committed;
    for (const Report& r : reports)
        least = std::min(least, r.shown - r.committed);
    qint64 most = least;
    for (const Report& r : reports)
        if (r.shown - r.committed <= least + grid.periodNs)
            most = std::max(most, r.shown - r.committed);
    latchHigh = least;
    latchLow = std::max<qint64>(0, most - grid.periodNs);
    grid.latchNs = reports.size() >= LatchReports ? (latchLow + latchHigh) / 2 : -1;
}

void FrameAim::Begin(qint64 intervalNs)
{
    interval = intervalNs;
    framesPerTick = 0;
    firstFrame = 0;
    placed = false;
}

Aim FrameAim::For(const FrameGrid& grid, qint64 deadlineNs, qint64 tick, qint64 notBeforeNs)
{
    if (!grid.Known())
        return {deadlineNs, deadlineNs};
    if (!placed) {
        const qint64 n = nearest(double(interval) / double(grid.periodNs));
        const bool whole = n >= 1 && std::abs(interval - n * grid.periodNs) * RoundTicks * 2 <= grid.periodNs;
        framesPerTick = whole ? n : 0;
        // Counted from tick 1, also when the grid came only later.
        firstFrame = grid.FrameNear(deadlineNs) - (tick - 1) * framesPerTick;
        placed = true;
    }
    qint64 frame = framesPerTick > 0 ? firstFrame + (tick - 1) * framesPerTick : grid.FrameNear(deadlineNs);
    while (grid.CommitFor(frame) < notBeforeNs)
        ++frame;
    return {grid.CommitFor(frame), grid.Shows(frame)};
}
