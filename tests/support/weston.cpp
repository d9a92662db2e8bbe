/*
 * Runs a private weston server with two client processes beside it, one that records its timeline
 * into a file and one that keeps it repainting, and turns that file into frames and commits. Start
 * brings them up in order, waiting for the server's socket before either client connects, and
 * succeeds only once more than ten frames can be read back. Read parses the whole file anew on
 * each call and keeps nothing between calls. The free functions at the end work on such a parsed
 * timeline, with times in nanoseconds, and rely on its frames being sorted.
 */
#include "support/weston.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <limits>

namespace {

// DISPLAY is removed so that a client cannot fall back to the X server of the surrounding session.
QProcessEnvironment clientEnvironment(const QString& runtime, const QString& socket)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

// Checks before it looks at the clock, so `ready` runs at least once; the thread sleeps between
// checks and no event loop runs meanwhile.
bool waitFor(const std::function<bool()>& ready, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Seconds and nanoseconds stand in two neighbouring groups: "[12, 500]" becomes 12'000'000'500.
qint64 timeOf(const QRegularExpressionMatch& m, int first)
{
    return m.captured(first).toLongLong() * 1'000'000'000 + m.captured(first + 1).toLongLong();
}

} // namespace

bool Weston::Installed()
{
    // weston-debug has to be there too, since Start records the timeline with it.
    return !QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("weston-simple-shm")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("weston-debug")).isEmpty();
}

// On a false return, processes already started keep running until the destructor ends them.
bool Weston::Start(bool xwayland)
{
    if (!Installed())
        return false;
    runtime = std::make_unique<QTemporaryDir>();
    // An XDG runtime folder must be open to its owner alone (mode 0700).
    QFile::setPermissions(runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    socket = QStringLiteral("kelvora-%1").arg(QCoreApplication::applicationPid());
    const QString config = runtime->filePath(QStringLiteral("weston.ini"));
    QFile ini(config);
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    // Repainting 16 ms before each frame makes the headless backend keep a
    // grid of about 17 ms (it repaints every 25 ms otherwise).
    ini.write("[core]\nrepaint-window=16\nidle-time=0\n[shell]\nlocking=false\n");
    // Closed before the server starts, so that the buffered settings are on disk when weston reads
    // them.
    ini.close();
    logFile = runtime->filePath(QStringLiteral("weston.log"));
    QStringList args{QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + socket,
                     QStringLiteral("--config=") + config, QStringLiteral("--debug"), QStringLiteral("--idle-time=0"),
                     QStringLiteral("--width=1024"), QStringLiteral("--height=768"), QStringLiteral("--log=") + logFile};
    if (xwayland)
        args << QStringLiteral("--xwayland");
    QProcessEnvironment env = clientEnvironment(runtime->path(), socket);
    // The name is that of the socket the server is about to create, so it must not be passed on as
    // a display to connect to.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    server.setProcessEnvironment(env);
    // What it and its XWayland say goes to its log, not to the test's output.
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral("weston"), args);
    // A started process does not accept clients yet; the socket's appearance in the runtime folder
    // is the sign that it is listening.
    if (!server.waitForStarted(5000) || !waitFor([&] { return QFile::exists(runtime->filePath(socket)); }, 5000))
        return false;
    if (xwayland) {
        const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        // The display number is known only from the log, which is read again in full on each try
        // until the line is there.
        const bool up = waitFor([&] {
            QFile log(logFile);
            if (!log.open(QIODevice::ReadOnly))
                return false;
            const QRegularExpressionMatch m = listening.match(QString::fromUtf8(log.readAll()));
            if (m.hasMatch())
                xDisplay = m.captured(1);
            return m.hasMatch();
        }, 5000);
        if (!up)
            return false;
    }
    timelineFile = runtime->filePath(QStringLiteral("timeline.json"));
    timeline.setProcessEnvironment(clientEnvironment(runtime->path(), socket));
    timeline.start(QStringLiteral("weston-debug"), {QStringLiteral("-o"), timelineFile, QStringLiteral("timeline")});
    animation.setProcessEnvironment(clientEnvironment(runtime->path(), socket));
    animation.start(QStringLiteral("weston-simple-shm"), {});
    if (!timeline.waitForStarted(3000) || !animation.waitForStarted(3000))
        return false;
    // Frames come once the animation runs.
    return waitFor([&] { return Read().frames.size() > 10; }, 5000);
}

Weston::~Weston()
{
    // The clients go before the server they are connected to. The runtime folder is deleted after
    // this body, as the member declared first is destroyed last.
    for (QProcess* p : {&animation, &timeline, &server}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(3000))
            p->kill();
        p->waitForFinished(1000);
    }
}

Weston::Timeline Weston::Read() const
{
    Timeline t;
    QFile f(timelineFile);
    if (!f.open(QIODevice::ReadOnly))
        return t;
    static const QRegularExpression surface(QStringLiteral("\"id\":(\\d+), \"type\":\"weston_surface\", \"desc\":\"(.*)\""));
    static const QRegularExpression event(QStringLiteral("\"T\":\\[(\\d+), (\\d+)\\], \"N\":\"(\\w+)\"(?:, \"ws\":(\\d+))?"));
    static const QRegularExpression vblank(QStringLiteral("\"vblank_monotonic\":\\[(\\d+), (\\d+)\\]"));
    // The surfaces whose damage went into the repaint under way, until
    // the repaint's frame is shown.
    std::vector<std::size_t> flushed;
    qint64 repaintBegan = -1;
    std::map<int, std::size_t> latestCommit;  // by surface, not yet in a repaint
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (const QRegularExpressionMatch m = surface.match(line); m.hasMatch()) {
            t.surfaces[m.captured(1).toInt()] = m.captured(2);
            continue;
        }
        const QRegularExpressionMatch m = event.match(line);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(3);
        // -1 stands for an event that names no surface; the damage events below need one.
        const int ws = m.captured(4).isEmpty() ? -1 : m.captured(4).toInt();
        if (name == QLatin1String("core_commit_damage") && ws >= 0) {
            t.commits.push_back({ws, timeOf(m, 1), -1});
            latestCommit[ws] = t.commits.size() - 1;
        } else if (name == QLatin1String("core_flush_damage") && ws >= 0) {
            // Every commit of this surface not yet shown goes with it.
            for (std::size_t i = t.commits.size(); i-- > 0;) {
                // Walks back from the newest commit and stops at the first one already taken,
                // since the flush that took it took the older ones too. With this surface's
                // commits at 0, 2 and 5 and 0 already shown, 5 and 2 are added. Indexes are kept,
                // not pointers, because `commits` still grows.
                if (t.commits[i].surface != ws)
                    continue;
                if (t.commits[i].shown >= 0 || std::find(flushed.begin(), flushed.end(), i) != flushed.end())
                    break;
                flushed.push_back(i);
            }
        } else if (name == QLatin1String("core_repaint_begin")) {
            repaintBegan = timeOf(m, 1);
        } else if (name == QLatin1String("core_repaint_finished")) {
            const QRegularExpressionMatch v = vblank.match(line);
            // Without a vblank time no frame is recorded, and the flushed commits wait for the
            // next repaint that has one.
            if (!v.hasMatch())
                continue;
            const qint64 shown = timeOf(v, 1);
            t.frames.push_back(shown);
            // A recording can begin in the middle of a repaint; that frame then has no entry in
            // `began`.
            if (repaintBegan >= 0)
                t.began[shown] = repaintBegan;
            repaintBegan = -1;
            for (std::size_t i : flushed)
                t.commits[i].shown = shown;
            flushed.clear();
        }
    }
    // The binary searches below need ascending order, and repaints with the same vblank time count
    // as one frame.
    std::sort(t.frames.begin(), t.frames.end());
    t.frames.erase(std::unique(t.frames.begin(), t.frames.end()), t.frames.end());
    return t;
}

qint64 Weston_ShownAt(const Weston::Timeline& timeline, const QString& surfaceText, qint64 handedOver, qint64 withinNs)
{
    for (const Weston::Timeline::Commit& c : timeline.commits) {
        // Handed over at 100 ms with the default 60 ms, commits from 99 to 160 ms qualify, both
        // ends included.
        if (c.at < handedOver - 1'000'000 || c.at > handedOver + withinNs)
            continue;
        const auto s = timeline.surfaces.find(c.surface);
        // The first match decides, so the result is also -1 when that commit has not been shown
        // yet.
        if (s != timeline.surfaces.end() && s->second.contains(surfaceText))
            return c.shown;
    }
    return -1;
}

NearestFrame Weston_Nearest(const Weston::Timeline& timeline, qint64 ns)
{
    NearestFrame n;
    const auto after = std::lower_bound(timeline.frames.begin(), timeline.frames.end(), ns);
    // The comparison needs one frame before `ns` and one at or after it; otherwise `frame` stays
    // -1, as it does for an empty timeline.
    if (after == timeline.frames.end() || after == timeline.frames.begin())
        return n;
    const qint64 later = *after, earlier = *std::prev(after);
    // With frames at 100 and 117, 110 is 7 from the later and 10 from the earlier: the frame is
    // 117 and the margin 3. An exact tie goes to the earlier frame, with margin 0.
    n.frame = later - ns < ns - earlier ? later : earlier;
    n.tieMarginNs = std::llabs((later - ns) - (ns - earlier));
    return n;
}

// Counts `from` but not `to`: with frames at 100, 117 and 134, from 100 to 134 gives 2, the number
// of steps between them. The result is negative when `to` lies frames before `from`.
qint64 Weston_FramesBetween(const Weston::Timeline& timeline, qint64 from, qint64 to)
{
    const auto a = std::lower_bound(timeline.frames.begin(), timeline.frames.end(), from);
    const auto b = std::lower_bound(timeline.frames.begin(), timeline.frames.end(), to);
    return qint64(b - a);
}
