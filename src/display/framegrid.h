#pragma once
// The compositor's frames as the program learns them from what it reports
// of the drawings handed to it, and where each number is aimed among them.
// No window system in sight: the frame clocks of each platform
// (display/frameclock.h) feed it, the flash timer asks it.
//
// A compositor shows a committed drawing at its next frame whose latch the
// commit beat: it takes in what was committed a little before each frame
// (the latch lead), and shows it at the frame. So a drawing committed in the
// middle of the span between two latches lands on the later frame however
// the compositor's timing wavers by up to half a frame.
#include <QtGlobal>

#include <deque>

// What is known of the frames: how long one is, when one of them is shown
// (the anchor), and how long before a frame's showing a commit must have
// been made for it. Frames are numbered from any one, the anchor's number
// given with it, so that a number keeps meaning the same frame as the
// anchor moves on.
struct FrameGrid {
    qint64 periodNs = 0;     // 0 while unknown
    qint64 anchorNs = -1;    // when frame `anchorFrame` was shown, on the monotonic clock
    qint64 anchorFrame = 0;
    qint64 latchNs = -1;     // -1 while unknown

    bool Known() const { return periodNs > 0 && anchorNs >= 0 && latchNs >= 0; }
    // The number of the frame shown nearest `ns`.
    qint64 FrameNear(qint64 ns) const;
    // When frame `frame` is shown.
    qint64 Shows(qint64 frame) const { return anchorNs + (frame - anchorFrame) * periodNs; }
    // When to commit a drawing for frame `frame`: halfway between the latch
    // of the frame before and its own.
    qint64 CommitFor(qint64 frame) const { return Shows(frame) - latchNs - periodNs / 2; }
};

// Learns the grid from the compositor's reports: for each drawing watched,
// when it was committed and when it was shown, and the frame period the
// compositor states. The period is taken from the compositor where it
// vouches for it (its frames keep to a hardware clock), measured from the
// shown times otherwise; the latch lead is bounded by every report, since
// a drawing committed at c and shown at p beat that frame's latch and
// missed the one before: lead < p - c <= lead + period.
class FrameLearner {
public:
    // One report. `statedPeriodNs` is what the compositor says a frame
    // lasts (0: nothing), `vouched` whether its frames keep to that.
    void Shown(qint64 committedNs, qint64 shownNs, qint64 statedPeriodNs, bool vouched);
    // What is known now.
    const FrameGrid& Grid() const { return grid; }
    // Whether enough reports came for the period and for the latch lead.
    bool PeriodKnown() const { return grid.periodNs > 0; }
    bool LatchKnown() const { return grid.latchNs >= 0; }
    // The latch lead's bounds from the reports kept (-1 while unknown).
    qint64 LatchLow() const { return latchLow; }
    qint64 LatchHigh() const { return latchHigh; }
    // Everything forgotten (another output, the compositor changed).
    void Forget();

private:
    void measurePeriod();
    void boundLatch();

    struct Report {
        qint64 committed, shown;
    };
    // The latest reports, the oldest first.
    std::deque<Report> reports;
    bool vouchedPeriod = false;
    qint64 latchLow = -1, latchHigh = -1;
    FrameGrid grid;
};

// Where a tick's drawing is aimed: the frame nearest its deadline, committed
// in time for it, and when it is shown (the tick's sound follows the
// picture). Where the interval is a whole number of frames, every number
// of a round stays on screen that many frames: number k goes to the first
// number's frame plus k - 1 times that many.
struct Aim {
    qint64 handOverNs;  // when to hand the drawing over
    qint64 showsNs;     // when it will be shown
};

class FrameAim {
public:
    // A round begins, its ticks `intervalNs` apart.
    void Begin(qint64 intervalNs);
    // The aim for tick `tick` (from 1) with deadline `deadlineNs`, as far
    // as `grid` knows; where it knows nothing, the deadline itself. Never
    // a hand-over before `notBeforeNs`: a frame whose commit time has gone
    // gives way to the next.
    Aim For(const FrameGrid& grid, qint64 deadlineNs, qint64 tick, qint64 notBeforeNs);
    // Whether the round's numbers keep whole frames (known once a tick was
    // aimed on a known grid).
    bool Whole() const { return framesPerTick > 0; }
    qint64 FramesPerTick() const { return framesPerTick; }

private:
    qint64 interval = 0;
    qint64 framesPerTick = 0;  // 0: each number to the frame nearest its deadline
    qint64 firstFrame = 0;     // the first number's frame, in whole-frame rounds
    bool placed = false;       // the first number's frame is chosen
};
