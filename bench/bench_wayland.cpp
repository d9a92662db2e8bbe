// The numbers on a compositor's frames, where a player on a Wayland desktop
// sees them: a weston of the benchmark's own (headless, kept repainting as
// a display does, with XWayland; tests/support/weston.h), its timeline the
// witness. The training screen plays rounds of one-digit numbers on the
// label at 100 and 1000 ms, in three ways, in the same run:
//   - natively, its frame clock aiming each number at the frame nearest its
//     deadline (the program as it runs on a Wayland desktop);
//   - natively, each number handed over on its deadline, as the timer
//     alone keeps it (the frames still watched);
//   - through XWayland, as an X11 client, on its deadline.
// For each it prints how many numbers showed on the frame nearest their
// deadline (and how many more on the other frame of a tie within 2 ms),
// how many frames each number stayed on screen, and how far from its
// deadline each was shown. Target: natively with the frame clock, every
// number on its nearest frame but ties, and numbers' times on screen at
// most a frame apart. Without weston it says so and measures nothing.
#include "kit.h"

#include "core/clock.h"
#include "display/flashtimer.h"
#include "display/frameclock.h"
#include "display/presenter.h"
#include "game/form1.h"
#include "support/weston.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

bool allWithin = true;

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The child: the training screen opened as a player opens it, then `rounds`
// rounds of `count` numbers `periodMs` apart; prints "number <deadline>
// <handed over>" for each number, and the platform and frame clock first.
int child(bool aimed, int periodMs, int count, int rounds)
{
    QTemporaryDir dir;
    Bench_Prepare(dir);
    Bench_Folder(dir.path());
    Module1::Settings.SoundOff = FlagTrue;
    QuietDesktop desktop(Desktop::Reply::Yes);
    Desktop_Install(&desktop);
    FrameClock_AimOff(!aimed);
    Form1* f = Bench_OpenTraining();
    FrameClock* clock = FrameClock_Get();
    std::printf("platform %s %s\n", qPrintable(QGuiApplication::platformName()), clock ? "clock" : "no-clock");
    for (int i = 0; clock && i < 150 && !clock->Grid().Known(); ++i)
        waitMs(20);
    for (int r = 0; r < rounds; ++r) {
        QEventLoop loop;
        int numbers = 0;
        const auto shown = QObject::connect(f->Numbers, &Presenter::Presented, [&] {
            if (f->Round.Tick > f->Round.Count)
                return;
            std::printf("number %lld %lld\n", qlonglong(f->Timer1->NextDeadline()), qlonglong(f->Timer1->TickDeadline()));
            if (++numbers == count) {
                f->Timer1->stop();
                loop.quit();
            }
        });
        f->Combo1->setCurrentText(QStringLiteral("1"));
        f->Combo2->setCurrentText(QString::number(count));
        f->Combo3->setCurrentText(QString::number(periodMs / 1000.0, 'f', 1));
        f->Command1_Click();
        QTimer::singleShot(periodMs * (count + 3) + 4000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(shown);
        Bench_EndRound(f);
        waitMs(300);
    }
    std::fflush(stdout);
    Forms_UnloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

struct Way {
    const char* name;
    bool native, aimed;
};

struct Result {
    int numbers = 0, nearest = 0, ties = 0, unseen = 0;
    std::map<qint64, int> frames;  // how many numbers stayed on screen that many frames
    std::vector<double> off;       // shown from deadline, ms
    QString platform;
};

Result play(const Weston& weston, const Way& way, int periodMs, int count, int rounds)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), weston.RuntimeDir());
    if (way.native) {
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), weston.Socket());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    } else {
        env.insert(QStringLiteral("DISPLAY"), weston.XDisplay());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), way.aimed ? QStringLiteral("1") : QStringLiteral("0"), QString::number(periodMs),
             QString::number(count), QString::number(rounds)});
    p.waitForFinished(600000);
    waitMs(300);
    const Weston::Timeline timeline = weston.Read();
    Result r;
    std::vector<qint64> shown;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() == 3 && w[0] == "platform") {
            r.platform = QString::fromLatin1(w[1] + ' ' + w[2]);
            continue;
        }
        if (w.size() != 3 || w[0] != "number")
            continue;
        ++r.numbers;
        const qint64 deadline = w[1].toLongLong();
        const qint64 at = Weston_ShownAt(timeline, QStringLiteral("Kelvora-練習-"), w[2].toLongLong());
        if (at < 0) {
            ++r.unseen;
            shown.push_back(-1);
            continue;
        }
        const NearestFrame n = Weston_Nearest(timeline, deadline);
        if (at == n.frame)
            ++r.nearest;
        else if (n.tieMarginNs < 2'000'000)
            ++r.ties;
        r.off.push_back(double(at - deadline) / 1e6);
        shown.push_back(at);
    }
    // Within each round: how long each number stayed, up to the next.
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (i % std::size_t(count) != 0 && shown[i - 1] > 0 && shown[i] > 0)
            ++r.frames[Weston_FramesBetween(timeline, shown[i - 1], shown[i])];
    return r;
}

void print(const Way& way, int periodMs, const Result& r)
{
    std::printf("%s, %d ms (%s): %d numbers, %d on the frame nearest their deadline, %d on a tie's other frame",
                way.name, periodMs, qPrintable(r.platform), r.numbers, r.nearest, r.ties);
    if (r.unseen)
        std::printf(", %d never seen", r.unseen);
    std::printf("\n   on screen, frames:");
    for (const auto& [frames, n] : r.frames)
        std::printf(" %lld x%d", qlonglong(frames), n);
    if (!r.off.empty()) {
        std::vector<double> off = r.off;
        std::sort(off.begin(), off.end());
        std::printf("\n   shown from the deadline: least %.2f ms, median %.2f ms, most %.2f ms", off.front(),
                    off[off.size() / 2], off.back());
    }
    std::printf("\n");
    if (way.aimed) {
        const bool every = r.numbers > 0 && r.unseen == 0 && r.nearest + r.ties == r.numbers;
        qint64 least = INT64_MAX, most = 0;
        for (const auto& [frames, n] : r.frames) {
            least = std::min(least, frames);
            most = std::max(most, frames);
        }
        const bool even = !r.frames.empty() && most - least <= 1;
        std::printf("   every number on its nearest frame or a tie's: %s; times on screen at most a frame apart: %s\n",
                    every ? "ok" : "MISSED", even ? "ok" : "MISSED");
        allWithin = allWithin && every && even;
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 5 && QByteArray(argv[1]) == "--child") {
        // As the program starts: the platform chosen first.
        if (const char* platform = App_ChoosePlatform())
            qputenv("QT_QPA_PLATFORM", platform);
        QApplication app(argc, argv);
        return child(QByteArray(argv[2]) == "1", QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt(),
                     QByteArray(argv[5]).toInt());
    }
    QCoreApplication app(argc, argv);
    if (!Weston::Installed()) {
        std::printf("weston is not installed (Debian's weston and xwayland): the numbers on a compositor's frames are not measured\n");
        return 0;
    }
    Weston weston;
    if (!weston.Start(true)) {
        std::printf("weston did not come up: the numbers on a compositor's frames are not measured\n");
        return 1;
    }
    const Way ways[] = {
        {"natively, aimed at frames", true, true},
        {"natively, on the deadlines", true, false},
        {"through XWayland, on the deadlines", false, false},
    };
    const std::pair<int, int> periods[] = {{100, 15}, {1000, 5}};
    const int rounds = qEnvironmentVariableIsSet("KELVORA_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("KELVORA_BENCH_ROUNDS") : 6;
    std::printf("weston %s, headless, repaint-window 16, kept repainting by weston-simple-shm; %d rounds per way\n",
                qPrintable(weston.Socket()), rounds);
    for (const auto& [periodMs, count] : periods)
        for (const Way& way : ways)
            print(way, periodMs, play(weston, way, periodMs, count, rounds));
    return allWithin ? 0 : 1;
}
