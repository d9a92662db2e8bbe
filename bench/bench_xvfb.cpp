// How evenly the numbers reach a real X server, seen from outside the
// program, each against a bare Xlib client measured in the same run:
//   - the benchmark starts an Xvfb of its own, on a display number that no
//     other server holds, and ends it at the end;
//   - the program runs in a child process on that server (xvfb_player, on
//     the xcb platform) with its training screen open, as a player opens
//     it, and tells on a pipe which window its numbers show in: the training
//     screen's own window, of which only the number label's box counts, or
//     each round's full-screen display window;
//   - a second connection to the server watches that window with the DAMAGE
//     extension, each drawing reported as the server does it, read in a
//     tight poll and stamped with the monotonic clock when it arrives.
//     Qt draws the label's pixels again a few ms after a number handed over
//     ahead, so the reports within 20 ms of a drawing's first one count as
//     one drawing, and the number's onset is the first drawing from 20 ms
//     before its deadline on (the display's first paint, in the first
//     tick's longer lead, shows what the screen showed before);
//   - the bare Xlib client (bare_xlib) draws at absolute deadlines in the
//     same way (sleeping to 1.5 ms before each, waiting out the rest on the
//     CPU, then a shared-memory put of a box as large as the one the
//     program hands over, cut from an image as wide as the program's
//     window, and XSync), watched in the same way: its
//     figures are the floor of the method, what the server, the watcher
//     and the machine add to any client. A round of it comes right before
//     each round of the program, so that both meet the same seconds.
// The onset error of number k is (onset_k - onset_1) - (k - 1) x interval,
// as bench_timing has it offscreen, over 15 one-digit numbers at 100 ms and
// 1000 ms, on the label and on the full-screen display, 10 rounds each. A
// late first number shows as the rest of its round early. Targets: the
// program's p99 and max within 1.5x the bare client's, over all their
// numbers. Both clients tell how their drawing thread spent each number's
// last stretch (from the wait on the processor to the hand-over), and the
// numbers whose thread had the processor taken from under it there are
// counted on either side and printed. A configuration that missed while
// the machine was disturbed (its host took more than
// Bench_StealDisturbedMs of processor time from it, the bare client missed
// by more than its own floor, or the program's own hand-overs were within
// the target, the numbers whose main thread had its processor taken left
// out, so that the miss came in the server's and the watcher's part) is
// measured again, at most Bench_MeasureAttempts times in all, as
// bench_timing does. Prints every figure beside its target, and each late
// number with what the program and the bare client did in the same
// seconds; exits 1 when one is missed.
// KELVORA_BENCH_ROUNDS sets the rounds per configuration (default 10),
// KELVORA_BENCH_PERIODS the intervals (default "100,1000"),
// KELVORA_BENCH_PLACES where the numbers show (default "label,display"),
// and KELVORA_BENCH_TRACE=1 prints, for every number, its deadline, when
// it was handed over and every drawing the server reported, on stderr.
#include "measure.h"
#include "threaduse.h"
#include "xwatch.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr long long Ms = 1'000'000;
// The numbers of a round, of the program and of the bare client alike.
constexpr int Numbers = 15;

// A child process with a pipe to its input and one from its output.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(in[0], 0);
            dup2(out[1], 1);
            for (int fd : {in[0], in[1], out[0], out[1]})
                close(fd);
            for (const std::string& e : env)
                putenv(strdup(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toChild = in[1];
        fromChild = out[0];
        fcntl(fromChild, F_SETFL, O_NONBLOCK);
    }
    ~Child()
    {
        if (toChild >= 0)
            close(toChild);
        if (fromChild >= 0)
            close(fromChild);
        if (pid > 0) {
            for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
                usleep(20000);
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int fd() const { return fromChild; }
    void send(const std::string& line)
    {
        const std::string l = line + "\n";
        if (::write(toChild, l.data(), l.size()) != ssize_t(l.size()))
            std::fprintf(stderr, "bench_xvfb: a child no longer reads\n");
    }
    // Reads what has come, without waiting; false once the child has closed
    // its output.
    bool readSome()
    {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(fromChild, chunk, sizeof chunk);
            if (n > 0)
                buffer.append(chunk, size_t(n));
            else if (n == 0)
                return false;
            else
                return errno == EAGAIN || errno == EINTR;
        }
    }
    std::optional<std::string> line()
    {
        const std::size_t end = buffer.find('\n');
        if (end == std::string::npos)
            return std::nullopt;
        std::string l = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return l;
    }
    // The next line, waiting up to `ms` for it.
    std::optional<std::string> waitLine(int ms)
    {
        const long long until = Bench_Now() + ms * Ms;
        for (;;) {
            if (auto l = line())
                return l;
            const long long left = until - Bench_Now();
            if (left <= 0)
                return std::nullopt;
            pollfd p{fromChild, POLLIN, 0};
            poll(&p, 1, int(left / Ms) + 1);
            if (!readSome() && buffer.find('\n') == std::string::npos)
                return std::nullopt;
        }
    }

private:
    pid_t pid = -1;
    int toChild = -1, fromChild = -1;
    std::string buffer;
};

// An Xvfb of the benchmark's own, on the first display number from 50 on
// that no other server holds (its lock file and socket absent), tried again
// on the next one should another server take it first.
class Xvfb {
public:
    Xvfb()
    {
        for (int n = 50; n < 100 && pid < 0; ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            struct stat st {};
            if (stat(lock.c_str(), &st) == 0 || stat(socket.c_str(), &st) == 0)
                continue;
            const pid_t p = fork();
            if (p == 0) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                const std::string display = ":" + std::to_string(n);
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            // Up when its socket takes connections; gone when it lost the
            // number to another server.
            for (int i = 0; i < 200; ++i) {
                usleep(50000);
                if (waitpid(p, nullptr, WNOHANG) == p)
                    break;
                if (stat(socket.c_str(), &st) == 0 && XWatch(":" + std::to_string(n)).ok()) {
                    pid = p;
                    number = n;
                    break;
                }
            }
            if (pid < 0 && waitpid(p, nullptr, WNOHANG) == 0) {
                kill(p, SIGKILL);
                waitpid(p, nullptr, 0);
            }
        }
    }
    ~Xvfb()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool ok() const { return pid > 0; }
    std::string display() const { return ":" + std::to_string(number); }

private:
    pid_t pid = -1;
    int number = -1;
};

// What one round gave, of the program or of the bare client.
struct Round {
    int period = 0;
    bool complete = false;
    std::vector<long long> deadlines, handed;
    std::vector<double> drawnAhead;
    std::vector<Stretch> last;  // its drawing thread in each number's last stretch
    std::vector<Drawing> drawings;  // the reports in the box that counts
    // Derived: each number's onset (-1 when no drawing was its), the onset
    // errors of numbers 2 to 15, how long after its deadline each number's
    // first report came, and the drawings that were no number's.
    std::vector<long long> onsets;
    std::vector<double> errors, after;
    std::vector<long long> extra;
    double stolenMs = 0;
    long long startNs = 0;
};

bool intersects(const Drawing& d, int x, int y, int w, int h)
{
    return d.x < x + w && x < d.x + d.width && d.y < y + h && y < d.y + d.height;
}

// Reports within this long of a drawing's first one are the same drawing.
constexpr long long SameDrawingNs = 20 * Ms;
// A number's drawing is the first from this long before its deadline on.
constexpr long long EarliestNs = 20 * Ms;

void derive(Round& r)
{
    std::sort(r.drawings.begin(), r.drawings.end(), [](const Drawing& a, const Drawing& b) { return a.ns < b.ns; });
    std::vector<long long> starts;
    for (const Drawing& d : r.drawings)
        if (starts.empty() || d.ns - starts.back() > SameDrawingNs)
            starts.push_back(d.ns);
    std::vector<bool> used(starts.size());
    r.onsets.assign(r.deadlines.size(), -1);
    for (std::size_t k = 0; k < r.deadlines.size(); ++k)
        for (std::size_t g = 0; g < starts.size(); ++g)
            if (!used[g] && starts[g] >= r.deadlines[k] - EarliestNs && starts[g] < r.deadlines[k] + r.period * Ms / 2) {
                r.onsets[k] = starts[g];
                used[g] = true;
                break;
            }
    for (std::size_t g = 0; g < starts.size(); ++g)
        if (!used[g])
            r.extra.push_back(starts[g]);
    r.complete = r.complete && r.deadlines.size() == std::size_t(Numbers)
        && std::find(r.onsets.begin(), r.onsets.end(), -1) == r.onsets.end();
    if (!r.complete)
        return;
    for (std::size_t k = 0; k < r.onsets.size(); ++k)
        r.after.push_back(double(r.onsets[k] - r.deadlines[k]) / 1e6);
    r.errors = Bench_OnsetErrors(r.onsets, r.period);
}

struct Target {
    unsigned long window = 0;
    bool box = false;  // only drawings in the box count
    int x = 0, y = 0, w = 0, h = 0;
};

// Plays one round on `child` (`command`), watching `target` (or, with no
// window yet, the one the child names), polling the watcher's connection
// without pause until the round is done and 50 ms more.
Round play(Child& child, const std::string& command, int period, XWatch& watch, Target target)
{
    static const bool trace = qEnvironmentVariableIntValue("KELVORA_BENCH_TRACE") != 0;
    Round r;
    r.period = period;
    if (target.window)
        watch.watch(target.window);
    watch.settle();
    const double steal0 = Bench_StealMs();
    r.startNs = Bench_Now();
    child.send(command);
    std::vector<Drawing> seen;
    const long long timeout = r.startNs + (long long)period * (Numbers + 8) * Ms + 5000 * Ms;
    long long doneAt = -1;
    bool open = true;
    for (long long t = Bench_Now(); t < timeout && (doneAt < 0 || t < doneAt + 50 * Ms); t = Bench_Now()) {
        pollfd p[2] = {{watch.fd(), POLLIN, 0}, {child.fd(), POLLIN, 0}};
        if (poll(p, open ? 2 : 1, 0) <= 0)
            continue;
        if (p[0].revents & POLLIN)
            watch.read(Bench_Now(), seen);
        if (open && (p[1].revents & (POLLIN | POLLHUP))) {
            open = child.readSome();
            while (auto l = child.line()) {
                std::istringstream words(*l);
                std::string what;
                words >> what;
                if (what == "window") {
                    words >> target.window;
                    watch.watch(target.window);
                } else if (what == "number") {
                    long long d = 0, h = 0;
                    double ahead = 0;
                    Stretch last;
                    words >> d >> h >> ahead >> last.offMs >> last.waitedMs >> last.blocked >> last.preempted >> last.cpu;
                    r.deadlines.push_back(d);
                    r.handed.push_back(h);
                    r.drawnAhead.push_back(ahead);
                    r.last.push_back(last);
                } else if (what == "done") {
                    int ok = 0;
                    words >> ok;
                    r.complete = ok == 1;
                    doneAt = Bench_Now();
                }
            }
        }
    }
    watch.unwatchAll();
    r.stolenMs = Bench_StealMs() - steal0;
    for (const Drawing& d : seen)
        if (!target.box || intersects(d, target.x, target.y, target.w, target.h))
            r.drawings.push_back(d);
    derive(r);
    if (trace) {
        std::fprintf(stderr, "%s:\n", command.c_str());
        for (std::size_t k = 0; k < r.deadlines.size(); ++k) {
            std::fprintf(stderr, "   %2zu handed over %+.3f ms, drawn %.2f ms ahead; reports", k + 1,
                         double(r.handed[k] - r.deadlines[k]) / 1e6, r.drawnAhead[k]);
            for (const Drawing& d : r.drawings)
                if (d.ns >= r.deadlines[k] - r.period * Ms / 2 && d.ns < r.deadlines[k] + r.period * Ms / 2)
                    std::fprintf(stderr, " %+.3f (%dx%d)", double(d.ns - r.deadlines[k]) / 1e6, d.width, d.height);
            std::fprintf(stderr, "\n");
        }
    }
    return r;
}

struct Side {
    std::vector<Round> rounds;
    // The onset errors of every number, or only of those whose drawing
    // thread kept its processor (`kept`): a number whose thread, or whose
    // round's first number's thread, had the processor taken from under it
    // in its last stretch is left out and counted in `out`.
    std::vector<double> errors(bool kept = false, int* out = nullptr) const
    {
        return collect(kept, out, [](const Round& r, std::size_t k) { return r.errors[k - 1]; });
    }
    std::vector<double> after(bool first) const
    {
        std::vector<double> all;
        for (const Round& r : rounds)
            for (std::size_t k = 0; k < r.after.size(); ++k)
                if ((k == 0) == first)
                    all.push_back(r.after[k]);
        return all;
    }
    // The program's own part of the onset errors: how late it handed each
    // number over against how late it handed over the round's first, the
    // numbers whose main thread lost its processor left out.
    std::vector<double> ownErrors(int* out = nullptr) const
    {
        return collect(true, out, [](const Round& r, std::size_t k) {
            return double((r.handed[k] - r.deadlines[k]) - (r.handed[0] - r.deadlines[0])) / 1e6;
        });
    }
    template <typename Value>
    std::vector<double> collect(bool kept, int* out, Value value) const
    {
        std::vector<double> all;
        int left = 0;
        for (const Round& r : rounds) {
            if (!r.complete)
                continue;
            const bool told = r.last.size() == r.handed.size();
            for (std::size_t k = 1; k < r.handed.size(); ++k) {
                if (kept && told && (r.last[0].taken() || r.last[k].taken())) {
                    ++left;
                    continue;
                }
                all.push_back(value(r, k));
            }
        }
        if (out)
            *out = left;
        return all;
    }
    int incomplete() const
    {
        return int(std::count_if(rounds.begin(), rounds.end(), [](const Round& r) { return !r.complete; }));
    }
    std::size_t extra() const
    {
        std::size_t n = 0;
        for (const Round& r : rounds)
            n += r.extra.size();
        return n;
    }
};

struct Figures {
    double median, p99, max;
};

Figures figures(const std::vector<double>& errors)
{
    return {Bench_AbsQuantile(errors, 0.5), Bench_AbsQuantile(errors, 0.99), Bench_AbsMax(errors)};
}

constexpr double TargetRatio = 1.5;
// The bare client's worst number on a quiet machine stays under this; past
// it the machine was disturbed in those seconds.
constexpr double BareFloorMaxMs = 2.0;

// The program's figures against the bare client's.
bool withinRatio(const Figures& k, const Figures& b)
{
    return k.p99 <= TargetRatio * b.p99 && k.max <= TargetRatio * b.max;
}

// The verdict counts every number: the side whose drawing thread loses its
// processor more often is not told apart from the machine by that alone.
bool onTarget(const Side& kelvora, const Side& bare)
{
    return kelvora.incomplete() == 0 && bare.incomplete() == 0 && !kelvora.errors().empty()
        && withinRatio(figures(kelvora.errors()), figures(bare.errors()));
}

// The program's numbers more than 1 ms off the round's usual lateness, each
// with what the bare client's rounds on either side of it met: the program
// is late through its own doing where they were not.
void printLate(const Side& kelvora, const Side& bare)
{
    for (std::size_t i = 0; i < kelvora.rounds.size(); ++i) {
        const Round& r = kelvora.rounds[i];
        if (!r.complete)
            continue;
        const double usual = Bench_Quantile(r.after, 0.5);
        for (std::size_t k = 0; k < r.after.size(); ++k) {
            if (r.after[k] - usual <= 1.0)
                continue;
            const double bareBefore = i < bare.rounds.size() ? Bench_AbsMax(bare.rounds[i].errors) : NAN;
            const double bareAfter = i + 1 < bare.rounds.size() ? Bench_AbsMax(bare.rounds[i + 1].errors) : NAN;
            std::printf("      round %2zu number %2zu: reported %.2f ms after its deadline (the round's usual %.2f),"
                        " handed over %+.2f ms, drawn %.1f ms ahead, its main thread off its processor %.2f ms;"
                        " the host took %.0f ms in the round; bare client's max %.2f ms before, %.2f ms after\n",
                        i + 1, k + 1, r.after[k], usual, double(r.handed[k] - r.deadlines[k]) / 1e6, r.drawnAhead[k],
                        k < r.last.size() ? r.last[k].offMs : NAN, r.stolenMs, bareBefore, bareAfter);
        }
    }
}

void printExtra(const Side& side, const char* who)
{
    if (side.extra() == 0)
        return;
    std::printf("   %zu drawing(s) of %s that were no number's, ms from the nearest deadline:", side.extra(), who);
    for (const Round& r : side.rounds)
        for (const long long t : r.extra) {
            long long nearest = 0;
            for (const long long d : r.deadlines)
                if (nearest == 0 || std::llabs(t - d) < std::llabs(t - nearest))
                    nearest = d;
            std::printf(" %+.2f", double(t - nearest) / 1e6);
        }
    std::printf("\n");
}

// Which processors a side's numbers ended their last stretch on, and how
// many of them had the processor taken there: processor:numbers/taken.
void printProcessors(const Side& side, const char* who)
{
    std::map<int, std::pair<int, int>> on;
    for (const Round& r : side.rounds)
        for (const Stretch& l : r.last) {
            ++on[l.cpu].first;
            on[l.cpu].second += l.taken() ? 1 : 0;
        }
    std::printf("   processors of %s's numbers (processor:numbers/taken):", who);
    for (const auto& [cpu, n] : on)
        std::printf(" %d:%d/%d", cpu, n.first, n.second);
    std::printf("\n");
}

bool allWithin = true;

void printConfiguration(const char* what, const Side& kelvora, const Side& bare, double stolenMs, double seconds,
                        bool verdict)
{
    int kOut = 0, bOut = 0;
    const Figures k = figures(kelvora.errors()), b = figures(bare.errors());
    const Figures kKept = figures(kelvora.errors(true, &kOut)), bKept = figures(bare.errors(true, &bOut));
    const bool ok = onTarget(kelvora, bare);
    if (verdict)
        allWithin = allWithin && ok;
    std::printf("%-22s %2zu rounds  median %6.3f  p99 %6.3f  max %6.3f ms | bare Xlib median %6.3f  p99 %6.3f  max"
                " %6.3f ms | p99 %.2fx, max %.2fx (<= %.1fx) %s\n",
                what, kelvora.rounds.size(), k.median, k.p99, k.max, b.median, b.p99, b.max,
                b.p99 > 0 ? k.p99 / b.p99 : 0.0, b.max > 0 ? k.max / b.max : 0.0, TargetRatio,
                ok ? "ok" : verdict ? "OVER" : "over, measured again");
    std::printf("   numbers whose drawing thread, or their round's first number's, had its processor taken for over"
                " %.1f ms in the last stretch: program %d, bare %d; without them, program p99 %.3f, max %.3f ms,"
                " bare p99 %.3f, max %.3f ms\n",
                Stretch::LostProcessorMs, kOut, bOut, kKept.p99, kKept.max, bKept.p99, bKept.max);
    const auto spread = [](const std::vector<double>& v) {
        return QString::asprintf("median %.3f, max %.3f ms", Bench_Quantile(v, 0.5),
                                 v.empty() ? NAN : *std::max_element(v.begin(), v.end()));
    };
    std::printf("   reported after the deadline: program %s (first numbers %s), bare %s (first numbers %s)\n",
                qPrintable(spread(kelvora.after(false))), qPrintable(spread(kelvora.after(true))),
                qPrintable(spread(bare.after(false))), qPrintable(spread(bare.after(true))));
    std::printf("   the host took %.0f ms of processor time from this machine during these %.0f s (steal, %.2f%% of all"
                " %ld processors' time)\n",
                stolenMs, seconds, 100.0 * stolenMs / (seconds * 1e3 * double(sysconf(_SC_NPROCESSORS_ONLN))),
                sysconf(_SC_NPROCESSORS_ONLN));
    if (kelvora.incomplete() || bare.incomplete())
        std::printf("   rounds without a drawing for every number: program %d, bare %d\n", kelvora.incomplete(),
                    bare.incomplete());
    const Figures own = figures(kelvora.ownErrors());
    std::printf("   handed over against the round's first number: program p99 %.3f, max %.3f ms\n", own.p99, own.max);
    printProcessors(kelvora, "the program");
    printProcessors(bare, "the bare client");
    printExtra(kelvora, "the program");
    printExtra(bare, "the bare client");
    printLate(kelvora, bare);
}

// Why a miss was the machine's, or nothing when it may be the program's:
// the host took processor time, the bare client missed its own floor, or
// the program's own part was within the target (its hand-overs, without
// the numbers whose thread lost its processor), so that what made the miss
// came after the program had handed its numbers over, in the server's and
// the watcher's seconds, which the bare client meets at other moments.
std::string disturbance(const Side& kelvora, const Side& bare, double stolenMs)
{
    if (stolenMs > Bench_StealDisturbedMs)
        return "the host took processor time from the machine";
    if (Bench_AbsMax(bare.errors()) > BareFloorMaxMs)
        return "the bare client missed its own floor";
    int lost = 0;
    const std::vector<double> own = kelvora.ownErrors(&lost);
    if (own.empty() || !withinRatio(figures(own), figures(bare.errors())))
        return {};
    return lost ? "the program's hand-overs were within the target but for numbers whose main thread lost its processor"
                : "the program's hand-overs were within the target, the miss came after them";
}

// A configuration's rounds, of the program and of the bare client.
struct Configuration {
    Side kelvora, bare;
};

QStringList listOf(const char* name, const char* otherwise)
{
    return qEnvironmentVariable(name, QString::fromLatin1(otherwise)).split(u',', Qt::SkipEmptyParts);
}

} // namespace

int main(int, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);
    const int rounds = qEnvironmentVariableIsSet("KELVORA_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("KELVORA_BENCH_ROUNDS") : 10;

    const Xvfb server;
    if (!server.ok()) {
        std::printf("xvfb: no Xvfb could be started (is the xvfb package installed?)\n");
        return 1;
    }
    XWatch watch(server.display());
    if (!watch.ok()) {
        std::printf("xvfb: the server %s has no DAMAGE extension\n", server.display().c_str());
        return 1;
    }
    const std::string display = "DISPLAY=" + server.display();
    std::string self = argv[0];
    {
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n > 0)
            self.assign(path, size_t(n));
    }
    // The program's side and the bare client are built beside this harness.
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    Child kelvora({folder + "xvfb_player"}, {display, "QT_QPA_PLATFORM=xcb"});
    Target label;
    label.box = true;
    int screenW = 0, screenH = 0, points = 0, frameX = 0, frameY = 0, frameW = 0, frameH = 0;
    for (int i = 0; i < 2; ++i) {
        const auto l = kelvora.waitLine(60000);
        if (!l) {
            std::printf("xvfb: the program did not open its training screen\n");
            return 1;
        }
        std::istringstream words(*l);
        std::string what;
        words >> what;
        if (what == "label")
            words >> label.window >> label.x >> label.y >> label.w >> label.h;
        else if (what == "screen")
            words >> screenW >> screenH >> points >> frameX >> frameY >> frameW >> frameH;
    }
    const std::string bareXlib = folder + "bare_xlib";
    // The bare client hands over a box as large as the one the program
    // hands over in the configurations at hand, cut from an image as wide as
    // the program's window, so that the server copies as many pixels, row by
    // row, from the same kind of memory. It goes in a corner of the screen
    // that the training screen leaves clear: a window over part of the label
    // would hide its drawings there.
    std::unique_ptr<Child> bare;
    Target bareTarget;
    const auto startBare = [&](int w, int h, int imageWidth) {
        bare.reset();
        bareTarget = Target{};
        const bool right = frameX + frameW + w <= screenW;
        const int x = right ? screenW - w : 0, y = screenH - h;
        bare = std::make_unique<Child>(std::vector<std::string>{bareXlib, std::to_string(w), std::to_string(h),
                                                                std::to_string(x), std::to_string(y),
                                                                std::to_string(imageWidth)},
                                       std::vector<std::string>{display});
        if (const auto l = bare->waitLine(10000); l && l->rfind("window ", 0) == 0)
            bareTarget.window = std::stoul(l->substr(7));
        if (bareTarget.window)
            return true;
        std::printf("xvfb: the bare Xlib client did not start\n");
        return false;
    };
    // The label's box is all of the label, in the training screen's window.
    if (!startBare(label.w, label.h, frameW))
        return 1;
    bool bareOnDisplay = false;
    std::printf("Xvfb %s, %dx%d, the full-screen display calibrated to %d pt, %d rounds of %d one-digit numbers per"
                " configuration\n",
                server.display().c_str(), screenW, screenH, points, rounds, Numbers);
    std::printf("   onsets are the server's drawings as a second connection sees them (DAMAGE); the bare Xlib client,"
                " measured the same way in the same seconds, is the method's own error\n");

    for (const QString& place : listOf("KELVORA_BENCH_PLACES", "label,display")) {
        const bool onDisplay = place == QLatin1String("display");
        if (onDisplay && !bareOnDisplay) {
            // The full-screen display hands over the box of the ink it
            // changes, which only a round shows: one round, not measured,
            // gives its size, the median of its drawings'.
            const Round shown = play(kelvora, "round display 100 " + std::to_string(Numbers), 100, watch, Target{});
            std::vector<double> widths, heights;
            for (const Drawing& d : shown.drawings) {
                widths.push_back(d.width);
                heights.push_back(d.height);
            }
            if (!shown.complete || widths.empty()) {
                std::printf("xvfb: the full-screen display's box could not be seen\n");
                return 1;
            }
            const int w = int(Bench_Quantile(widths, 0.5)), h = int(Bench_Quantile(heights, 0.5));
            std::printf("   the full-screen display hands over a box of about %dx%d of its %dx%d; the bare client's is as"
                        " large\n",
                        w, h, screenW, screenH);
            if (!startBare(w, h, screenW))
                return 1;
            bareOnDisplay = true;
        }
        for (const QString& periodText : listOf("KELVORA_BENCH_PERIODS", "100,1000")) {
            const int period = periodText.toInt();
            char what[64];
            std::snprintf(what, sizeof what, "xvfb %s, %d ms", onDisplay ? "display" : "label", period);
            std::fprintf(stderr, "measuring %s...\n", what);
            const std::string command = "round " + place.toStdString() + " " + std::to_string(period) + " "
                + std::to_string(Numbers);
            const std::string bareCommand = "round " + std::to_string(period) + " " + std::to_string(Numbers);
            Bench_MeasureUntilDecided(
                [&] {
                    Configuration c;
                    for (int r = 0; r < rounds; ++r) {
                        c.bare.rounds.push_back(play(*bare, bareCommand, period, watch, bareTarget));
                        c.kelvora.rounds.push_back(play(kelvora, command, period, watch, onDisplay ? Target{} : label));
                    }
                    // The bare client once more after the last round, so
                    // that every round of the program has one on either
                    // side.
                    c.bare.rounds.push_back(play(*bare, bareCommand, period, watch, bareTarget));
                    return c;
                },
                [](const Configuration& c) { return onTarget(c.kelvora, c.bare); },
                [](const Bench_Attempt<Configuration>& a) {
                    return disturbance(a.measured.kelvora, a.measured.bare, a.stolenMs);
                },
                [&](const Bench_Attempt<Configuration>& a, bool decides) {
                    printConfiguration(what, a.measured.kelvora, a.measured.bare, a.stolenMs, a.seconds, decides);
                });
        }
    }
    kelvora.send("quit");
    bare->send("quit");
    return allWithin ? 0 : 1;
}
