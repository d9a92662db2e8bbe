// Where the numbers are aimed among a compositor's frames, against a
// compositor simulated here: frames of a known period and phase that may
// drift, a latch lead, and each commit shown at the first frame whose
// latch it beat. The learner must find the period and the latch lead from
// the reports alone; the aim must put each number on the frame nearest its
// deadline (whole frames where the interval is a whole number of them), and
// on the deadline itself where nothing is known or the refresh varies.
#include "display/framegrid.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr qint64 Ms = 1'000'000;

// Frames shown at phase + k × period, wandering from that by a random walk
// of up to `wander` a frame (within 6 ms, as weston's headless frames
// wander 8.5 ms over 40 frames), each taking in what was committed `latch`
// before it.
struct Compositor {
    qint64 period = 16'666'667;
    qint64 latch = 7 * Ms;
    qint64 phase = 3 * Ms;            // when frame 0 is shown
    qint64 wander = 0;                // the most a frame's time moves from the one before's
    std::vector<qint64> lengths;      // a varying refresh: each frame's own length (overrides period)
    mutable std::vector<qint64> walk{0};

    qint64 shows(qint64 frame) const
    {
        if (!lengths.empty()) {
            qint64 t = phase;
            for (qint64 i = 0; i < frame; ++i)
                t += lengths[std::size_t(i) % lengths.size()];
            return t;
        }
        std::mt19937_64 steps(99);
        while (qint64(walk.size()) <= frame) {
            steps.seed(walk.size());
            const qint64 step = wander > 0 ? qint64(steps() % quint64(2 * wander + 1)) - wander : 0;
            walk.push_back(std::clamp<qint64>(walk.back() + step, -6 * Ms, 6 * Ms));
        }
        return phase + frame * period + walk[std::size_t(frame)];
    }
    // The first frame whose latch comes at or after the commit.
    qint64 frameFor(qint64 committed) const
    {
        qint64 f = 0;
        while (shows(f) - latch < committed)
            ++f;
        return f;
    }
    // The frame shown nearest a time.
    qint64 nearest(qint64 t) const
    {
        qint64 f = std::max<qint64>(0, frameFor(t) - 3);
        while (std::llabs(shows(f + 1) - t) < std::llabs(shows(f) - t))
            ++f;
        return f;
    }
};

// A burst of commits that change nothing, at spread phases, as the frame
// clocks make to learn: each reported.
// The compositor states 60 Hz whatever its frames do (as weston's headless
// one does), or, where it vouches for its period, the period.
void burst(const Compositor& c, FrameLearner& learner, qint64 from, int commits, bool vouched = false)
{
    const int steps[] = {7, 5, 11, 6, 9, 12, 5, 8};
    qint64 t = from;
    for (int i = 0; i < commits; ++i) {
        learner.Shown(t, c.shows(c.frameFor(t)), vouched ? c.period : 16'666'667, vouched);
        t += steps[i % 8] * Ms;
    }
}

// Plays `count` ticks `interval` apart from `start`, each aimed as the
// flash timer aims it and committed then; each tick's shown frame and its
// deadline's nearest frame. A tick after a long wait is preceded, as in the
// program, by a commit 80 ms before its planned hand-over that only reads
// the frames anew, and is aimed again after it.
struct Played {
    std::vector<qint64> shown, nearest;
    std::vector<qint64> handOver, deadline, expectedShow;
};
Played play(const Compositor& c, FrameLearner& learner, qint64 start, qint64 interval, int count, bool report = true)
{
    Played p;
    FrameAim aim;
    aim.Begin(interval);
    // The round's start reads the frames anew, as the presenter has it do.
    if (report)
        learner.Shown(start, c.shows(c.frameFor(start)), 16'666'667, false);
    for (int k = 1; k <= count; ++k) {
        const qint64 deadline = start + k * interval;
        Aim a = aim.For(learner.Grid(), deadline, k, deadline - 60 * Ms);
        if (interval > 320 * Ms && report) {
            const qint64 anchor = a.handOverNs - 80 * Ms;
            learner.Shown(anchor, c.shows(c.frameFor(anchor)), 16'666'667, false);
            a = aim.For(learner.Grid(), deadline, k, deadline - 60 * Ms);
        }
        const qint64 frame = c.frameFor(a.handOverNs);
        p.shown.push_back(frame);
        p.nearest.push_back(c.nearest(deadline));
        p.handOver.push_back(a.handOverNs);
        p.deadline.push_back(deadline);
        p.expectedShow.push_back(a.showsNs);
        if (report)
            learner.Shown(a.handOverNs, c.shows(frame), 16'666'667, false);
    }
    return p;
}

} // namespace

class FrameGridTest : public QObject {
    Q_OBJECT
private slots:
    // The period and the latch lead from a burst of reports, for
    // compositors of different timing; the period stated is taken only
    // where the compositor vouches for it.
    void learns_data()
    {
        QTest::addColumn<qint64>("period");
        QTest::addColumn<qint64>("latch");
        QTest::addColumn<bool>("vouched");
        QTest::newRow("60 Hz, latch 7 ms") << qint64(16'666'667) << 7 * Ms << false;
        QTest::newRow("weston headless: 17.3 ms, latch 16 ms") << qint64(17'300'000) << 16 * Ms << false;
        QTest::newRow("144 Hz, latch 2 ms") << qint64(6'944'444) << 2 * Ms << false;
        QTest::newRow("60 Hz vouched") << qint64(16'666'667) << 5 * Ms << true;
    }
    void learns()
    {
        QFETCH(qint64, period);
        QFETCH(qint64, latch);
        QFETCH(bool, vouched);
        Compositor c;
        c.period = period;
        c.latch = latch;
        FrameLearner learner;
        QVERIFY(!learner.Grid().Known());
        burst(c, learner, 100 * Ms, 24, vouched);
        const FrameGrid& g = learner.Grid();
        QVERIFY(g.Known());
        QVERIFY2(std::llabs(g.periodNs - period) < 50'000, qPrintable(QString::number(g.periodNs)));
        // The lead lies in its bounds, and those are tight after a burst.
        QVERIFY(learner.LatchLow() <= latch && latch <= learner.LatchHigh());
        QVERIFY2(std::llabs(g.latchNs - latch) < 2 * Ms, qPrintable(QString::number(g.latchNs)));
        // The anchor is a frame the compositor showed.
        QCOMPARE(g.Shows(g.FrameNear(g.anchorNs)), g.anchorNs);
    }

    // Round after round with nothing but the numbers' own reports (every
    // 100 ms, a whole number of frames or not), once the learning burst has
    // left the kept reports: the period stays the frames', never the
    // numbers' spacing, and every number keeps to its nearest frame.
    void manyRoundsKeepTheFrames_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::newRow("0.1 s on weston's 17.1 ms") << 100 * Ms;
        QTest::newRow("0.2 s") << 200 * Ms;
        QTest::newRow("1.0 s") << 1000 * Ms;
    }
    void manyRoundsKeepTheFrames()
    {
        QFETCH(qint64, interval);
        Compositor c;
        c.period = 17'100'000;
        c.latch = 16 * Ms;
        FrameLearner learner;
        burst(c, learner, 100 * Ms, 24);
        qint64 start = 2000 * Ms;
        for (int round = 0; round < 8; ++round) {
            const Played p = play(c, learner, start, interval, 15);
            QVERIFY2(std::llabs(learner.Grid().periodNs - c.period) < 200'000,
                     qPrintable(QStringLiteral("round %1: period %2").arg(round).arg(learner.Grid().periodNs)));
            for (std::size_t i = 0; i < p.shown.size(); ++i)
                QVERIFY2(p.shown[i] == p.nearest[i],
                         qPrintable(QStringLiteral("round %1, number %2: frame %3, nearest %4")
                                        .arg(round).arg(i + 1).arg(p.shown[i]).arg(p.nearest[i])));
            start += interval * 18 + 300 * Ms;
        }
    }

    // Each number on the frame nearest its deadline: intervals that are no
    // whole number of frames, from the shortest to the longest, on a steady
    // grid and on one that wanders, numbers reported as they are shown. On a
    // wandering grid a deadline within a millisecond of the middle between
    // two frames may go to either (a tie).
    void nearestFrame_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("wander");
        QTest::newRow("100 ms at 17.3 ms") << 100 * Ms << qint64(0);
        QTest::newRow("1000 ms at 17.3 ms") << 1000 * Ms << qint64(0);
        QTest::newRow("100 ms, wandering") << 100 * Ms << qint64(400'000);
        QTest::newRow("700 ms, wandering") << 700 * Ms << qint64(400'000);
    }
    void nearestFrame()
    {
        QFETCH(qint64, interval);
        QFETCH(qint64, wander);
        Compositor c;
        c.period = 17'300'000;
        c.latch = 16 * Ms;
        c.wander = wander;
        FrameLearner learner;
        burst(c, learner, 100 * Ms, 24);
        const Played p = play(c, learner, 600 * Ms, interval, 15);
        int ties = 0;
        for (std::size_t k = 0; k < p.shown.size(); ++k) {
            if (p.shown[k] == p.nearest[k])
                continue;
            const qint64 off = std::llabs(c.shows(p.shown[k]) - p.deadline[k]);
            const qint64 best = std::llabs(c.shows(p.nearest[k]) - p.deadline[k]);
            QVERIFY2(off - best <= 2 * Ms && wander > 0,
                     qPrintable(QStringLiteral("number %1 on frame %2, %3 ms from its deadline; the nearest frame %4 ms")
                                    .arg(k + 1).arg(p.shown[k]).arg(double(off) / 1e6).arg(double(best) / 1e6)));
            ++ties;
        }
        QVERIFY2(ties <= 2, qPrintable(QStringLiteral("%1 ties").arg(ties)));
        // The sound is due when the frame shows, as predicted to within the
        // frames' wander since the last report.
        for (std::size_t k = 0; k < p.shown.size(); ++k)
            QVERIFY2(std::llabs(p.expectedShow[k] - c.shows(p.shown[k])) < (wander > 0 ? 3 : 1) * Ms,
                     qPrintable(QStringLiteral("number %1 predicted %2 ms off").arg(k + 1).arg(double(p.expectedShow[k] - c.shows(p.shown[k])) / 1e6)));
    }

    // Where the interval is a whole number of frames (every 0.1 s step at
    // 60 Hz), every number stays on screen exactly that many frames; where
    // it is not, two numbers' times differ by at most one frame.
    void wholeFrames_data()
    {
        QTest::addColumn<qint64>("period");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("frames");  // 0: not whole
        QTest::newRow("100 ms at 60 Hz") << qint64(16'666'667) << 100 * Ms << qint64(6);
        QTest::newRow("1500 ms at 60 Hz") << qint64(16'666'667) << 1500 * Ms << qint64(90);
        QTest::newRow("100 ms at 59.94 Hz") << qint64(16'683'333) << 100 * Ms << qint64(6);
        QTest::newRow("100 ms at 17.3 ms") << qint64(17'300'000) << 100 * Ms << qint64(0);
        QTest::newRow("100 ms at 144 Hz") << qint64(6'944'444) << 100 * Ms << qint64(0);
    }
    void wholeFrames()
    {
        QFETCH(qint64, period);
        QFETCH(qint64, interval);
        QFETCH(qint64, frames);
        Compositor c;
        c.period = period;
        FrameLearner learner;
        burst(c, learner, 100 * Ms, 24, true);
        FrameAim aim;
        aim.Begin(interval);
        std::vector<qint64> shown;
        for (int k = 1; k <= 15; ++k) {
            const qint64 deadline = 600 * Ms + k * interval;
            const Aim a = aim.For(learner.Grid(), deadline, k, deadline - 60 * Ms);
            shown.push_back(c.frameFor(a.handOverNs));
        }
        QCOMPARE(aim.Whole(), frames > 0);
        qint64 least = INT64_MAX, most = 0;
        for (std::size_t k = 1; k < shown.size(); ++k) {
            least = std::min(least, shown[k] - shown[k - 1]);
            most = std::max(most, shown[k] - shown[k - 1]);
            if (frames > 0)
                QCOMPARE(shown[k] - shown[k - 1], frames);
        }
        QVERIFY(most - least <= 1);
    }

    // Nothing known, or a refresh that varies from frame to frame: each
    // number on its deadline, as the timer alone keeps it.
    void deadlineWhereUnknown()
    {
        FrameLearner learner;
        FrameAim aim;
        aim.Begin(100 * Ms);
        const Aim unknown = aim.For(learner.Grid(), 700 * Ms, 1, 600 * Ms);
        QCOMPARE(unknown.handOverNs, 700 * Ms);
        QCOMPARE(unknown.showsNs, 700 * Ms);

        Compositor varying;
        std::mt19937 random(7);
        for (int i = 0; i < 64; ++i)
            varying.lengths.push_back(qint64(7 * Ms + random() % (18 * Ms)));
        burst(varying, learner, 100 * Ms, 24);
        QVERIFY(!learner.PeriodKnown());
        const Aim varied = aim.For(learner.Grid(), 900 * Ms, 1, 800 * Ms);
        QCOMPARE(varied.handOverNs, 900 * Ms);
    }

    // A commit time that has gone gives way to the next frame's, never to
    // a hand-over before the lead's work can be done.
    void neverBeforeTheLead()
    {
        Compositor c;
        FrameLearner learner;
        burst(c, learner, 100 * Ms, 24, true);
        FrameAim aim;
        aim.Begin(100 * Ms);
        const qint64 deadline = 800 * Ms;
        const Aim early = aim.For(learner.Grid(), deadline, 1, deadline);
        QVERIFY(early.handOverNs >= deadline);
        QCOMPARE(c.frameFor(early.handOverNs), c.frameFor(early.handOverNs - 1));  // mid-window, not on a latch
    }
};

QTEST_APPLESS_MAIN(FrameGridTest)
#include "test_framegrid.moc"
