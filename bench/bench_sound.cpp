// The cues as a player hears them, on a sound server of the benchmark's own
// (PulseAudio with a null sink, started and stopped here) whose monitor is
// recorded the whole time:
//   - how long SE_Play itself takes (it must not delay the number's tick);
//   - for every number of a round, when its tick's first sample reached the
//     sink against when the number was handed to the window system, at 100
//     and 1000 ms, on the label and on the full-screen display, first
//     numbers included (targets: median within ±3 ms, p99 within ±8 ms);
//   - no tick lost or cut short in the rounds at 100 ms;
//   - the first round of freshly started processes at 100 ms: 15 of 15
//     ticks heard;
//   - the right and wrong cues whole while the main thread is stalled for
//     50 ms right after them;
//   - the program idle on the training screen after a round with sound,
//     once its stream has closed: wake-ups and CPU time over 10 s, against
//     a bare Qt window.
// A configuration of rounds that missed while the machine's host took more
// than Bench_StealDisturbedMs of processor time from it is measured again,
// at most Bench_MeasureAttempts times in all, as the timing benchmarks do;
// each says how much the host took. Prints each figure against its target
// and exits 1 when one is missed. Without pulseaudio and parec it says so
// and measures only the call.
#include "measure.h"
#include "kit.h"
#include "app/program.h"
#include "core/desktop.h"
#include "core/module1.h"
#include "display/flashtimer.h"
#include "display/form7.h"
#include "display/sound.h"
#include "game/form1.h"
#include "support/soundserver.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Rate = 44100;
bool allWithin = true;

void report(const char* what, double value, const char* unit, double low, double high)
{
    const bool ok = std::isfinite(value) && value >= low && value <= high;
    allWithin = allWithin && ok;
    if (low == 0)
        std::printf("%-58s %9.3f %-5s (target <= %g) %s\n", what, value, unit, high, ok ? "ok" : "MISSED");
    else
        std::printf("%-58s %9.3f %-5s (target %g to %g) %s\n", what, value, unit, low, high, ok ? "ok" : "MISSED");
    std::fflush(stdout);
}

// Lets the event loop run for `ms`, asleep between its events.
void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

qint64 now()
{
    return FlashTimer::Now();
}

// A cue file as the stream plays it: from its first loud sample to its
// last, and its longest run of exact zeros in between (a cue may rest
// between its notes).
struct CueShape {
    qint64 span = -1, zeros = 0;
};
CueShape cueShape(const QString& name)
{
    CueShape shape;
    QFile f(QStringLiteral(KELVORA_APP_DIR "/SE/") + name + QStringLiteral(".wav"));
    if (!f.open(QIODevice::ReadOnly))
        return shape;
    const QByteArray b = f.readAll();
    const qsizetype data = b.indexOf("data");
    const auto* s = reinterpret_cast<const qint16*>(b.constData() + data + 8);
    const qsizetype n = (b.size() - data - 8) / 2;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < n; ++i)
        if (std::abs(s[i]) > 1000) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return shape;
    shape.span = last - first;
    qint64 run = 0;
    for (qsizetype i = first; i <= last; ++i) {
        run = s[i] == 0 ? run + 1 : 0;
        shape.zeros = std::max(shape.zeros, run);
    }
    return shape;
}

// The program's set-up in `dir`, with the cues of this build beside it.
void prepareWithCues(const QTemporaryDir& dir)
{
    Bench_Prepare(dir);
    QDir().mkpath(dir.filePath(QStringLiteral("SE")));
    for (const QString& name : SE_Names())
        QFile::copy(QStringLiteral(KELVORA_APP_DIR "/SE/") + name + QStringLiteral(".wav"), SE_Path(name));
}

// ---- rounds

struct RoundTimes {
    std::vector<qint64> onsets;  // when each number was handed to the window system
};

// One round of 15 one-digit numbers on the training screen; the numbers'
// onsets.
RoundTimes playRound(Form1* f, int periodMs)
{
    RoundTimes r;
    QEventLoop loop;
    const auto conn = QObject::connect(f->Handover, &Presenter::Presented, [&] {
        if (f->Round.Tick > f->Round.Count || !f->Timer1->isActive())
            return;
        r.onsets.push_back(now());
        if (r.onsets.size() == 15) {
            f->Timer1->stop();
            loop.quit();
        }
    });
    f->Combo1->setCurrentText(QStringLiteral("1"));
    f->Combo2->setCurrentText(QStringLiteral("15"));
    f->Combo3->setCurrentText(QString::number(periodMs / 1000.0, 'f', 1));
    f->Command1_Click();
    QTimer::singleShot(periodMs * 20 + 4000, &loop, &QEventLoop::quit);  // never hang
    loop.exec();
    QObject::disconnect(conn);
    Screen_Unload<Form7>();
    f->syokika();
    f->Control_UnLock();
    return r;
}

struct Heard {
    std::vector<double> offsets;  // ms, sound minus number
    int numbers = 0, lost = 0, cut = 0;
    QStringList missing;  // which number of its round, from 1
    QStringList shortened;  // which number, how long it sounded and its longest digital silence
};

// Matches each number with the sound that starts nearest to it, within
// half an interval.
void match(const MonitorRecording& rec, const std::vector<qint64>& onsets, int periodMs, qint64 clockSpan, Heard& h)
{
    if (onsets.empty())
        return;
    const qint64 half = qint64(periodMs) * 500'000;
    const std::vector<MonitorRecording::Sound> sounds = rec.Sounds(onsets.front() - half, onsets.back() + half + 100'000'000);
    for (std::size_t k = 0; k < onsets.size(); ++k) {
        const qint64 onset = onsets[k];
        ++h.numbers;
        const MonitorRecording::Sound* best = nullptr;
        for (const MonitorRecording::Sound& s : sounds)
            if (std::llabs(rec.TimeOf(s.first) - onset) < half &&
                (!best || std::llabs(rec.TimeOf(s.first) - onset) < std::llabs(rec.TimeOf(best->first) - onset)))
                best = &s;
        if (!best) {
            ++h.lost;
            h.missing << QString::number(k + 1);
            continue;
        }
        h.offsets.push_back(double(rec.TimeOf(best->first) - onset) / 1e6);
        // Cut: shorter than the cue by more than 2 ms, or with a gap in it.
        if (best->last - best->first < clockSpan - Rate / 500 || rec.LongestZeros(*best) > Rate / 1000) {
            ++h.cut;
            h.shortened << QStringLiteral("number %1: %2 ms with %3 ms of silence")
                               .arg(k + 1)
                               .arg(double(best->last - best->first) * 1000.0 / Rate, 0, 'f', 1)
                               .arg(double(rec.LongestZeros(*best)) * 1000.0 / Rate, 0, 'f', 1);
        }
    }
}

// The ticks' targets: the median offset within this of its number, either
// way, and the p99 of the offsets' size within the other.
constexpr double OffsetMedianMs = 3;
constexpr double OffsetSizeP99Ms = 8;

double sizeP99(const std::vector<double>& offsets)
{
    std::vector<double> magnitude;
    for (double o : offsets)
        magnitude.push_back(std::fabs(o));
    return Bench_Quantile(magnitude, 0.99);
}

// Whether the offsets meet their targets and, where counted, no tick was
// lost or cut.
bool offsetsWithin(const Heard& h, bool counted)
{
    if (h.offsets.empty())
        return false;
    const double median = Bench_Quantile(h.offsets, 0.5);
    return std::fabs(median) <= OffsetMedianMs && sizeP99(h.offsets) <= OffsetSizeP99Ms
        && (!counted || h.lost + h.cut == 0);
}

void printOffsets(const char* what, const Heard& h, bool counted)
{
    std::printf("%s: %d numbers, %d heard, %d lost%s%s, %d cut\n", what, h.numbers, int(h.offsets.size()), h.lost,
                h.missing.isEmpty() ? "" : " (numbers ", h.missing.isEmpty() ? "" : qPrintable(h.missing.join(u',') + u')'), h.cut);
    for (const QString& cut : h.shortened)
        std::printf("   cut: %s\n", qPrintable(cut));
    if (h.offsets.empty())
        return;
    char line[160];
    std::snprintf(line, sizeof line, "   tick after number, median");
    report(line, Bench_Quantile(h.offsets, 0.5), "ms", -OffsetMedianMs, OffsetMedianMs);
    std::snprintf(line, sizeof line, "   tick after number, p99 of its size");
    report(line, sizeP99(h.offsets), "ms", 0, OffsetSizeP99Ms);
    std::printf("   %-55s %9.3f ms, %.3f ms\n", "tick after number, least and most", *std::min_element(h.offsets.begin(), h.offsets.end()),
                *std::max_element(h.offsets.begin(), h.offsets.end()));
    if (counted) {
        report("   ticks lost or cut", double(h.lost + h.cut), "", 0, 0);
    }
}

// ---- children

// A fresh process: opens the training screen and at once plays a round at
// 100 ms; prints the onsets.
int childFirstRound()
{
    QTemporaryDir dir;
    prepareWithCues(dir);
    QuietDesktop desktop(Desktop::Reply::Yes);
    Desktop_Install(&desktop);
    Form1* f = Screen_Get<Form1>();
    f->show();
    const RoundTimes r = playRound(f, 100);
    for (qint64 t : r.onsets)
        std::printf("%lld\n", qlonglong(t));
    std::fflush(stdout);
    Forms_UnloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

struct Use {
    double cpuMs = 0;
    long switches = 0;
};

// The CPU time and the context switches (each a wake-up or a preemption) of
// every thread of this process.
Use processUse()
{
    Use u;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray s = stat.readAll();
            const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
            if (f.size() > 12)
                u.cpuMs += double(f[11].toLongLong() + f[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
        }
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.contains("ctxt_switches:"))
                    u.switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return u;
}

// Idle on the training screen after a round with sound, once the stream
// has closed (or, with --bare, a bare window): prints "<cpu ms> <switches>"
// over 10 s.
int childIdle(bool bare)
{
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QuietDesktop> desktop;
    if (bare) {
        window = std::make_unique<QWidget>();
        window->resize(312, 215);
        window->show();
        waitMs(1000);
    } else {
        prepareWithCues(dir);
        desktop = std::make_unique<QuietDesktop>(Desktop::Reply::Yes);
        Desktop_Install(desktop.get());
        Form1* f = Screen_Get<Form1>();
        f->show();
        playRound(f, 100);
        f->SE_Play(QStringLiteral("hit"));
        // The stream closes after a few seconds without a cue.
        waitMs(6500);
    }
    const Use before = processUse();
    waitMs(10000);
    const Use after = processUse();
    std::printf("%.1f %ld\n", after.cpuMs - before.cpuMs, after.switches - before.switches);
    std::fflush(stdout);
    return 0;
}

QByteArray runChild(const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(timeoutMs);
    return p.readAllStandardOutput();
}

} // namespace

int main(int argc, char** argv)
{
    // The children's parts: a fresh process's first round, and idling.
    if (argc > 1 && QByteArray(argv[1]) == "--first-round") {
        QApplication app(argc, argv);
        return childFirstRound();
    }
    if (argc > 1 && QByteArray(argv[1]).startsWith("--idle")) {
        QApplication app(argc, argv);
        return childIdle(QByteArray(argv[1]) == "--idle-bare");
    }

    SoundServer server;
    const bool serving = server.Start();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    prepareWithCues(dir);
    QuietDesktop desktop(Desktop::Reply::Yes);
    Desktop_Install(&desktop);

    Form1* training = Screen_Get<Form1>();
    training->show();
    training->MMControl1->Ready();

    // The call itself, as each number tick makes it.
    std::vector<double> calls;
    for (int i = 0; i < 400; ++i) {
        QElapsedTimer t;
        t.start();
        training->SE_Play(QStringLiteral("clock"));
        calls.push_back(double(t.nsecsElapsed()) / 1e6);
        waitMs(5);
    }
    report("SE_Play(\"clock\") call, median", Bench_Quantile(calls, 0.5), "ms", 0, 0.2);
    report("SE_Play(\"clock\") call, p99", Bench_Quantile(calls, 0.99), "ms", 0, 1.0);

    MonitorRecording rec;
    if (!serving || !rec.Start()) {
        std::printf("no sound server of its own could be started (pulseaudio and parec are needed): the rest is skipped\n");
        Forms_UnloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return allWithin ? 0 : 1;
    }
    const qint64 clockSpan = cueShape(QStringLiteral("clock")).span;
    waitMs(500);

    // Every number's tick against the number.
    struct Config {
        const char* name;
        bool display;
        int periodMs;
        int rounds;
    };
    const Config configs[] = {{"label, 100 ms", false, 100, 10}, {"full-screen display, 100 ms", true, 100, 10},
                              {"label, 1000 ms", false, 1000, 3}, {"full-screen display, 1000 ms", true, 1000, 3}};
    // A configuration that missed while the host took processor time from
    // the machine is measured again, as the timing benchmarks do.
    struct Decided {
        const Config* config;
        std::vector<RoundTimes> rounds;
        double stolenMs;
        int attempt;
    };
    std::vector<Decided> decided;
    for (const Config& c : configs) {
        Module1::Settings.MaxDisplay = c.display ? FlagTrue : FlagFalse;
        Module1::Settings.MaxFontSize = 300;
        for (int attempt = 1;; ++attempt) {
            const double steal0 = Bench_StealMs();
            std::vector<RoundTimes> rounds;
            for (int r = 0; r < c.rounds; ++r) {
                rounds.push_back(playRound(training, c.periodMs));
                waitMs(200);
            }
            // The last tick's samples reach the recording. Matched here only
            // to decide; the figures are matched at the end, when the line
            // of the recording has the seconds on both sides of every tick.
            waitMs(300);
            const double stolen = Bench_StealMs() - steal0;
            Heard h;
            for (const RoundTimes& r : rounds)
                match(rec, r.onsets, c.periodMs, clockSpan, h);
            if (offsetsWithin(h, c.periodMs == 100) || stolen <= Bench_StealDisturbedMs || attempt == Bench_MeasureAttempts) {
                decided.push_back({&c, rounds, stolen, attempt});
                break;
            }
            std::printf("%s, attempt %d: %d lost, %d cut, while the host took %.0f ms of processor time; measured again\n",
                        c.name, attempt, h.lost, h.cut, stolen);
        }
    }
    Module1::Settings.MaxDisplay = FlagFalse;

    // The right and wrong cues, the main thread stalled for 50 ms right after.
    std::vector<std::pair<QString, qint64>> stalled;
    for (const char* name : {"hit", "miss", "hit", "miss"}) {
        const qint64 asked = now();
        training->SE_Play(QString::fromLatin1(name));
        QThread::msleep(50);
        stalled.push_back({QString::fromLatin1(name), asked});
        waitMs(2500);
    }

    // Fresh processes, each playing its first round at once.
    std::vector<std::vector<qint64>> firsts;
    for (int i = 0; i < 3; ++i) {
        std::vector<qint64> onsets;
        for (const QByteArray& line : runChild({QStringLiteral("--first-round")}, 20000).split('\n'))
            if (!line.trimmed().isEmpty())
                onsets.push_back(line.trimmed().toLongLong());
        firsts.push_back(onsets);
        waitMs(300);
    }
    waitMs(300);

    const double steadiness = rec.Steadiness();
    std::printf("the recording: each sample of the sink against the clock, by the least delay of the reads of the\n"
                "   two seconds around it; that line moves a median %.3f ms from one second to the next, and a read\n"
                "   arrives a median %.3f ms after it. A sound is timed by its first sample louder than 1000, so the\n"
                "   clock cue, which rises from its first sample, is timed to within one sample of the line.\n",
                steadiness, rec.ReadDelay());
    report("the recording's line, moved from one second to the next", steadiness, "ms", 0, 1);

    for (const Decided& d : decided) {
        Heard h;
        for (const RoundTimes& r : d.rounds)
            match(rec, r.onsets, d.config->periodMs, clockSpan, h);
        printOffsets(d.config->name, h, d.config->periodMs == 100);
        std::printf("   the host took %.0f ms of processor time from this machine in these rounds%s\n", d.stolenMs,
                    d.attempt > 1 ? qPrintable(QStringLiteral(" (attempt %1)").arg(d.attempt)) : "");
    }

    // A fresh process's first round.
    for (std::size_t i = 0; i < firsts.size(); ++i) {
        Heard h;
        match(rec, firsts[i], 100, clockSpan, h);
        char what[96];
        std::snprintf(what, sizeof what, "first round of fresh process %zu at 100 ms, ticks heard", i + 1);
        report(what, double(h.offsets.size()), "of 15", 15, 15);
        if (!h.offsets.empty())
            std::printf("   its ticks after their numbers: median %.3f ms, most %.3f ms\n", Bench_Quantile(h.offsets, 0.5),
                        *std::max_element(h.offsets.begin(), h.offsets.end()));
    }

    // The cues under a stalled main thread: whole, with no gap. A cue may
    // rest between its notes, so all that sounds within its length counts.
    for (const auto& [name, asked] : stalled) {
        const CueShape shape = cueShape(name);
        const qint64 window = shape.span * 1'000'000'000 / Rate + 200'000'000;
        const std::vector<MonitorRecording::Sound> parts = rec.Sounds(asked, asked + window);
        std::optional<MonitorRecording::Sound> whole;
        for (const MonitorRecording::Sound& p : parts)
            if (rec.TimeOf(p.first) >= asked - 5'000'000 && rec.TimeOf(p.first) < asked + window) {
                if (!whole)
                    whole = p;
                whole->last = p.last;
            }
        char what[96];
        std::snprintf(what, sizeof what, "\"%s\" with the main thread stalled 50 ms, its length", qPrintable(name));
        report(what, whole ? double(whole->last - whole->first) * 1000.0 / Rate : NAN, "ms",
               double(shape.span - Rate / 500) * 1000.0 / Rate, double(shape.span + Rate / 500) * 1000.0 / Rate);
        if (whole) {
            std::snprintf(what, sizeof what, "   its longest digital silence beyond the file's own");
            report(what, double(std::max<qint64>(0, rec.LongestZeros(*whole) - shape.zeros)) * 1000.0 / Rate, "ms", 0, 1);
        }
    }

    Forms_UnloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Idle, the program against a bare window.
    const QList<QByteArray> idle = runChild({QStringLiteral("--idle")}, 40000).trimmed().split(' ');
    const QList<QByteArray> bare = runChild({QStringLiteral("--idle-bare")}, 20000).trimmed().split(' ');
    if (idle.size() == 2 && bare.size() == 2) {
        std::printf("idle 10 s on the training screen after a round with sound: %.1f ms of CPU, %ld context switches;"
                    " a bare window: %.1f ms, %ld\n",
                    idle[0].toDouble(), idle[1].toLong(), bare[0].toDouble(), bare[1].toLong());
        report("idle: wake-ups per second beyond a bare window's", (idle[1].toDouble() - bare[1].toDouble()) / 10, "/s", 0, 1);
        report("idle: CPU time beyond a bare window's, share of 10 s", (idle[0].toDouble() - bare[0].toDouble()) / 100.0, "%", 0, 1);
    } else {
        report("idle: measured", NAN, "", 0, 0);
    }
    return allWithin ? 0 : 1;
}
