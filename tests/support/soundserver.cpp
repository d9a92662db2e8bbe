/*
 * Runs a private PulseAudio server with a null sink and records that sink's monitor, so that a
 * test can find when sounds really came out. Start the server first: it sets the environment
 * through which the recorder finds it. A reader thread appends samples and stamps each read with
 * the steady clock; the queries turn sample numbers into times from those stamps. Samples and
 * reads are shared between threads under one lock.
 */
#include "support/soundserver.h"

#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <iterator>
#include <limits>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

qint64 now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes a copy because it sorts. An even count gives the upper middle value, so 1, 2, 3, 4 gives
// 3; an empty list gives NaN.
double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

bool SoundServer::Start(bool suspendWhenIdle)
{
    // Checked before the environment is touched, so a machine without these programs is left as it
    // was.
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        return false;
    runtime = std::make_unique<QTemporaryDir>();
    socket = runtime->filePath(QStringLiteral("native"));
    // The program and the recorder find it through the environment, which
    // children inherit.
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    qputenv("PULSE_RUNTIME_PATH", runtime->path().toLocal8Bit());
    qputenv("PULSE_STATE_PATH", runtime->path().toLocal8Bit());
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -n the server loads no default configuration, only the modules named here. The idle
    // time of -1 keeps it running while no client is connected.
    QStringList args{QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--log-level=error"), QStringLiteral("--load=module-native-protocol-unix socket=") + socket,
                     QStringLiteral("--load=module-null-sink sink_name=bench")};
    if (suspendWhenIdle)
        args << QStringLiteral("--load=module-suspend-on-idle");
    server.start(QStringLiteral("pulseaudio"), args);
    if (!server.waitForStarted(3000))
        return false;
    // A started process is not yet listening, so the socket file is awaited for up to 100 * 30 ms,
    // about 3 seconds.
    for (int i = 0; i < 100 && !QFile::exists(socket); ++i)
        QThread::msleep(30);
    return QFile::exists(socket);
}

void SoundServer::Hold(bool held)
{
    QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("suspend-sink"), QStringLiteral("bench"),
                                                 held ? QStringLiteral("1") : QStringLiteral("0")});
}

void SoundServer::Kill()
{
    // A killed server cannot remove its own socket file, so that is done here once it has ended.
    server.kill();
    server.waitForFinished(2000);
    QFile::remove(socket);
}

SoundServer::~SoundServer()
{
    server.terminate();
    if (!server.waitForFinished(2000))
        server.kill();
}

bool MonitorRecording::Start()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The recorder's standard output becomes the write end of the pipe.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const char* args[] = {"parec", "--latency-msec=1", "--raw", "--format=s16le", "--rate=44100", "--channels=1",
                          "-d", "bench.monitor", nullptr};
    const int spawned = posix_spawnp(&recorder, "parec", &actions, nullptr, const_cast<char**>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end: while it stayed open, read would never report the end
    // after the recorder stops, and joining the reader would hang.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        recorder = 0;
        return false;
    }
    pipeFd = fds[0];
    reader = std::thread([this] {
        std::vector<qint16> chunk(256);
        std::size_t bytes = 0;  // of a sample cut between two reads
        for (;;) {
            const ssize_t n = read(pipeFd, reinterpret_cast<char*>(chunk.data()) + bytes, chunk.size() * 2 - bytes);
            // Stamped before the lock is taken, so that waiting for a query does not make the read
            // look late.
            const qint64 t = now();
            if (n <= 0)
                break;
            bytes += std::size_t(n);
            // A read may end inside a sample: 7 bytes are 3 samples and one byte, which is moved
            // to the front, and the next read continues behind it.
            const std::size_t whole = bytes / 2;
            std::lock_guard guard(lock);
            samples.insert(samples.end(), chunk.begin(), chunk.begin() + qsizetype(whole));
            // The end is one past the last sample of this read.
            reads.push_back({qint64(samples.size()), t});
            if (bytes % 2)
                reinterpret_cast<char*>(chunk.data())[0] = reinterpret_cast<char*>(chunk.data())[bytes - 1];
            bytes %= 2;
        }
    });
    // The recording is running once samples come.
    for (int i = 0; i < 200 && Size() == 0; ++i)
        QThread::msleep(10);
    // False after about 2 seconds without samples; the destructor still stops the recorder and the
    // thread.
    return Size() > 0;
}

// Ending the recorder first closes the pipe's last write end, which lets the reader's blocked read
// return. Only after the join is the read end closed, as the thread uses it until then.
MonitorRecording::~MonitorRecording()
{
    if (recorder > 0) {
        kill(recorder, SIGTERM);
        waitpid(recorder, nullptr, 0);
    }
    if (reader.joinable())
        reader.join();
    if (pipeFd >= 0)
        close(pipeFd);
}

qint64 MonitorRecording::Size() const
{
    std::lock_guard guard(lock);
    return qint64(samples.size());
}

// Estimates when sample 0 would have been heard, judged from the reads near this index. Delay can
// only make a stamp late, so the smallest estimate wins: reads ending at 2 and 2.5 seconds of
// samples, stamped 5.003 s and 5.501 s, give 3.003 and 3.001, and 3.001 is taken. The caller must
// hold the lock.
qint64 MonitorRecording::lineAt(qint64 index) const
{
    // Only the reads that hold the sample or came after it bound its time:
    // a sink that was suspended (a held stream) leaves a gap in time that
    // the sample numbers do not show, and the reads before the gap would
    // place a sample after it a gap too early.
    const auto lo = std::upper_bound(reads.begin(), reads.end(), index, [](qint64 i, const Read& r) { return i < r.end; });
    qint64 best = std::numeric_limits<qint64>::max();
    for (auto r = lo; r != reads.end() && r->end <= index + Rate; ++r)
        best = std::min(best, r->at - r->end * 1'000'000'000 / Rate);
    // Zero means that no read ends after this index.
    return best == std::numeric_limits<qint64>::max() ? 0 : best;
}

qint64 MonitorRecording::TimeOf(qint64 index) const
{
    std::lock_guard guard(lock);
    return lineAt(index) + index * 1'000'000'000 / Rate;
}

// The median shift, in milliseconds, of the estimated start from one second to the next. The first
// second is not used as a starting point, and a recording of three seconds or less gives NaN.
double MonitorRecording::Steadiness() const
{
    std::lock_guard guard(lock);
    std::vector<double> moves;
    for (qint64 at = 2 * Rate; at + Rate < qint64(samples.size()); at += Rate)
        moves.push_back(std::fabs(double(lineAt(at) - lineAt(at - Rate)) / 1e6));
    return median(moves);
}

// Takes every tenth read and measures, in milliseconds, how far its stamp lies from the line set
// by the reads after it.
double MonitorRecording::ReadDelay() const
{
    std::lock_guard guard(lock);
    std::vector<double> d;
    for (std::size_t i = 0; i < reads.size(); i += 10)
        d.push_back(double(reads[i].at - reads[i].end * 1'000'000'000 / Rate - lineAt(reads[i].end)) / 1e6);
    return median(d);
}

// The times must come from the same steady clock as the stamps. The lock is held throughout, so
// TimeOf cannot be called from in here.
std::vector<MonitorRecording::Sound> MonitorRecording::Sounds(qint64 fromNs, qint64 toNs) const
{
    std::lock_guard guard(lock);
    std::vector<Sound> found;
    // Roughly where those times are, a second wider, by the reads' own
    // times (the recording has gaps where its sink was suspended): the
    // sounds are timed exactly by the caller.
    const auto readAt = [this](qint64 ns) {
        return std::lower_bound(reads.begin(), reads.end(), ns, [](const Read& r, qint64 t) { return r.at < t; });
    };
    const auto first = readAt(fromNs - 1'000'000'000);
    const auto last = readAt(toNs + 1'000'000'000);
    // The end of the read before is the first sample of the first read in range.
    const qint64 from = first == reads.begin() ? 0 : std::prev(first)->end;
    const qint64 to = last == reads.end() ? qint64(samples.size()) : last->end;
    qint64 quiet = Rate;
    for (qint64 i = from; i < to; ++i) {
        // Up to 1000 either way counts as quiet, so faint noise starts no sound.
        if (std::abs(samples[std::size_t(i)]) <= 1000) {
            ++quiet;
            continue;
        }
        // Only more than a fiftieth of a second of quiet, 20 ms, splits two sounds; the brief low
        // samples where a wave crosses zero do not.
        if (quiet > Rate / 50 || found.empty())
            found.push_back({i, i});
        found.back().last = i;
        quiet = 0;
    }
    return found;
}

// Counts exact zeros only, both ends of the sound included: 5, 0, 0, 3, 0 gives 2. The sound must
// come from this recording, as its sample numbers are used unchecked.
qint64 MonitorRecording::LongestZeros(const Sound& s) const
{
    std::lock_guard guard(lock);
    qint64 longest = 0, run = 0;
    for (qint64 i = s.first; i <= s.last; ++i) {
        run = samples[std::size_t(i)] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}
