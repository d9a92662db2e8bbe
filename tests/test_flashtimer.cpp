// The flash timer: used like a QTimer, but its ticks keep to a grid of
// absolute deadlines and come in two steps, the work before the deadline
// and the hand-over at it. Only order and grid are checked here, never how
// precise the timing is (that is the benchmark's job).
#include "core/clock.h"
#include "display/flashtimer.h"
#include "display/frameclock.h"
#include "support/fixture.h"

#include <QElapsedTimer>
#include <QTimer>
#include <thread>

namespace {

// Records the steps of each tick: "T" for timeout, "D" for deadline, with
// the tick's deadline (the last stretch before it, imminent, is recorded by
// the test that looks at it).
struct Recorder {
    QStringList steps;
    QList<qint64> deadlines;
    void attach(FlashTimer& t)
    {
        QObject::connect(&t, &FlashTimer::timeout, [this, &t] {
            steps << QStringLiteral("T");
            deadlines << t.TickDeadline();
        });
        QObject::connect(&t, &FlashTimer::deadline, [this, &t] {
            steps << QStringLiteral("D");
            // The hand-over never comes before its deadline.
            if (Clock_Now() < t.TickDeadline())
                steps << QStringLiteral("early!");
        });
    }
};

} // namespace

class FlashTimerTest : public QObject {
    Q_OBJECT
private slots:
    // A frame clock only where the window system's frame timing is real:
    // none on the offscreen platform, and none under Wine, whose desktop
    // window manager's timing is a made-up grid (test_wayland has the one
    // of a Wayland compositor).
    void frameClockOnlyWhereReal()
    {
        QCOMPARE(FrameClock_Get(), nullptr);
    }

    void likeAQTimer()
    {
        FlashTimer t;
        // The system's own timer for absolute deadlines, not a QTimer.
#if defined(Q_OS_LINUX)
        QCOMPARE(t.Source(), QStringLiteral("timerfd"));
#elif defined(Q_OS_WIN)
        QVERIFY2(t.Source().startsWith(QStringLiteral("waitable timer")), qPrintable(t.Source()));
        qInfo("woken by a %s", qPrintable(t.Source()));
#endif
        QCOMPARE(t.isActive(), false);
        QCOMPARE(t.remainingTime(), -1);
        t.setInterval(500);
        QCOMPARE(t.interval(), 500);
        QCOMPARE(t.timerType(), Qt::PreciseTimer);
        t.start();
        QVERIFY(t.isActive());
        QVERIFY(t.remainingTime() > 400 && t.remainingTime() <= 500);
        t.stop();
        QCOMPARE(t.isActive(), false);
        QCOMPARE(t.remainingTime(), -1);
    }

    // Each tick: timeout, then deadline; the deadlines lie exactly one
    // interval apart, however late any single wake-up came.
    void ticksKeepToTheGrid()
    {
        FlashTimer t;
        Recorder r;
        r.attach(t);
        t.setInterval(20);
        t.setLead(3, 3);
        t.start();
        QTRY_VERIFY_WITH_TIMEOUT(r.deadlines.size() >= 6, 5000);
        t.stop();
        for (qsizetype i = 0; i < 12; ++i)
            QCOMPARE(r.steps[i], i % 2 ? QStringLiteral("D") : QStringLiteral("T"));
        for (qsizetype i = 1; i < r.deadlines.size(); ++i)
            QCOMPARE(r.deadlines[i] - r.deadlines[i - 1], qint64(20'000'000));
    }

    // A stalled event loop gets one tick, not a burst, and the grid holds.
    void aStallSkipsTicksButKeepsThePhase()
    {
        FlashTimer t;
        Recorder r;
        r.attach(t);
        bool stalled = false;
        QObject::connect(&t, &FlashTimer::deadline, [&] {
            if (!stalled) {
                stalled = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(75));
            }
        });
        t.setInterval(20);
        t.setLead(2, 2);
        t.start();
        QTRY_VERIFY_WITH_TIMEOUT(r.deadlines.size() >= 4, 5000);
        t.stop();
        const qint64 gap = r.deadlines[1] - r.deadlines[0];
        QVERIFY2(gap >= 60'000'000, qPrintable(QString::number(gap)));
        QCOMPARE(gap % 20'000'000, qint64(0));
        QVERIFY(!r.steps.contains(QStringLiteral("early!")));
    }

    // The last stretch before a deadline begins with imminent, after the
    // tick's timeout; from then until the deadline the event loop does not
    // run, so work posted in that stretch comes only after the hand-over.
    void imminentLeadsStraightToTheDeadline()
    {
        FlashTimer t;
        QStringList steps;
        QObject::connect(&t, &FlashTimer::timeout, [&] { steps << QStringLiteral("T"); });
        QObject::connect(&t, &FlashTimer::imminent, [&] {
            steps << QStringLiteral("I");
            // With the timer as its context: one still pending when the
            // test ends is dropped with the timer, not run on a list gone.
            QTimer::singleShot(0, &t, [&] { steps << QStringLiteral("posted"); });
            QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
        });
        QObject::connect(&t, &FlashTimer::deadline, [&] { steps << QStringLiteral("D"); });
        t.setInterval(20);
        t.setLead(3, 3);
        t.start();
        QTRY_VERIFY_WITH_TIMEOUT(steps.count(QStringLiteral("posted")) >= 3, 5000);
        t.stop();
        for (qsizetype i = 0; i + 3 < steps.size() && i < 12; i += 4)
            QCOMPARE(steps.mid(i, 4), QStringList({"T", "I", "D", "posted"}));
    }

    // What each step is armed for, read off the timer rather than timed:
    // the first tick wakes its own longer lead before its deadline, every
    // later one the ordinary lead, and after each lead the timer wakes for
    // the last stretch a little before the deadline, never at it.
    void stepsArmedForTheirLeads()
    {
        FlashTimer t;
        t.setInterval(100);
        t.setLead(20, 60);
        struct Armed {
            qint64 lead = -1, stretch = -1;
        };
        QList<Armed> ticks;
        t.start();
        ticks.append({t.NextDeadline() - t.WakeAt(), -1});
        QObject::connect(&t, &FlashTimer::timeout, [&] {
            // What the lead step armed, once it is over.
            QTimer::singleShot(0, &t, [&] {
                if (!ticks.isEmpty() && ticks.last().stretch < 0 && t.TickDeadline() >= 0)
                    ticks.last().stretch = t.TickDeadline() - t.WakeAt();
            });
        });
        QObject::connect(&t, &FlashTimer::deadline, [&] {
            QTimer::singleShot(0, &t, [&] { ticks.append({t.NextDeadline() - t.WakeAt(), -1}); });
        });
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 4, 5000);
        t.stop();
        for (qsizetype i = 0; i + 1 < ticks.size(); ++i) {
            QCOMPARE(ticks[i].lead, qint64(i == 0 ? 60'000'000 : 20'000'000));
            // Woken for the wait on the processor before the deadline: more
            // than half a millisecond ahead, and well inside the lead.
            QVERIFY2(ticks[i].stretch > 500'000 && ticks[i].stretch < 10'000'000,
                     qPrintable(QStringLiteral("tick %1: %2 ns").arg(i + 1).arg(ticks[i].stretch)));
        }
    }

    // A test's step: one whole tick at once, its deadline now, in the
    // steps' order; the timer's own grid stays where it was.
    void tickNowIsOneWholeTick()
    {
        FlashTimer t;
        t.setInterval(1000);
        t.start();
        const qint64 next = t.NextDeadline();
        QStringList steps;
        qint64 at = -1;
        QObject::connect(&t, &FlashTimer::timeout, [&] {
            steps << QStringLiteral("T");
            at = t.TickDeadline();
        });
        QObject::connect(&t, &FlashTimer::imminent, [&] { steps << QStringLiteral("I"); });
        QObject::connect(&t, &FlashTimer::deadline, [&] {
            steps << (Clock_Now() >= t.TickDeadline() ? QStringLiteral("D") : QStringLiteral("early!"));
        });
        const qint64 before = Clock_Now();
        t.Tick_Now();
        QCOMPARE(steps, QStringList({"T", "I", "D"}));
        QVERIFY(at >= before && at <= Clock_Now());
        QCOMPARE(t.TickDeadline(), qint64(-1));
        QCOMPARE(t.NextDeadline(), next);
        t.stop();
    }

    // Stopped or started anew inside its own timeout, the tick hands over
    // nothing, and a new start begins a new grid.
    void stoppedInsideTheTick()
    {
        FlashTimer t;
        Recorder r;
        r.attach(t);
        QObject::connect(&t, &FlashTimer::timeout, [&] { t.stop(); });
        t.setInterval(10);
        t.start();
        QTRY_VERIFY_WITH_TIMEOUT(r.steps.size() >= 1, 5000);
        QTest::qWait(50);
        QCOMPARE(r.steps, QStringList({"T"}));
        QVERIFY(!t.isActive());
    }

    // Changing the interval of a running timer starts it anew, as QTimer does.
    void newIntervalStartsAnew()
    {
        FlashTimer t;
        t.setInterval(1000);
        t.start();
        QTest::qWait(100);
        QVERIFY(t.remainingTime() <= 910);
        t.setInterval(2000);
        QVERIFY(t.remainingTime() > 1900);
        QVERIFY(t.isActive());
    }
};

KELVORA_TEST_MAIN(FlashTimerTest)
#include "test_flashtimer.moc"
