// The numbers natively on a Wayland compositor: weston's headless backend,
// kept repainting as a display does (support/weston.h), its timeline the
// witness. The program chooses Wayland natively there, and its frame clock
// aims each number at the frame nearest its deadline: every number of a
// round lands on that frame (or, within 2 ms of a tie, on either), and two
// numbers' times on screen differ by at most a frame, on the number label
// and on the full-screen display, at the shortest interval and at a long
// one. The answer box opens and takes the answer on a compositor without an
// input seat. Skipped, saying so, where weston is not installed.
#include "app/program.h"
#include "core/clock.h"
#include "core/module1.h"
#include "display/flashtimer.h"
#include "display/frameclock.h"
#include "display/presenter.h"
#include "game/form1.h"
#include "game/form5.h"
#include "support/fixture.h"
#include "support/weston.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace {

bool inChild()
{
    return qEnvironmentVariableIsSet("KELVORA_TEST_WAYLAND_CHILD");
}

// The child's round, natively on the compositor: prints the platform and
// the frame clock, then for each number "number <deadline> <handed over>",
// and "answered" once the answer box took the answer.
int childRound(bool display, int periodMs, int count)
{
    AppFixture app;
    app.writeDefaults();
    Module1::Settings.SoundOff = FlagTrue;
    Form1* f = Open_Training(app);
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    FrameClock* clock = FrameClock_Get();
    std::printf("clock %s\n", clock ? qPrintable(clock->Source()) : "none");
    if (!clock)
        return 1;
    // The frames learnt while the screen is looked at.
    QElapsedTimer learning;
    learning.start();
    while (!clock->Grid().Known() && learning.elapsed() < 3000)
        Run_For(20);
    const FrameGrid grid = clock->Grid();
    std::printf("grid %lld %lld\n", qlonglong(grid.periodNs), qlonglong(grid.latchNs));
    if (display) {
        Module1::Settings.MaxDisplay = FlagTrue;
        Module1::Settings.MaxFontSize = 200;
    }
    int numbers = 0;
    bool answered = false;
    QObject::connect(f->Numbers, &Presenter::Presented, f, [&] {
        if (f->Round.Tick > f->Round.Count)
            return;
        std::printf("number %lld %lld %lld\n", qlonglong(f->Timer1->NextDeadline()), qlonglong(f->Timer1->TickDeadline()),
                    qlonglong(f->Timer1->TickShows()));
        // The answer box, two intervals after the last number.
        if (++numbers == count)
            app.modal.Expect<Form5>([&](Form5* d) {
                QTest::keyClicks(d->Text1, QString::number(f->Round.Total));
                QTest::keyClick(d->Text1, Qt::Key_Return);
                answered = true;
            });
    });
    Play_TrainingRound(f, count, periodMs);
    std::printf("%s\n", answered ? "answered" : "not answered");
    std::fflush(stdout);
    app.desktop.log.clear();
    return numbers == count && answered ? 0 : 1;
}

} // namespace

class WaylandTest : public QObject {
    Q_OBJECT

    Weston weston;

private slots:
    void initTestCase()
    {
        if (!Weston::Installed())
            QSKIP("weston is not installed (Debian's weston): the numbers on a compositor's frames are not checked");
        QVERIFY2(weston.Start(), "weston did not come up");
    }

    // On this compositor the program runs natively: it reports its frames.
    // Without an input seat (a headless one), Qt's own composing input
    // stands in for Wayland's text input.
    void choosesWaylandNatively()
    {
        qunsetenv("QT_QPA_PLATFORM");
        qunsetenv("QT_IM_MODULE");
        qputenv("WAYLAND_DISPLAY", weston.Socket().toLocal8Bit());
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", weston.RuntimeDir().toLocal8Bit());
        const char* platform = App_ChoosePlatform();
        const QByteArray im = qgetenv("QT_IM_MODULE");
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("QT_IM_MODULE");
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QCOMPARE(QByteArray(platform), QByteArray("wayland;xcb"));
        QCOMPARE(im, QByteArray("compose"));
    }

    void nearestFrames_data()
    {
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("periodMs");
        QTest::addColumn<int>("count");
        QTest::newRow("label, 100 ms") << false << 100 << 15;
        QTest::newRow("label, 1000 ms") << false << 1000 << 5;
        QTest::newRow("full-screen display, 100 ms") << true << 100 << 15;
    }
    void nearestFrames()
    {
        QFETCH(bool, display);
        QFETCH(int, periodMs);
        QFETCH(int, count);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELVORA_TEST_WAYLAND_CHILD"), QStringLiteral("%1 %2 %3").arg(int(display)).arg(periodMs).arg(count));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), weston.Socket());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), weston.RuntimeDir());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(lines.contains("platform wayland"));
        QVERIFY(lines.contains("clock Wayland presentation feedback"));
        QVERIFY(lines.contains("answered"));
        Run_For(300);
        const Weston::Timeline timeline = weston.Read();
        const QString surface = display ? QStringLiteral("Kelvora-最大画面-") : QStringLiteral("Kelvora-練習-");
        // Where each number was shown, and where it would have been had every
        // near-tie gone the nearest way: a number on a tie's other frame
        // lengthens one neighbour by a frame and shortens the other, so the
        // whole-frames rule is checked on the second.
        std::vector<qint64> shown, aimed;
        int ties = 0, k = 0;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> w = line.split(' ');
            if (w.size() != 4 || w[0] != "number")
                continue;
            ++k;
            const qint64 deadline = w[1].toLongLong(), handedOver = w[2].toLongLong();
            const qint64 at = Weston_ShownAt(timeline, surface, handedOver);
            QVERIFY2(at > 0, qPrintable(QStringLiteral("number %1 never shown").arg(k)));
            const NearestFrame nearest = Weston_Nearest(timeline, deadline);
            if (at != nearest.frame) {
                // What the compositor and the program did about it.
                const auto latch = timeline.began.find(nearest.frame);
                qInfo("number %d: handed over %.2f ms before its nearest frame, whose repaint began %.2f ms before "
                      "it; shown %.2f ms from its deadline, predicted %.2f",
                      k, double(nearest.frame - handedOver) / 1e6,
                      latch == timeline.began.end() ? -1.0 : double(nearest.frame - latch->second) / 1e6,
                      double(at - deadline) / 1e6, double(w[3].toLongLong() - deadline) / 1e6);
                QVERIFY2(nearest.tieMarginNs < 2'000'000,
                         qPrintable(QStringLiteral("number %1 shown %2 ms from its deadline, its nearest frame %3 ms")
                                        .arg(k)
                                        .arg(double(at - deadline) / 1e6)
                                        .arg(double(nearest.frame - deadline) / 1e6)));
                ++ties;
            }
            shown.push_back(at);
            aimed.push_back(nearest.frame);
        }
        QCOMPARE(k, count);
        QVERIFY2(ties <= 2, qPrintable(QStringLiteral("%1 numbers on a tie's other frame").arg(ties)));
        // The whole-frames rule is the program's on a steady grid: where
        // weston repainted late (a step of 23 ms instead of 17 now and then
        // on its headless backend), the frames between two numbers are
        // fewer whatever the program did, so such a pair is left out.
        std::vector<qint64> steps;
        for (std::size_t i = 1; i < timeline.frames.size(); ++i)
            steps.push_back(timeline.frames[i] - timeline.frames[i - 1]);
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        const qint64 period = steps.empty() ? 0 : steps[steps.size() / 2];
        const auto steady = [&timeline, period](qint64 from, qint64 to) {
            auto a = std::lower_bound(timeline.frames.begin(), timeline.frames.end(), from);
            const auto b = std::lower_bound(timeline.frames.begin(), timeline.frames.end(), to);
            for (; a != b && std::next(a) != timeline.frames.end(); ++a)
                if (*std::next(a) - *a > period * 5 / 4)
                    return false;
            return true;
        };
        int pairs = 0;
        const auto spread = [&](const std::vector<qint64>& at) {
            qint64 least = std::numeric_limits<qint64>::max(), most = 0;
            pairs = 0;
            for (std::size_t i = 1; i < at.size(); ++i) {
                if (!steady(std::min(at[i - 1], shown[i - 1]), std::max(at[i], shown[i])))
                    continue;
                ++pairs;
                const qint64 frames = Weston_FramesBetween(timeline, at[i - 1], at[i]);
                least = std::min(least, frames);
                most = std::max(most, frames);
            }
            return std::pair{pairs ? least : 0, most};
        };
        const auto [least, most] = spread(shown);
        const auto [aimedLeast, aimedMost] = spread(aimed);
        qInfo("on screen %lld to %lld frames (%lld to %lld had the ties gone the nearest way), %d of %d neighbours on a "
              "steady grid of %.2f ms; %d of %d on a tie's other frame",
              qlonglong(least), qlonglong(most), qlonglong(aimedLeast), qlonglong(aimedMost), pairs, count - 1,
              double(period) / 1e6, ties, count);
        // Enough steady neighbours to hold the rule to, at the short interval.
        if (periodMs < 500)
            QVERIFY(pairs >= (count - 1) / 2);
        QVERIFY(aimedMost - aimedLeast <= 1);
        QVERIFY(most - least <= (ties ? 2 : 1));
    }
};

int main(int argc, char** argv)
{
    if (inChild()) {
        // As the program starts: the platform chosen first.
        if (const char* platform = App_ChoosePlatform())
            qputenv("QT_QPA_PLATFORM", platform);
        QApplication app(argc, argv);
        Test_Setup();
        const QList<QByteArray> args = qgetenv("KELVORA_TEST_WAYLAND_CHILD").split(' ');
        return childRound(args.value(0) == "1", args.value(1).toInt(), args.value(2).toInt());
    }
    QApplication app(argc, argv);
    Test_Setup();
    WaylandTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_wayland.moc"
