// How evenly the numbers come, and what the program costs, each against a
// bare Qt measured in the same run:
//   - the onset error of number k, (onset_k - onset_1) - (k - 1) x interval,
//     where the onset is the moment the number's drawing has been handed to
//     the window system, for 15 numbers at 100 ms and 1000 ms, on the label
//     and on the full-screen display, idle and with the machine busy; beside
//     it the same figures of a bare precise QTimer that only takes the time,
//     a round of it before each round of the program. A configuration that
//     missed while the machine was disturbed (the host took processor time,
//     or the bare timer missed by more than its own grain) is measured
//     again, at most three times in all;
//   - the CPU time a round costs;
//   - start to the first painted selection screen and its resident memory,
//     as ratios to a bare Qt Widgets window that shows one line of Japanese
//     (and, for information, to one with none); the training screen's
//     memory with its sound ready, against such a window holding an open
//     audio stream;
//   - 10,000 rounds of 15 numbers driven through the tick directly: memory
//     and tick time must stay flat;
//   - where the time of one number tick goes.
// Prints each figure with its target; exits 1 when one is missed.
// KELVORA_BENCH_ROUNDS sets the rounds per configuration (default 10),
// KELVORA_BENCH_FLAT the rounds of the flat-cost run (default 10000), and
// KELVORA_BENCH_PARTS which parts run (default "startup,tick,onsets,flat"),
// KELVORA_BENCH_BUSY how many busy-looping processes load the machine, and
// KELVORA_BENCH_TRACE=1 prints every onset error, and for each tick how long
// before its deadline it had drawn, how long after it it handed over, and
// the main thread's CPU time and page faults in each of the two stretches,
// on stderr, and
// KELVORA_BENCH_PERIODS the intervals measured (default "100,1000").
#include "kit.h"
#include "measure.h"
#include "threaduse.h"
#include "app/form2.h"
#include "app/program.h"
#include "app/qtdesktop.h"
#include "core/clock.h"
#include "core/module1.h"
#include "core/placement.h"
#include "core/random.h"
#include "core/sound.h"
#include "display/calibrate.h"
#include "display/flashtimer.h"
#include "display/presenter.h"
#include "game/form1.h"
#include "rules/round.h"
#include "support/soundserver.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool allWithin = true;
volatile std::sig_atomic_t spinStop = 0;

double cpuMs()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

bool check(bool ok)
{
    allWithin = allWithin && ok;
    return ok;
}

// Onset errors of the rounds of one configuration.
struct Onsets {
    std::vector<double> errors;  // every number after the first, in ms
    std::vector<double> drifts;  // the last number of each round
    std::vector<double> handOvers;  // ms from each deadline to its number's hand-over
    // What the main thread used in each tick: from the last hand-over until
    // the number was drawn, and from then until it was handed over. A number
    // handed over late while the thread ran no longer than usual waited for
    // the machine, not for the program.
    std::vector<ThreadUse> drawing, after;
    struct Late {
        double by;  // ms after the deadline
        ThreadUse drawing, after;
        // A round's first number, whose figures are not a usual tick's: its
        // drawing started with the round, and on the full-screen display its
        // tick also shows the window and pays for its first paint in the
        // lead (a new buffer of the whole screen, a page fault per 4 KiB).
        bool first = false;
    };
    std::vector<Late> late;  // the ticks handed over more than 1 ms late

    double cpuPerRound = 0;
    double stolenMs = 0, wallMs = 0;  // the host's steal during the rounds, and their length
    int rounds = 0;
};

void addRound(Onsets& o, const std::vector<qint64>& onsets, int periodMs)
{
    // KELVORA_BENCH_TRACE=1: every error of every round, on stderr.
    static const bool trace = qEnvironmentVariableIntValue("KELVORA_BENCH_TRACE") != 0;
    const std::vector<double> errors = Bench_OnsetErrors(onsets, periodMs);
    for (double e : errors) {
        o.errors.push_back(e);
        if (trace)
            std::fprintf(stderr, "%+.2f ", e);
    }
    if (!errors.empty())
        o.drifts.push_back(errors.back());
    if (trace)
        std::fprintf(stderr, "\n");
    ++o.rounds;
}

// Adds the rounds of `more` to `into`.
void merge(Onsets& into, const Onsets& more)
{
    const auto append = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
    append(into.errors, more.errors);
    append(into.drifts, more.drifts);
    append(into.handOvers, more.handOvers);
    append(into.drawing, more.drawing);
    append(into.after, more.after);
    append(into.late, more.late);
    const int rounds = into.rounds + more.rounds;
    if (rounds > 0)
        into.cpuPerRound = (into.cpuPerRound * into.rounds + more.cpuPerRound * more.rounds) / rounds;
    into.rounds = rounds;
    into.stolenMs += more.stolenMs;
    into.wallMs += more.wallMs;
}

// Whether rounds kept the onset targets: p99 <= 1 ms, max <= 3 ms, and the
// last number within 1 ms.
bool onTime(const Onsets& o)
{
    return Bench_AbsQuantile(o.errors, 0.99) <= 1.0 && Bench_AbsMax(o.errors) <= 3.0 && Bench_AbsMax(o.drifts) <= 1.0;
}

// Prints a configuration beside the bare timer; `verdict` says whether it
// decides the run, or is measured again.
void printOnsets(const char* what, const Onsets& k, const Onsets& bare, bool verdict)
{
    const double p99 = Bench_AbsQuantile(k.errors, 0.99), max = Bench_AbsMax(k.errors), drift = Bench_AbsMax(k.drifts);
    const double bp99 = Bench_AbsQuantile(bare.errors, 0.99), bmax = Bench_AbsMax(bare.errors), bdrift = Bench_AbsMax(bare.drifts);
    const bool ok = onTime(k);
    if (verdict)
        check(ok);
    std::printf("%-30s %2d rounds  p99 %6.3f ms (<= 1)  max %6.3f ms (<= 3)  drift %6.3f ms (<= 1)  cpu/round %6.1f ms  %s\n",
                what, k.rounds, p99, max, drift, k.cpuPerRound, ok ? "ok" : verdict ? "OVER" : "over, measured again");
    std::printf("%-30s %2d rounds  p99 %6.3f ms         max %6.3f ms         drift %6.3f ms          ratio p99 %.2fx, max %.2fx\n",
                "   bare precise QTimer", bare.rounds, bp99, bmax, bdrift, bp99 > 0 ? p99 / bp99 : 0.0,
                bmax > 0 ? max / bmax : 0.0);
    // Where an error comes from: a hand-over that took longer than the
    // others (the window system's share), or a tick that came late.
    if (!k.handOvers.empty())
        std::printf("   hand-over after the deadline: median %.3f, p90 %.3f, max %.3f ms\n",
                    Bench_Quantile(k.handOvers, 0.5), Bench_Quantile(k.handOvers, 0.9),
                    *std::max_element(k.handOvers.begin(), k.handOvers.end()));
    if (k.wallMs > 0)
        std::printf("   the host took %.0f ms of processor time from this machine during these %.0f s (steal, %.2f%% of"
                    " all %d processors' time)\n",
                    k.stolenMs, k.wallMs / 1e3, 100.0 * k.stolenMs / (k.wallMs * QThread::idealThreadCount()),
                    QThread::idealThreadCount());
    if (!k.late.empty()) {
        const auto shown = [](double userMs, double kernelMs, double waitedMs, long faults) {
            return QString::asprintf("%.2f + %.2f ms, %.2f ms, %ld", userMs, kernelMs, waitedMs, faults);
        };
        const auto use = [&](const ThreadUse& u) { return shown(u.userMs(), u.kernelMs(), u.waitedMs(), u.faults); };
        // Each figure's median over the ticks, apart.
        const auto usual = [&](const std::vector<ThreadUse>& uses) {
            std::vector<double> user, kernel, waited, faults;
            for (const ThreadUse& u : uses) {
                user.push_back(u.userMs());
                kernel.push_back(u.kernelMs());
                waited.push_back(u.waitedMs());
                faults.push_back(double(u.faults));
            }
            return shown(Bench_Quantile(user, 0.5), Bench_Quantile(kernel, 0.5), Bench_Quantile(waited, 0.5),
                         long(Bench_Quantile(faults, 0.5)));
        };
        std::printf("   %zu hand-over(s) over 1 ms late. The main thread's CPU (user + kernel), wait for a processor and"
                    " page faults, until the number was drawn | from then until it was handed over:\n",
                    k.late.size());
        std::printf("      usual tick     %s | %s\n", qPrintable(usual(k.drawing)), qPrintable(usual(k.after)));
        for (const Onsets::Late& l : k.late)
            std::printf("      %6.2f ms late %s | %s\n", l.by,
                        l.first ? "the round's first number, its drawing started with the round"
                                : qPrintable(use(l.drawing)),
                        qPrintable(use(l.after)));
    }
}

// How the machine was disturbed while `k` was measured beside `bare`, or
// nothing: its host took more than Bench_StealDisturbedMs of processor time
// from it in the program's rounds (the steal those rounds print), or the
// bare timer missed by more than its own grain. A precise QTimer has whole
// milliseconds and wakes up to a millisecond late, so on an idle machine its
// p99 is about 1 ms; it counts as disturbed only at a p99 over 2 ms or a
// number over 3 ms late.
std::string disturbance(const Onsets& k, const Onsets& bare)
{
    if (k.stolenMs > Bench_StealDisturbedMs)
        return "the host took processor time from the machine";
    if (Bench_AbsQuantile(bare.errors, 0.99) > 2.0 || Bench_AbsMax(bare.errors) > 3.0)
        return "the bare timer missed by more than its own grain";
    return {};
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A bare precise QTimer that only takes the time of its ticks.
Onsets bareTimer(int periodMs, int rounds)
{
    Onsets o;
    const double cpu0 = cpuMs();
    for (int r = 0; r < rounds; ++r) {
        std::vector<qint64> onsets;
        QTimer t;
        t.setTimerType(Qt::PreciseTimer);
        t.setInterval(periodMs);
        QEventLoop loop;
        QObject::connect(&t, &QTimer::timeout, [&] {
            onsets.push_back(Clock_Now());
            if (onsets.size() == 15) {
                t.stop();
                loop.quit();
            }
        });
        t.start();
        loop.exec();
        addRound(o, onsets, periodMs);
        wait(50);
    }
    o.cpuPerRound = (cpuMs() - cpu0) / rounds;
    return o;
}

// Training rounds of 15 five-digit numbers, measured at each hand-over.
Onsets kelvoraRounds(Form1* f, int periodMs, int rounds, bool display)
{
    Onsets o;
    Module1::Settings.MaxDisplay = display ? FlagTrue : FlagFalse;
    double cpu = 0;
    const double steal0 = Bench_StealMs();
    const qint64 wall0 = Clock_Now();
    for (int r = 0; r < rounds; ++r) {
        std::vector<qint64> onsets;
        std::vector<double> lateness;  // of each hand-over after its deadline
        QEventLoop loop;
        ThreadUse useBefore = ThreadUse::now();
        std::vector<ThreadUse> drawing, after;  // of the main thread in each tick
        const auto conn = QObject::connect(f->Numbers, &Presenter::Presented, [&] {
            if (f->Round.Tick > f->Round.Count || !f->Timer1->isActive())
                return;
            onsets.push_back(Clock_Now());
            lateness.push_back(double(onsets.back() - f->Timer1->TickDeadline()) / 1e6);
            const ThreadUse useNow = ThreadUse::now();
            after.push_back(useNow - useBefore);
            useBefore = useNow;
            if (onsets.size() == 15) {
                f->Timer1->stop();
                loop.quit();
            }
        });
        // Time left before the deadline once a tick has drawn its number:
        // a tick whose drawing overruns its lead hands its number over late.
        std::vector<double> slack;
        const auto drawn = QObject::connect(f->Timer1, &FlashTimer::timeout, [&] {
            slack.push_back(double(f->Timer1->TickDeadline() - Clock_Now()) / 1e6);
            const ThreadUse useNow = ThreadUse::now();
            drawing.push_back(useNow - useBefore);
            useBefore = useNow;
        });
        f->Combo1->setCurrentText(QStringLiteral("5"));
        f->Combo2->setCurrentText(QStringLiteral("15"));
        f->Combo3->setCurrentText(QString::number(periodMs / 1000.0, 'f', 1));
        const double cpu0 = cpuMs();
        f->Command1_Click();
        QTimer::singleShot(periodMs * 20 + 2000, &loop, &QEventLoop::quit);  // never hang
        loop.exec();
        cpu += cpuMs() - cpu0;
        QObject::disconnect(conn);
        Bench_EndRound(f);
        QObject::disconnect(drawn);
        if (qEnvironmentVariableIntValue("KELVORA_BENCH_TRACE")) {
            std::fprintf(stderr, "   drawn, ms before the deadline:");
            for (double l : slack)
                std::fprintf(stderr, " %.2f", l);
            std::fprintf(stderr, "\n   handed over, ms after the deadline:");
            for (double l : lateness)
                std::fprintf(stderr, " %.2f", l);
            std::fprintf(stderr, "\n   CPU ms and page faults until drawn | then until handed over:");
            for (std::size_t k = 0; k < after.size(); ++k) {
                const ThreadUse d = k < drawing.size() ? drawing[k] : ThreadUse{};
                std::fprintf(stderr, " %.2f/%ld|%.2f/%ld", d.cpuMs(), d.faults, after[k].cpuMs(), after[k].faults);
            }
            std::fprintf(stderr, "\n");
        }
        if (onsets.size() == 15) {
            addRound(o, onsets, periodMs);
            o.handOvers.insert(o.handOvers.end(), lateness.begin(), lateness.end());
            // The first tick's drawing starts with the round, so it is not a
            // usual one; what came after it is.
            if (drawing.size() >= lateness.size() && after.size() == lateness.size())
                for (std::size_t k = 0; k < lateness.size(); ++k) {
                    if (k > 0)
                        o.drawing.push_back(drawing[k]);
                    o.after.push_back(after[k]);
                    if (lateness[k] > 1.0)
                        o.late.push_back({lateness[k], k > 0 ? drawing[k] : ThreadUse{}, after[k], k == 0});
                }
        }
        else
            std::fprintf(stderr, "a round ended after %zu numbers\n", onsets.size());
        wait(100);
    }
    o.cpuPerRound = cpu / rounds;
    o.stolenMs = Bench_StealMs() - steal0;
    o.wallMs = double(Clock_Now() - wall0) / 1e6;
    return o;
}

// A few busy-looping children (KELVORA_BENCH_BUSY, default 4). Each only
// reads the clock, and so also measures the machine: a gap between two
// readings is a time it was stopped, either off the processor (its own
// CPU time stood still) or with the time charged to it as CPU time, which
// is the virtual machine's host stopping the processor itself. No program
// can be the cause of the second kind.
class Busy {
public:
    explicit Busy(const QString& self, int n = -1)
    {
        if (n < 0)
            n = qEnvironmentVariableIsSet("KELVORA_BENCH_BUSY") ? qEnvironmentVariableIntValue("KELVORA_BENCH_BUSY") : 4;
        for (int i = 0; i < n; ++i) {
            auto* p = new QProcess;
            p->start(self, {QStringLiteral("--spin")});
            p->waitForStarted();
            children.emplace_back(p);
        }
        wait(300);
    }
    ~Busy() { stop(); }
    int count() const { return int(children.size()); }

    // Ends the children; what they saw: "<charged gaps> <max ms> <off gaps> <max ms> <seconds>".
    struct Stops {
        int charged = 0, off = 0;
        double chargedMax = 0, offMax = 0, seconds = 0;
    };
    Stops stop()
    {
        Stops s;
        for (auto& p : children) {
            p->terminate();
            if (!p->waitForFinished(2000))
                p->kill();
            const QList<QByteArray> f = p->readAllStandardOutput().trimmed().split(' ');
            if (f.size() == 5) {
                s.charged += f[0].toInt();
                s.chargedMax = std::max(s.chargedMax, f[1].toDouble());
                s.off += f[2].toInt();
                s.offMax = std::max(s.offMax, f[3].toDouble());
                s.seconds += f[4].toDouble();
            }
        }
        children.clear();
        return s;
    }
    static void print(const char* who, const Stops& s)
    {
        std::printf("   %s, %.0f s in all: stopped over 3 ms %d times with the time charged as its CPU time (max %.2f ms),"
                    " %d times off the processor (max %.2f ms)\n",
                    who, s.seconds, s.charged, s.chargedMax, s.off, s.offMax);
    }

private:
    std::vector<std::unique_ptr<QProcess>> children;
};

// ---- child processes: start-up and memory of the program and of a bare window

qint64 startedAt()
{
    return qEnvironmentVariable("KELVORA_BENCH_T0").toLongLong();
}

// Prints "<ms to the first paint> <resident KiB after it>" once `w` has
// painted (and `settled` holds, if given: looked at for at most 3 s), then
// ends.
void reportFirstPaint(QWidget* w, std::function<void()> after = {}, std::function<bool()> settled = {})
{
    struct Filter : QObject {
        std::function<void()> done;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && done) {
                auto d = std::move(done);
                done = nullptr;
                QTimer::singleShot(0, d);
            }
            return false;
        }
    };
    auto* filter = new Filter;
    filter->done = [after, settled] {
        const double ms = double(Clock_Now() - startedAt()) / 1e6;
        if (after)
            after();
        // Memory once everything that shows has painted.
        QTimer::singleShot(200, [ms, settled] {
            for (int i = 0; settled && i < 150 && !settled(); ++i) {
                QEventLoop wait;
                QTimer::singleShot(20, &wait, &QEventLoop::quit);
                wait.exec();
            }
            std::printf("%.3f %ld\n", ms, Bench_RssKiB());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    };
    w->installEventFilter(filter);
}

// What main() does, and then, with `training`, the training screen opened
// as a player would, measured once its sound plays; with `soundReady`, the
// selection screen measured once its sound output is ready.
int childKelvora(int argc, char** argv, const QString& folder, bool training, bool soundReady = false)
{
    QApplication app(argc, argv);
    App_Prepare();
    Sound_UseLibrary(QStringLiteral(KELVORA_APP_DIR "/kelvora-audio"));
    Module1::AppDir_Set(folder);
    QtDesktop desktop;
    Desktop_Install(&desktop);
    Form2* selection = Screen_Get<Form2>();
    if (training)
        reportFirstPaint(selection, [selection] { selection->Command1_Click(); }, [] {
            SoundStreamReport r;
            return Sound_Output(&r) && r.open && r.ready;
        });
    else if (soundReady)
        reportFirstPaint(selection, {}, [] {
            SoundStreamReport r;
            return Sound_Output(&r) && r.open && r.ready;
        });
    else
        reportFirstPaint(selection);
    Form_CenterOnDesktop(selection);
    selection->show();
    selection->activateWindow();
    return app.exec();
}

struct Child {
    double ms = NAN;
    long rss = -1;
};

Child runChild(const QString& self, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVORA_BENCH_T0"), QString::number(Clock_Now()));
    p.setProcessEnvironment(env);
    p.start(self, args);
    p.waitForFinished(20000);
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
    Child c;
    if (out.size() == 2) {
        c.ms = out[0].toDouble();
        c.rss = out[1].toLong();
    }
    return c;
}

// A RoundScreen that times each call a tick makes of the training screen.
class Timed : public RoundScreen {
public:
    explicit Timed(Form1* screen)
        : f(screen)
    {
    }
    double colour = 0, cue = 0, caption = 0;
    void Label1_SetForeColor(Colour c) override { time(colour, [&] { f->Label1_SetForeColor(c); }); }
    void Label1_SetCaption(const QString& s) override { time(caption, [&] { f->Label1_SetCaption(s); }); }
    void Timer1_Stop() override { f->Timer1_Stop(); }
    void SE_Play(const QString& n) override { time(cue, [&] { f->SE_Play(n); }); }
    void Round_BeforeAnswer() override {}
    void Answer_Show() override {}
    void Round_AfterAnswer() override {}
    NumberDisplay& Display() override { return f->Display(); }

private:
    template <class F>
    static void time(double& into, F&& work)
    {
        const qint64 t0 = Clock_Now();
        work();
        into += double(Clock_Now() - t0) / 1e6;
    }
    Form1* f;
};

// ---- the parts of the benchmark

// The --spin child: only reads the clock until it is ended, then prints how
// often it was stopped (see Busy).
int spin()
{
    // Gone with the benchmark, also when it is killed: a spinner left
    // behind would load every later measurement.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 0;
    std::signal(SIGTERM, [](int) { spinStop = 1; });
    const auto ms = [](long long ns) { return double(ns) / 1e6; };
    const double start = ms(Bench_Now());
    double last = start, lastCpu = ms(Bench_ThreadCpuNs()), chargedMax = 0, offMax = 0;
    int charged = 0, off = 0;
    while (!spinStop) {
        const double now = ms(Bench_Now()), cpu = ms(Bench_ThreadCpuNs());
        const double gap = now - last;
        if (gap > 3.0) {
            if (cpu - lastCpu > 0.8 * gap) {
                ++charged;
                chargedMax = std::max(chargedMax, gap);
            } else {
                ++off;
                offMax = std::max(offMax, gap);
            }
        }
        last = now;
        lastCpu = cpu;
    }
    std::printf("%d %.3f %d %.3f %.3f\n", charged, chargedMax, off, offMax, (last - start) / 1e3);
    return 0;
}

// Start-up and memory against a bare window, in fresh processes,
// interleaved, 31 of each. On this VM a fresh process runs in one of two
// speeds, a third apart, and every step of its start-up with it, so a
// median of a few can land in either: with 15 of each the ratio came to
// 0.98-1.24x in runs minutes apart, with 31 to 0.96-1.20x. Memory varies
// far less and is measured 7 times: the selection screen with sound off,
// which never loads the sound, against the bare window; and with sound on,
// whose output the program gets ready as it starts, and the training screen
// with its sound playing, each against a bare window that holds an open
// audio stream too.
void measureStartup(const QString& self, const QString& folder, const QString& quietFolder)
{
    std::vector<double> bareMs, kelvoraMs, bareRss, textMs, textRss, quietRss, soundRss, selectionRss, trainingRss;
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bare_window");
    const QString bareSound = QCoreApplication::applicationDirPath() + QStringLiteral("/bare_window_sound");
    for (int i = 0; i < 31; ++i) {
        const Child b = runChild(bare, {});
        const Child t = runChild(bare, {QStringLiteral("--text")});
        const Child k = runChild(self, {QStringLiteral("--kelvora"), folder});
        bareMs.push_back(b.ms);
        textMs.push_back(t.ms);
        kelvoraMs.push_back(k.ms);
        bareRss.push_back(double(b.rss));
        textRss.push_back(double(t.rss));
    }
    for (int i = 0; i < 7; ++i) {
        quietRss.push_back(double(runChild(self, {QStringLiteral("--kelvora"), quietFolder}).rss));
        soundRss.push_back(double(runChild(bareSound, {QStringLiteral("--text")}).rss));
        selectionRss.push_back(double(runChild(self, {QStringLiteral("--kelvora-sound"), folder}).rss));
        trainingRss.push_back(double(runChild(self, {QStringLiteral("--kelvora-training"), folder}).rss));
    }
    // The yardstick is the bare window showing one line of Japanese in
    // the program's font: the least any window with this program's
    // captions can cost. A window that renders no text never loads a
    // font at all (fontconfig, the font database, FreeType and the
    // font's pages), and that alone puts the one line at 1.3-1.6x its
    // start-up and 1.2-1.3x its memory; its figures are printed beside.
    const double b = Bench_Quantile(textMs, 0.5), k = Bench_Quantile(kelvoraMs, 0.5);
    const double bm = Bench_Quantile(textRss, 0.5) / 1024, km = Bench_Quantile(quietRss, 0.5) / 1024;
    const double sm = Bench_Quantile(soundRss, 0.5) / 1024, tm = Bench_Quantile(trainingRss, 0.5) / 1024;
    const double ssm = Bench_Quantile(selectionRss, 0.5) / 1024;
    const bool startOk = check(k / b <= 1.2), memOk = check(km / bm <= 1.2), soundOk = check(tm / sm <= 1.2);
    const bool selectionOk = check(ssm / sm <= 1.2);
    std::printf("start to the first painted selection screen  %7.2f ms, bare window %7.2f ms: %.2fx (<= 1.2x) %s\n", k, b,
                k / b, startOk ? "ok" : "OVER");
    std::printf("resident memory, selection screen, sound off %6.2f MiB, bare window %6.2f MiB: %.2fx (<= 1.2x) %s\n", km,
                bm, km / bm, memOk ? "ok" : "OVER");
    std::printf("resident memory, selection screen, sound ready %6.2f MiB, bare window with an open audio stream %6.2f MiB:"
                " %.2fx (<= 1.2x) %s\n",
                ssm, sm, ssm / sm, selectionOk ? "ok" : "OVER");
    std::printf("resident memory, training screen, sound ready %6.2f MiB, bare window with an open audio stream %6.2f MiB:"
                " %.2fx (<= 1.2x) %s\n",
                tm, sm, tm / sm, soundOk ? "ok" : "OVER");
    const double t = Bench_Quantile(bareMs, 0.5), tmb = Bench_Quantile(bareRss, 0.5) / 1024;
    std::printf("   the bare window shows one line of Japanese. Without it (%.2f ms, %.2f MiB) it loads no font:"
                " the line alone costs %.2fx start-up and %.2fx memory, Kelvora %.2fx and %.2fx\n",
                t, tmb, b / t, bm / tmb, k / t, km / tmb);
}

// Where the time of one number tick goes, here and, in a process of its own
// for each, on screens at 150% and 200%.
void measureTick(Form1* f, const QString& self)
{
    Module1::Settings.MaxDisplay = FlagFalse;
    Timed timed(f);
    RoundRecord round{5, 0.1f, 15};
    Rnd_Seed(7);
    std::vector<double> whole, repaint;
    const int ticks = 3000;
    for (int i = 0; i < ticks; ++i) {
        if (round.Tick >= round.Count) {
            round.Tick = 0;
            round.Total = 0;
        }
        const qint64 t0 = Clock_Now();
        Round_Tick(round, timed);
        const qint64 t1 = Clock_Now();
        f->Label1->repaint();
        const qint64 t2 = Clock_Now();
        whole.push_back(double(t2 - t0) / 1e6);
        repaint.push_back(double(t2 - t1) / 1e6);
    }
    const double med = Bench_Quantile(whole, 0.5);
    const bool ok = check(med <= 0.5);
    const qreal ratio = f->devicePixelRatio();
    std::printf("number tick with its repaint%s: median %.3f ms (<= 0.5) %s; p99 %.3f ms\n",
                ratio == 1 ? "" : qPrintable(QStringLiteral(" at %1%").arg(ratio * 100)), med, ok ? "ok" : "OVER",
                Bench_Quantile(whole, 0.99));
    const double sum = timed.colour + timed.cue + timed.caption;
    const double tickWork = std::accumulate(whole.begin(), whole.end(), 0.0) - std::accumulate(repaint.begin(), repaint.end(), 0.0);
    std::printf("   per tick: repaint %.3f, caption %.3f, colour %.3f, sound command %.3f, drawing the number %.3f ms\n",
                Bench_Quantile(repaint, 0.5), timed.caption / ticks, timed.colour / ticks, timed.cue / ticks,
                (tickWork - sum) / ticks);
    // The same on screens at 150% and 200%, as on most laptops (at 200%
    // four device pixels to each pixel of the label). A process of its
    // own for each, since the ratio is set when the toolkit starts.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        return;
    for (const char* factor : {"1.5", "2"}) {
        QProcess scaled;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
        env.insert(QStringLiteral("KELVORA_BENCH_PARTS"), QStringLiteral("tick"));
        scaled.setProcessEnvironment(env);
        scaled.start(self, {});
        const bool done = scaled.waitForFinished(120000);
        const QList<QByteArray> lines = scaled.readAllStandardOutput().split('\n');
        bool printed = false;
        for (const QByteArray& line : lines)
            if (line.startsWith("number tick") || line.startsWith("   per tick")) {
                std::printf("%s\n", line.constData());
                printed = true;
            }
        if (!check(done && printed && scaled.exitStatus() == QProcess::NormalExit && scaled.exitCode() == 0) && !printed)
            std::printf("number tick at %g%%: not measured (%s)\n", std::atof(factor) * 100, qPrintable(scaled.errorString()));
    }
}

// One configuration of the onsets beside the bare timer. Each round of the
// program comes right after a round of the bare timer, so that both meet
// the same seconds of the machine. Where the program missed while the
// machine was disturbed in those seconds, the configuration is measured
// again, at most twice more, and every attempt is printed.
void measureOnsetsOf(Form1* f, int period, bool display, bool busy, int rounds)
{
    char what[64];
    std::snprintf(what, sizeof what, "%s, %d ms, %s", display ? "display" : "label", period, busy ? "busy" : "idle");
    struct Configuration {
        Onsets kelvora, bare;
    };
    Bench_MeasureUntilDecided(
        [&] {
            Configuration c;
            for (int r = 0; r < rounds; ++r) {
                merge(c.bare, bareTimer(period, 1));
                merge(c.kelvora, kelvoraRounds(f, period, 1, display));
            }
            return c;
        },
        [](const Configuration& c) { return onTime(c.kelvora); },
        [](const Bench_Attempt<Configuration>& a) { return disturbance(a.measured.kelvora, a.measured.bare); },
        [&](const Bench_Attempt<Configuration>& a, bool decides) {
            printOnsets(what, a.measured.kelvora, a.measured.bare, decides);
        });
}

// The onsets, idle and busy, label and display, each beside a bare timer.
// How often this machine stops a process that does nothing is measured
// first, before the rounds so as not to load them.
void measureOnsets(Form1* f, const QString& self, int rounds)
{
    {
        Busy probe(self, 1);
        wait(10000);
        std::printf("the machine:\n");
        Busy::print("one process that only reads the clock", probe.stop());
    }
    const QStringList periods = qEnvironmentVariable("KELVORA_BENCH_PERIODS", QStringLiteral("100,1000")).split(u',');
    for (int busy = 0; busy < 2; ++busy) {
        std::unique_ptr<Busy> load;
        if (busy)
            load = std::make_unique<Busy>(self);
        for (const QString& periodText : periods) {
            const int period = periodText.toInt();
            std::fprintf(stderr, "measuring %d ms %s...\n", period, busy ? "busy" : "idle");
            for (const bool display : {false, true})
                measureOnsetsOf(f, period, display, busy, rounds);
        }
        if (busy) {
            const int n = load->count();
            char who[96];
            std::snprintf(who, sizeof who, "busy: %d processes that only read the clock", n);
            Busy::print(who, load->stop());
        }
    }
}

// Rounds through the tick, directly: memory and tick time must stay flat.
void measureFlat(Form1* f, int flatRounds)
{
    Module1::Settings.MaxDisplay = FlagFalse;
    Module1::Settings.SoundOff = FlagFalse;
    f->Round.Digits = 5;
    f->Round.Count = 15;
    // The tick times are kept only for the first and last tenth, in one
    // buffer reserved before the first reading of memory, so that the
    // benchmark's own bookkeeping is not counted as the program's growth.
    const int part = std::max(1, flatRounds / 10);
    std::vector<double> ticks, sorted;
    ticks.reserve(size_t(std::max(part, 200)) * size_t(f->Round.Count + 1));
    sorted.reserve(ticks.capacity());
    auto run = [&](int n, bool keep) {
        ticks.clear();
        for (int r = 0; r < n; ++r) {
            for (int k = 0; k <= f->Round.Count; ++k) {
                const qint64 t0 = Clock_Now();
                Round_Tick(f->Round, *f);
                f->Label1->repaint();
                if (keep)
                    ticks.push_back(double(Clock_Now() - t0) / 1e6);
            }
            Round_Reset(f->Round);
            QCoreApplication::processEvents();
        }
        if (ticks.empty())
            return 0.0;
        sorted.assign(ticks.begin(), ticks.end());
        std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
        return sorted[sorted.size() / 2];
    };
    run(200, true);  // warm
    const long before = Bench_RssKiB();
    const double first = run(part, true);
    run(flatRounds - 2 * part, false);
    const double last = run(part, true);
    const long after = Bench_RssKiB();
    const double grown = double(after - before) / 1024;
    const bool memOk = check(grown <= 1.0), timeOk = check(last <= first * 1.2 + 0.02);
    std::printf("%d rounds of 15 through the tick: memory %+.2f MiB (within 1) %s; tick median %.3f then %.3f ms %s\n",
                flatRounds, grown, memOk ? "ok" : "OVER", first, last, timeOk ? "ok" : "OVER");
}

int envInt(const char* name, int otherwise)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : otherwise;
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("--spin"))
        return spin();
    if (mode.startsWith(QLatin1String("--kelvora")))
        return childKelvora(argc, argv, QString::fromLocal8Bit(argv[2]), mode == QLatin1String("--kelvora-training"),
                            mode == QLatin1String("--kelvora-sound"));

    // Each figure shows as soon as it is measured, also when piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Bench_Prepare(dir);
    const QString self = QCoreApplication::applicationFilePath();
    const int rounds = envInt("KELVORA_BENCH_ROUNDS", 10);
    const int flatRounds = envInt("KELVORA_BENCH_FLAT", 10000);
    const QStringList parts = qEnvironmentVariable("KELVORA_BENCH_PARTS", QStringLiteral("startup,tick,onsets,flat"))
                                  .split(u',');
    std::printf("platform %s, %d cores, %d rounds per configuration\n", qPrintable(QGuiApplication::platformName()),
                QThread::idealThreadCount(), rounds);
    Bench_Folder(dir.path());
    QtDesktop desktop;
    Desktop_Install(&desktop);

    if (parts.contains(QStringLiteral("startup"))) {
        // The children's sound plays on a server of the benchmark's own,
        // where pulseaudio is there; the bare window's stream too. The rest
        // of the benchmark keeps the sound the machine has.
        const QByteArray pulse = qgetenv("PULSE_SERVER");
        {
            SoundServer server;
            if (!server.Start())
                std::printf("no sound server of its own (pulseaudio): memory with sound ready is measured without one\n");
            // The same files with sound off.
            QTemporaryDir quiet;
            Bench_Folder(quiet.path());
            QFile config(quiet.filePath(QStringLiteral("Kelvora.config")));
            if (config.open(QIODevice::WriteOnly))
                config.write("16711680\r\n255\r\n0\r\n#FALSE#\r\n#TRUE#\r\n0\r\n");
            config.close();
            Module1::AppDir_Set(dir.path());
            measureStartup(self, dir.path(), quiet.path());
        }
        if (pulse.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", pulse);
    }
    Form1* f = Bench_OpenTraining();
    {
        const QScreen* screen = Bench_CalibrateDisplay();
        std::printf("full-screen display %dx%d, calibrated to %d pt\n", screen->geometry().width(),
                    screen->geometry().height(), Module1::Settings.MaxFontSize);
    }
    if (parts.contains(QStringLiteral("tick")))
        measureTick(f, self);
    if (parts.contains(QStringLiteral("onsets")))
        measureOnsets(f, self, rounds);
    if (parts.contains(QStringLiteral("flat")))
        measureFlat(f, flatRounds);

    Forms_UnloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return allWithin ? 0 : 1;
}
