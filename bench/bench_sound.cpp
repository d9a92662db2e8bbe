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
//     ticks heard, the first number one interval after START, and START
//     itself short;
//   - the same in fresh processes on a server of their own that nobody
//     records, which holds a new stream back: how many ticks went to a
//     stream not yet playing, and the first number still on time;
//   - the right and wrong cues whole while the main thread is stalled for
//     50 ms right after them;
//   - the answer's cue after the player waited in the answer box, from at
//     once to a minute (the stream paused meanwhile): heard, and how soon
//     after Enter; and how long resuming the paused stream took;
//   - the sound switched on in a fresh process: how long the switch takes;
//   - the program idle on the training screen after a round with sound,
//     once its stream has paused: wake-ups and CPU time over 10 s, against
//     a bare Qt window.
// A configuration of rounds that missed while the machine's host took more
// than Bench_StealDisturbedMs of processor time from it is measured again,
// at most Bench_MeasureAttempts times in all, as the timing benchmarks do;
// each says how much the host took. Prints each figure against its target
// and exits 1 when one is missed. Without pulseaudio and parec it says so
// and measures only the call.
#include "measure.h"
#include "kit.h"
#include "app/form2.h"
#include "app/program.h"
#include "core/clock.h"
#include "core/desktop.h"
#include "core/menu.h"
#include "core/module1.h"
#include "core/sound.h"
#include "display/flashtimer.h"
#include "display/presenter.h"
#include "game/form1.h"
#include "game/form5.h"
#include "support/soundserver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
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
    if (low == 0 || low == -INFINITY)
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
// onsets. `pressed` runs right after START has returned.
RoundTimes playRound(Form1* f, int periodMs, const std::function<void()>& pressed = {})
{
    RoundTimes r;
    QEventLoop loop;
    const auto conn = QObject::connect(f->Numbers, &Presenter::Presented, [&] {
        if (f->Round.Tick > f->Round.Count || !f->Timer1->isActive())
            return;
        r.onsets.push_back(Clock_Now());
        if (r.onsets.size() == 15) {
            f->Timer1->stop();
            loop.quit();
        }
    });
    f->Combo1->setCurrentText(QStringLiteral("1"));
    f->Combo2->setCurrentText(QStringLiteral("15"));
    f->Combo3->setCurrentText(QString::number(periodMs / 1000.0, 'f', 1));
    f->Command1_Click();
    if (pressed)
        pressed();
    QTimer::singleShot(periodMs * 20 + 4000, &loop, &QEventLoop::quit);  // never hang
    loop.exec();
    QObject::disconnect(conn);
    Bench_EndRound(f);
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

// Whether the offsets meet their targets and, where counted, no tick was
// lost or cut.
bool offsetsWithin(const Heard& h, bool counted)
{
    if (h.offsets.empty())
        return false;
    const double median = Bench_Quantile(h.offsets, 0.5);
    return std::fabs(median) <= OffsetMedianMs && Bench_AbsQuantile(h.offsets, 0.99) <= OffsetSizeP99Ms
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
    report(line, Bench_AbsQuantile(h.offsets, 0.99), "ms", 0, OffsetSizeP99Ms);
    std::printf("   %-55s %9.3f ms, %.3f ms\n", "tick after number, least and most", *std::min_element(h.offsets.begin(), h.offsets.end()),
                *std::max_element(h.offsets.begin(), h.offsets.end()));
    if (counted) {
        report("   ticks lost or cut", double(h.lost + h.cut), "", 0, 0);
    }
}

// The stream's report now; all false when there is none.
SoundStreamReport streamNow()
{
    SoundStreamReport r;
    Sound_Output(&r);
    return r;
}

// Lets the event loop run until the playing screen's stream plays in real
// time, at most `ms`; whether it does.
bool waitReady(int ms)
{
    QElapsedTimer t;
    t.start();
    while (!(streamNow().open && streamNow().ready)) {
        if (t.elapsed() > ms)
            return false;
        waitMs(10);
    }
    return true;
}

// ---- children

// When main began, on the monotonic clock.
qint64 processMain = -1;

// A fresh program, started as a player starts it: the selection screen
// (whose first load gets the sound output ready), Training Mode, the
// choosers set, and START `pauseMs` after that, for a round of 15 numbers
// at 100 ms; or, with `firstSound`, a cue asked for at once as soon as the
// training screen is there, to time the first sample a fresh stream can
// sound. The server is the benchmark's recorded one, or one of its own
// that nobody records (`own`), or the recorded one held back (its sink
// suspended, as a sink that has to wake first) from the program's start
// for `holdMs`. Prints "key value" lines: the times of the output's way to
// playing (ns), START's own time (ms), the ticks asked before the stream
// played in real time, those dropped, and the onsets.
int childFresh(const QString& server, int pauseMs, int holdMs, bool firstSound)
{
    std::unique_ptr<SoundServer> own;
    if (server == QLatin1String("own")) {
        own = std::make_unique<SoundServer>();
        if (!own->Start())
            return 1;
    }
    if (holdMs > 0) {
        SoundServer::Hold(true);
        QTimer::singleShot(holdMs, Qt::PreciseTimer, [] { SoundServer::Hold(false); });
    }
    QTemporaryDir dir;
    Bench_Prepare(dir);
    Bench_Folder(dir.path());
    QuietDesktop desktop(Desktop::Reply::Yes);
    Desktop_Install(&desktop);
    Form2* selection = Screen_Get<Form2>();
    selection->show();
    // The player finds the button and sets the choosers: from the program's
    // start to a START pressed at once took 530-570 ms, played from outside
    // with xdotool under Xvfb.
    waitMs(400);
    selection->Command1_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Form1* f = Screen_Find<Form1>();
    f->activateWindow();
    const qint64 screenSet = Clock_Now();
    auto print = [](const char* key, qint64 v) { std::printf("%s %lld\n", key, qlonglong(v)); };
    print("main", processMain);
    print("screen", screenSet);
    if (firstSound) {
        const qint64 asked = Clock_Now();
        f->SE_Play(QStringLiteral("clock"));
        waitMs(3000);
        print("asked", asked);
    } else {
        if (pauseMs > 0)
            waitMs(pauseMs);
        int early = 0;
        const auto lead = QObject::connect(f->Timer1, &FlashTimer::timeout, f, [&] {
            const SoundStreamReport r = streamNow();
            early += f->Round.Tick <= f->Round.Count && !(r.open && r.ready && !r.paused);
        });
        const qint64 pressed = Clock_Now();
        QElapsedTimer press;
        press.start();
        double startMs = NAN;
        const RoundTimes r = playRound(f, 100, [&] { startMs = double(press.nsecsElapsed()) / 1e6; });
        QObject::disconnect(lead);
        waitMs(300);
        std::printf("start-ms %.3f\n", startMs);
        print("pressed", pressed);
        print("early", early);
        for (qint64 t : r.onsets)
            print("onset", t);
    }
    const SoundLibraryTimes lib = Sound_LibraryTimes();
    const SoundStreamReport out = streamNow();
    print("library-asked", lib.askedAt);
    print("library-loaded", lib.loadedAt);
    print("opening", out.openingAt);
    print("listed", out.listedAt);
    print("connected", out.connectedAt);
    print("ready", out.readyAt);
    print("dropped", out.dropped);
    print("worst-tick", out.worstTickNs);
    std::fflush(stdout);
    Forms_UnloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

// A fresh process on the training screen with sound off: switches it on
// from the menu, as during a round. Prints how long the switch took (ms) and
// whether the library then came.
int childSwitch()
{
    QTemporaryDir dir;
    prepareWithCues(dir);
    Bench_Folder(dir.path());
    QFile config(dir.filePath(QStringLiteral("Kelvora.config")));
    if (!config.open(QIODevice::WriteOnly) || config.write("16711680\r\n255\r\n0\r\n#FALSE#\r\n#TRUE#\r\n0\r\n") != 38)
        return 1;
    config.close();
    Module1::Settings.SoundOff = FlagTrue;
    QuietDesktop desktop(Desktop::Reply::Yes);
    Desktop_Install(&desktop);
    Form1* f = Screen_Get<Form1>();
    f->show();
    waitMs(300);
    QElapsedTimer t;
    t.start();
    f->Menus.IDMSound->trigger();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    for (int i = 0; i < 300 && !Sound_Loaded(); ++i)
        waitMs(10);
    std::printf("%.3f %d\n", ms, int(Sound_Loaded()));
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
// has paused (or, with --bare, a bare window): prints "<cpu ms> <switches>"
// over 10 s. On a server of its own that, as a desktop's does, suspends a
// sink no stream plays on: a paused stream's client is woken for its timing
// while its sink runs (the recorded one of the benchmark never rests).
int childIdle(const QByteArray& where)
{
    SoundServer own;
    if (where != "bare" && !own.Start(true))
        return 1;
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QuietDesktop> desktop;
    if (where == "bare") {
        window = std::make_unique<QWidget>();
        window->resize(312, 215);
        window->show();
        waitMs(1000);
    } else if (where == "selection") {
        // The program started with sound on: its output got ready, then
        // paused, while the selection screen waits for the player.
        Bench_Prepare(dir);
        Bench_Folder(dir.path());
        desktop = std::make_unique<QuietDesktop>(Desktop::Reply::Yes);
        Desktop_Install(desktop.get());
        Screen_Get<Form2>()->show();
        // A server nobody records holds a new stream back a second or two.
        for (int i = 0; i < 50 && !streamNow().paused; ++i)
            waitMs(100);
        if (!streamNow().paused)
            return 1;
        waitMs(6000);
    } else {
        prepareWithCues(dir);
        desktop = std::make_unique<QuietDesktop>(Desktop::Reply::Yes);
        Desktop_Install(desktop.get());
        Form1* f = Screen_Get<Form1>();
        f->show();
        waitReady(3000);
        playRound(f, 100);
        f->SE_Play(QStringLiteral("hit"));
        // The stream pauses a few seconds after the last cue, and its sink
        // is suspended a few seconds after that.
        waitMs(6500);
        if (!streamNow().paused)
            return 1;
        waitMs(6000);
    }
    const Use before = processUse();
    waitMs(10000);
    const Use after = processUse();
    std::printf("%.1f %ld\n", after.cpuMs - before.cpuMs, after.switches - before.switches);
    std::fflush(stdout);
    return 0;
}

QByteArray runChild(const QStringList& args, int timeoutMs, qint64* startedAt = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (startedAt)
        *startedAt = Clock_Now();
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(timeoutMs);
    return p.readAllStandardOutput();
}

// ---- the parts of the benchmark

// The call itself, as each number tick makes it.
void measureCall(Form1* training)
{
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
}

// Every number's tick against the number, in each configuration.
struct TickConfig {
    const char* name;
    bool display;
    int periodMs;
    int rounds;
};
const TickConfig TickConfigs[] = {{"label, 100 ms", false, 100, 10}, {"full-screen display, 100 ms", true, 100, 10},
                                  {"label, 1000 ms", false, 1000, 3}, {"full-screen display, 1000 ms", true, 1000, 3}};

struct TickRounds {
    const TickConfig* config;
    std::vector<RoundTimes> rounds;
    double stolenMs;
    int attempt;
};

std::vector<TickRounds> measureTicks(Form1* training, const MonitorRecording& rec, qint64 clockSpan)
{
    std::vector<TickRounds> decided;
    for (const TickConfig& c : TickConfigs) {
        Module1::Settings.MaxDisplay = c.display ? FlagTrue : FlagFalse;
        Module1::Settings.MaxFontSize = 300;
        // Matched here only to decide; the figures are matched at the end,
        // when the line of the recording has the seconds on both sides of
        // every tick.
        const auto heard = [&](const std::vector<RoundTimes>& rounds) {
            Heard h;
            for (const RoundTimes& r : rounds)
                match(rec, r.onsets, c.periodMs, clockSpan, h);
            return h;
        };
        const auto a = Bench_MeasureUntilDecided(
            [&] {
                std::vector<RoundTimes> rounds;
                for (int r = 0; r < c.rounds; ++r) {
                    rounds.push_back(playRound(training, c.periodMs));
                    waitMs(200);
                }
                // The last tick's samples reach the recording.
                waitMs(300);
                return rounds;
            },
            [&](const std::vector<RoundTimes>& rounds) { return offsetsWithin(heard(rounds), c.periodMs == 100); },
            [&](const Bench_Attempt<std::vector<RoundTimes>>& attempt) {
                if (attempt.stolenMs <= Bench_StealDisturbedMs)
                    return std::string();
                const Heard h = heard(attempt.measured);
                return QString::asprintf("%s: %d lost, %d cut, while the host took %.0f ms of processor time", c.name,
                                         h.lost, h.cut, attempt.stolenMs)
                    .toStdString();
            },
            [](const Bench_Attempt<std::vector<RoundTimes>>&, bool) {});
        decided.push_back({&c, a.measured, a.stolenMs, a.number});
    }
    Module1::Settings.MaxDisplay = FlagFalse;
    return decided;
}

void printTicks(const std::vector<TickRounds>& decided, const MonitorRecording& rec, qint64 clockSpan)
{
    for (const TickRounds& d : decided) {
        Heard h;
        for (const RoundTimes& r : d.rounds)
            match(rec, r.onsets, d.config->periodMs, clockSpan, h);
        printOffsets(d.config->name, h, d.config->periodMs == 100);
        std::printf("   the host took %.0f ms of processor time from this machine in these rounds%s\n", d.stolenMs,
                    d.attempt > 1 ? qPrintable(QStringLiteral(" (attempt %1)").arg(d.attempt)) : "");
    }
}

// A cue asked for at a moment, and which.
struct Asked {
    QString name;
    qint64 at;
    QString what;  // how it came to be asked, for the report
};

// The first sound from `asked` on, merged over the cue's length (a cue may
// rest between its notes): its first sample's time and its length in ms.
std::optional<std::pair<qint64, double>> heardFrom(const MonitorRecording& rec, const QString& name, qint64 asked,
                                                   MonitorRecording::Sound* whole = nullptr)
{
    const CueShape shape = cueShape(name);
    const qint64 window = shape.span * 1'000'000'000 / Rate + 500'000'000;
    std::optional<MonitorRecording::Sound> found;
    for (const MonitorRecording::Sound& p : rec.Sounds(asked, asked + window))
        if (rec.TimeOf(p.first) >= asked - 5'000'000 && rec.TimeOf(p.first) < asked + window) {
            if (!found)
                found = p;
            else if (rec.TimeOf(p.first) - rec.TimeOf(found->first) < shape.span * 1'000'000'000 / Rate + 5'000'000)
                found->last = p.last;
        }
    if (!found)
        return std::nullopt;
    if (whole)
        *whole = *found;
    return std::make_pair(rec.TimeOf(found->first), double(found->last - found->first) * 1000.0 / Rate);
}

// The right and wrong cues, the main thread stalled for 50 ms right after.
std::vector<Asked> measureStalled(Form1* training)
{
    std::vector<Asked> stalled;
    for (const char* name : {"hit", "miss", "hit", "miss"}) {
        const qint64 asked = Clock_Now();
        training->SE_Play(QString::fromLatin1(name));
        QThread::msleep(50);
        stalled.push_back({QString::fromLatin1(name), asked, {}});
        waitMs(2500);
    }
    return stalled;
}

void printStalled(const std::vector<Asked>& stalled, const MonitorRecording& rec)
{
    // Whole, with no gap beyond the file's own rests.
    for (const Asked& a : stalled) {
        const CueShape shape = cueShape(a.name);
        MonitorRecording::Sound whole{};
        const auto heard = heardFrom(rec, a.name, a.at, &whole);
        char what[96];
        std::snprintf(what, sizeof what, "\"%s\" with the main thread stalled 50 ms, its length", qPrintable(a.name));
        report(what, heard ? heard->second : NAN, "ms", double(shape.span - Rate / 500) * 1000.0 / Rate,
               double(shape.span + Rate / 500) * 1000.0 / Rate);
        if (heard) {
            std::snprintf(what, sizeof what, "   its longest digital silence beyond the file's own");
            report(what, double(std::max<qint64>(0, rec.LongestZeros(whole) - shape.zeros)) * 1000.0 / Rate, "ms", 0, 1);
        }
    }
}

// The answer's cue after the player waited in the answer box: a round of
// one number at each interval, answered (right, then wrong, in turn) after
// the wait; the time of Enter.
struct LateAnswer {
    int periodMs, waitMs;
    Asked enter;
    bool paused;  // the stream had paused when Enter was pressed
    SoundStreamReport after;
};

std::vector<LateAnswer> measureLateAnswers(Form1* training)
{
    struct Case {
        int periodMs, waitMs;
    };
    const Case cases[] = {{1000, 500}, {1000, 4000}, {1000, 10000}, {1000, 60000},
                          {100, 500},  {100, 10000}, {2000, 500},   {2000, 10000}};
    std::vector<LateAnswer> answers;
    bool right = true;
    for (const Case& c : cases) {
        LateAnswer a{c.periodMs, c.waitMs, {}, false, {}};
        QTimer poll;
        bool typed = false;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<Form5*>(QApplication::activeModalWidget());
            if (!d || typed)
                return;
            typed = true;
            QTimer::singleShot(c.waitMs, Qt::PreciseTimer, d, [&, d] {
                a.paused = streamNow().paused;
                d->Text1->setText(QString::number(training->Round.Total + (right ? 0 : 1)));
                a.enter = {right ? QStringLiteral("hit") : QStringLiteral("miss"), Clock_Now(), {}};
                d->Text1_KeyPress(Qt::Key_Return, QStringLiteral("\r"));
            });
        });
        poll.start();
        training->Combo1->setCurrentText(QStringLiteral("1"));
        training->Combo2->setCurrentText(QStringLiteral("1"));
        training->Combo3->setCurrentText(QString::number(c.periodMs / 1000.0, 'f', 1));
        training->Command1_Click();
        QElapsedTimer t;
        t.start();
        while (training->Playing == FlagTrue && t.elapsed() < c.waitMs + 3 * c.periodMs + 5000)
            waitMs(20);
        poll.stop();
        waitMs(1000);
        a.after = streamNow();
        answers.push_back(a);
        right = !right;
    }
    return answers;
}

void printLateAnswers(const std::vector<LateAnswer>& answers, const MonitorRecording& rec)
{
    std::printf("the answer's cue after waiting in the answer box (a round of one number), from Enter to its first\n"
                "   sample at the sink:\n");
    std::vector<double> atOnce, late;
    for (const LateAnswer& a : answers) {
        const auto heard = a.enter.at > 0 ? heardFrom(rec, a.enter.name, a.enter.at) : std::nullopt;
        const double after = heard ? double(heard->first - a.enter.at) / 1e6 : NAN;
        char what[120];
        std::snprintf(what, sizeof what, "   \"%s\", round at %d ms, %.1f s in the box (stream %s), heard after Enter",
                      qPrintable(a.enter.name), a.periodMs, a.waitMs / 1000.0, a.paused ? "paused" : "playing");
        report(what, after, "ms", 0, 60);
        (a.paused ? late : atOnce).push_back(after);
    }
    const auto paused = std::count_if(answers.begin(), answers.end(), [](const LateAnswer& a) { return a.paused; });
    std::printf("   the stream had paused before Enter in %lld of %zu; the last resume took %.3f ms on its thread\n",
                qlonglong(paused), answers.size(), answers.empty() ? NAN : double(answers.back().after.resumeNs) / 1e6);
    if (!atOnce.empty() && !late.empty())
        std::printf("   from a paused stream the cue came a median %.3f ms later than from a playing one\n",
                    Bench_Quantile(late, 0.5) - Bench_Quantile(atOnce, 0.5));
}

// Fresh programs, each started as a player starts one (childFresh).
struct FreshRound {
    QString server;           // "recorded", "own" (nobody records it) or "held"
    int pauseMs = 0;          // how long the player looked at the training screen before START
    int holdMs = 0;           // how long the server held every stream back from the program's start
    bool firstSound = false;  // a cue asked for at once instead of a round
    qint64 started = -1;      // when the process was started
    QHash<QByteArray, qint64> times;
    double startMs = NAN;     // how long START took
    std::vector<qint64> onsets;
};

// How long the server holds a new stream back where it does: about what
// one held back for on the machine this work began on (1.4-1.5 s).
constexpr int HoldMs = 1400;

std::vector<FreshRound> measureFreshRounds()
{
    struct Kind {
        const char* server;
        int pauseMs, holdMs;
        bool firstSound;
        int runs;
    };
    const Kind kinds[] = {
        {"recorded", 0, 0, true, 3},   {"recorded", 0, 0, false, 3}, {"recorded", 1000, 0, false, 3},
        {"held", 0, HoldMs, false, 2}, {"held", 1000, HoldMs, false, 2}, {"held", 0, HoldMs, true, 2},
        {"own", 0, 0, false, 3},       {"own", 3000, 0, false, 3},
    };
    std::vector<FreshRound> fresh;
    for (const Kind& k : kinds)
        for (int run = 0; run < k.runs; ++run) {
            FreshRound f;
            f.server = QString::fromLatin1(k.server);
            f.pauseMs = k.pauseMs;
            f.holdMs = k.holdMs;
            f.firstSound = k.firstSound;
            const QByteArray out = runChild({QStringLiteral("--fresh"), f.server, QString::number(k.pauseMs),
                                             QString::number(k.holdMs), k.firstSound ? QStringLiteral("1") : QStringLiteral("0")},
                                            20000, &f.started);
            for (const QByteArray& line : out.split('\n')) {
                const QList<QByteArray> kv = line.trimmed().split(' ');
                if (kv.size() != 2)
                    continue;
                if (kv[0] == "onset")
                    f.onsets.push_back(kv[1].toLongLong());
                else if (kv[0] == "start-ms")
                    f.startMs = kv[1].toDouble();
                else
                    f.times.insert(kv[0], kv[1].toLongLong());
            }
            fresh.push_back(f);
            waitMs(300);
        }
    return fresh;
}

// Every sound the recording has between the round's first number and its
// last, each against the number nearest it: a tick heard late shows here
// whatever number it is nearest to.
std::vector<double> soundsAgainstNumbers(const MonitorRecording& rec, const std::vector<qint64>& onsets)
{
    std::vector<double> off;
    if (onsets.empty())
        return off;
    for (const MonitorRecording::Sound& s : rec.Sounds(onsets.front() - 50'000'000, onsets.back() + 50'000'000)) {
        const qint64 at = rec.TimeOf(s.first);
        if (at < onsets.front() - 50'000'000 || at > onsets.back() + 50'000'000)
            continue;
        qint64 nearest = std::numeric_limits<qint64>::max();
        for (qint64 onset : onsets)
            if (std::llabs(at - onset) < std::llabs(nearest))
                nearest = at - onset;
        off.push_back(double(nearest) / 1e6);
    }
    return off;
}

void printFreshRounds(const std::vector<FreshRound>& fresh, const MonitorRecording& rec, qint64 clockSpan)
{
    std::printf("fresh programs, each started as a player starts one (the selection screen, Training Mode, the\n"
                "   choosers set), on the recorded server, on one held back %.1f s from the program's start (its\n"
                "   sink suspended, as one that wakes first), or on a server of its own that nobody records; the\n"
                "   output's way to playing from the program's start, in ms: the audio library asked for and\n"
                "   there, the stream's thread opening it, the default output named (the sound system's client\n"
                "   connected), the stream connected, and playing in real time (after the server's own hold):\n",
                HoldMs / 1000.0);
    int n = 0;
    std::vector<double> toReady, toSound;
    for (const FreshRound& f : fresh) {
        ++n;
        auto ms = [&](const char* key) {
            const qint64 t = f.times.value(key, -1);
            return t < 0 || f.started < 0 ? NAN : double(t - f.started) / 1e6;
        };
        QString where = f.server == QLatin1String("recorded") ? QStringLiteral("recorded")
                      : f.server == QLatin1String("held")     ? QStringLiteral("held back")
                                                              : QStringLiteral("nobody records it");
        where += f.firstSound ? QStringLiteral(", a cue at once as the training screen is set")
                              : QStringLiteral(", START %1 s after the training screen is set").arg(f.pauseMs / 1000.0);
        std::printf("fresh program %d (%s):\n", n, qPrintable(where));
        std::printf("   %-55s %.1f, %.1f, %.1f, %.1f, %.1f, %.1f\n", "the output: asked, loaded, opening, named, connected, ready",
                    ms("library-asked"), ms("library-loaded"), ms("opening"), ms("listed"), ms("connected"), ms("ready"));
        std::printf("   %-55s %.1f ms, the screen set at %.1f ms\n", "main() from the program's start", ms("main"), ms("screen"));
        if (f.server != QLatin1String("own") && std::isfinite(ms("ready")))
            toReady.push_back(ms("ready"));
        if (f.firstSound) {
            const qint64 asked = f.times.value("asked", -1);
            double first = NAN;
            for (const MonitorRecording::Sound& s : rec.Sounds(asked, asked + 3'000'000'000))
                if (rec.TimeOf(s.first) >= asked) {
                    first = double(rec.TimeOf(s.first) - f.started) / 1e6;
                    break;
                }
            std::printf("   %-55s %9.1f ms (the cue asked for at %.1f ms)\n", "its first audible sample, from the program's start",
                        first, ms("asked"));
            if (f.server == QLatin1String("recorded"))
                toSound.push_back(first);
            continue;
        }
        char what[120];
        std::snprintf(what, sizeof what, "   START, the call");
        report(what, f.startMs, "ms", 0, 20);
        std::snprintf(what, sizeof what, "   its first number after START, less one interval");
        report(what, f.onsets.empty() ? NAN : double(f.onsets.front() - f.times.value("pressed", -1)) / 1e6 - 100, "ms", -2, 20);
        if (f.server == QLatin1String("own")) {
            std::printf("   %-55s %9lld of 15 (a stream the server held back: dropped)\n",
                        "ticks asked before its stream played in real time", qlonglong(f.times.value("early", -1)));
            continue;
        }
        Heard h;
        match(rec, f.onsets, 100, clockSpan, h);
        const std::vector<double> off = soundsAgainstNumbers(rec, f.onsets);
        double worst = 0;
        for (double o : off)
            worst = std::max(worst, std::fabs(o));
        // Where nothing holds the stream back, and where START comes after
        // the server plays again, every tick is heard.
        const bool all = f.server == QLatin1String("recorded") || f.pauseMs > 0;
        std::snprintf(what, sizeof what, "   its first round at 100 ms, ticks heard");
        if (all)
            report(what, double(h.offsets.size()), "of 15", 15, 15);
        else
            std::printf("   %-55s %9d of 15, %lld dropped\n", "its first round at 100 ms, ticks heard", int(h.offsets.size()),
                        qlonglong(f.times.value("dropped", -1)));
        std::snprintf(what, sizeof what, "   the largest offset of any sound of the round from a number");
        report(what, off.empty() ? NAN : worst, "ms", 0, OffsetSizeP99Ms);
    }
    if (!toReady.empty())
        std::printf("the output plays in real time a median %.1f ms after the program's start (%zu programs, held ones\n"
                    "   included); a cue asked for at once is first heard a median %.1f ms after it\n",
                    Bench_Quantile(toReady, 0.5), toReady.size(), toSound.empty() ? NAN : Bench_Quantile(toSound, 0.5));
}

// The sound switched on in fresh processes, the library not loaded yet.
void measureSwitch()
{
    std::vector<double> ms;
    bool loaded = true;
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> out = runChild({QStringLiteral("--switch")}, 20000).trimmed().split(' ');
        if (out.size() == 2) {
            ms.push_back(out[0].toDouble());
            loaded = loaded && out[1] == "1";
        } else {
            loaded = false;
        }
    }
    report("sound switched on in a fresh process: the switch, most of 3", ms.empty() ? NAN : *std::max_element(ms.begin(), ms.end()),
           "ms", 0, 5);
    report("   the audio library came after it", loaded ? 1 : 0, "", 1, 1);
}

// Idle, the program against a bare window: on the training screen after a
// round, and on the selection screen of a program just started, its output
// got ready and paused.
void measureIdle()
{
    const QList<QByteArray> bare = runChild({QStringLiteral("--idle"), QStringLiteral("bare")}, 20000).trimmed().split(' ');
    const std::pair<const char*, const char*> places[] = {
        {"training", "on the training screen after a round with sound, its stream paused"},
        {"selection", "on the selection screen of a program just started, its output got ready and paused"},
    };
    for (const auto& [where, what] : places) {
        const QList<QByteArray> idle = runChild({QStringLiteral("--idle"), QString::fromLatin1(where)}, 60000).trimmed().split(' ');
        if (idle.size() != 2 || bare.size() != 2) {
            report(qPrintable(QStringLiteral("idle %1: measured (the stream paused)").arg(QLatin1String(where))), NAN, "", 0, 0);
            continue;
        }
        std::printf("idle 10 s %s and its sink\n"
                    "   suspended by the server: %.1f ms of CPU, %ld context switches; a bare window: %.1f ms, %ld\n",
                    what, idle[0].toDouble(), idle[1].toLong(), bare[0].toDouble(), bare[1].toLong());
        // Differences from the bare window, which may come out below zero:
        // the kernel charges processor time in whole ticks of 10 ms.
        report(qPrintable(QStringLiteral("idle, %1: wake-ups per second beyond a bare window's").arg(QLatin1String(where))),
               (idle[1].toDouble() - bare[1].toDouble()) / 10, "/s", -INFINITY, 1);
        report(qPrintable(QStringLiteral("idle, %1: CPU time beyond a bare window's, share of 10 s").arg(QLatin1String(where))),
               (idle[0].toDouble() - bare[0].toDouble()) / 100.0, "%", -INFINITY, 1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    processMain = Clock_Now();
    // The children's parts: a fresh process's first round, the switch, and
    // idling.
    const QByteArray part = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (part == "--fresh" && argc > 5) {
        QApplication app(argc, argv);
        return childFresh(QString::fromLatin1(argv[2]), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt(),
                          QByteArray(argv[5]) == "1");
    }
    if (part == "--switch") {
        QApplication app(argc, argv);
        return childSwitch();
    }
    if (part == "--idle" && argc > 2) {
        QApplication app(argc, argv);
        return childIdle(argv[2]);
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
    waitReady(3000);
    measureCall(training);

    MonitorRecording rec;
    if (!serving || !rec.Start()) {
        std::printf("no sound server of its own could be started (pulseaudio and parec are needed): the rest is skipped\n");
        Forms_UnloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return allWithin ? 0 : 1;
    }
    const qint64 clockSpan = cueShape(QStringLiteral("clock")).span;
    waitMs(500);

    const std::vector<TickRounds> ticks = measureTicks(training, rec, clockSpan);
    const std::vector<Asked> stalled = measureStalled(training);
    const std::vector<LateAnswer> answers = measureLateAnswers(training);
    const std::vector<FreshRound> fresh = measureFreshRounds();
    waitMs(300);

    const double steadiness = rec.Steadiness();
    std::printf("the recording: each sample of the sink against the clock, by the least delay of the reads of the\n"
                "   second from it on; that line moves a median %.3f ms from one second to the next, and a read\n"
                "   arrives a median %.3f ms after it. A sound is timed by its first sample louder than 1000, so the\n"
                "   clock cue, which rises from its first sample, is timed to within one sample of the line.\n",
                steadiness, rec.ReadDelay());
    report("the recording's line, moved from one second to the next", steadiness, "ms", 0, 1);
    printTicks(ticks, rec, clockSpan);
    printFreshRounds(fresh, rec, clockSpan);
    printStalled(stalled, rec);
    printLateAnswers(answers, rec);

    Forms_UnloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    measureSwitch();
    measureIdle();
    return allWithin ? 0 : 1;
}
