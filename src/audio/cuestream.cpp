#include "audio/cuestream.h"

#include "audio/port.h"
#include "audio/wave.h"
#include "core/clock.h"
#include "core/cuetiming.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>

namespace {

// How often the stream's thread tops the stream up: often enough that its
// short queue never runs dry.
constexpr int FeedMs = 2;
// A stream plays in real time once the server has played more than its
// queue and this since it began, or resumed, to play: until then a held
// back stream looks the same as a playing one.
constexpr qint64 RealTimeMarginNs = 3'000'000;

std::atomic<int> idleMs{5000};

// A cue decoded as 16-bit mono at the stream's rate, in the stream's
// format: every channel the same, each sample in the format's kind.
QByteArray inFormat(const QByteArray& mono, const QAudioFormat& format)
{
    if (format.channelCount() == 1 && format.sampleFormat() == QAudioFormat::Int16)
        return mono;
    const qsizetype frames = mono.size() / 2;
    const int channels = format.channelCount(), sampleBytes = format.bytesPerSample();
    QByteArray out(frames * format.bytesPerFrame(), '\0');
    const auto* in = reinterpret_cast<const qint16*>(mono.constData());
    char* to = out.data();
    for (qsizetype i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c, to += sampleBytes) {
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8:
                *reinterpret_cast<quint8*>(to) = quint8((in[i] >> 8) + 128);
                break;
            case QAudioFormat::Int16:
                *reinterpret_cast<qint16*>(to) = in[i];
                break;
            case QAudioFormat::Int32:
                *reinterpret_cast<qint32*>(to) = qint32(in[i]) * 65536;
                break;
            default:
                *reinterpret_cast<float*>(to) = float(in[i]) / 32768.0f;
                break;
            }
        }
    }
    return out;
}

} // namespace

CueStream::CueStream()
{
    useFormat(Port_Format(QAudioDevice()));
}

CueStream::~CueStream() = default;

void CueStream::useFormat(const QAudioFormat& f)
{
    if (f == format)
        return;
    format = f;
    frameBytes = format.bytesPerFrame();
    bytesPerSecond = qint64(format.sampleRate()) * frameBytes;
    silence = QByteArray(int(frames(nsToBytes(qint64(Cue_QueueMs) * 1'000'000))) * 4,
                         format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : '\0');
    // The cues read so far are in another format.
    read.clear();
}

qint64 CueStream::bytesToNs(qint64 bytes) const
{
    return bytes * 1'000'000'000 / bytesPerSecond;
}

qint64 CueStream::nsToBytes(qint64 ns) const
{
    return ns * bytesPerSecond / 1'000'000'000;
}

qint64 CueStream::frames(qint64 bytes) const
{
    return bytes / frameBytes * frameBytes;
}

void CueStream::Idle_Set(int ms)
{
    idleMs = ms;
}

// ---- the main thread's requests

void CueStream::Know(const QStringList& cueFiles)
{
    QMetaObject::invokeMethod(this, [this, cueFiles] {
        bool added = false;
        for (const QString& path : cueFiles)
            if (!files.contains(path)) {
                files << path;
                added = true;
            }
        if (added)
            readFiles();
    }, Qt::QueuedConnection);
}

void CueStream::Prime()
{
    {
        std::lock_guard guard(lock);
        // A stream opened for this alone pauses once it plays.
        if (!isOpen)
            onlyPrimed = true;
    }
    QMetaObject::invokeMethod(this, [this] { open(false); }, Qt::QueuedConnection);
}

void CueStream::Ready()
{
    {
        std::lock_guard guard(lock);
        wakePosted = true;
        onlyPrimed = false;
    }
    QMetaObject::invokeMethod(this, [this] { open(true); }, Qt::QueuedConnection);
}

void CueStream::Play(const QString& path, qint64 dueNs)
{
    bool wake = false;
    {
        std::lock_guard guard(lock);
        // A stream that is paused or closed has nothing sounding to stop, so
        // a stop alone leaves it as it is.
        wake = !path.isEmpty() && !running && !wakePosted;
        wakePosted = wakePosted || wake;
        if (!path.isEmpty())
            onlyPrimed = false;
        wantedPath = path;
        wantedDue = dueNs;
        wantedAt = Clock_Now();
        ++asked;
    }
    if (wake)
        QMetaObject::invokeMethod(this, [this] { open(true); }, Qt::QueuedConnection);
}

void CueStream::Shut()
{
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::BlockingQueuedConnection);
}

SoundStreamReport CueStream::Report_Now() const
{
    std::lock_guard guard(lock);
    SoundStreamReport r = report;
    r.open = isOpen;
    r.ready = isReady;
    r.paused = isPaused;
    return r;
}

// ---- the stream's thread

void CueStream::readFiles()
{
    for (const QString& path : files) {
        const QFileInfo info(path);
        File& known = read[path];
        if (!info.isFile()) {
            known = File{};
        } else if (info.size() != known.size || info.lastModified() != known.modified) {
            const std::optional<QByteArray> pcm = Wave_Decode(path, format.sampleRate());
            known.cue = pcm ? std::make_shared<const QByteArray>(inFormat(*pcm, format)) : nullptr;
            known.size = info.size();
            known.modified = info.lastModified();
        }
    }
}

Cue CueStream::cueOf(const QString& path)
{
    if (!read.contains(path)) {
        if (!files.contains(path))
            files << path;
        readFiles();
    }
    return read.value(path).cue;
}

void CueStream::setRunning(bool now)
{
    std::lock_guard guard(lock);
    running = now;
}

void CueStream::stamp(qint64 SoundStreamReport::*field, qint64 at)
{
    std::lock_guard guard(lock);
    if (report.*field < 0)
        report.*field = at;
}

void CueStream::open(bool resuming)
{
    if (resuming) {
        std::lock_guard guard(lock);
        wakePosted = false;
    }
    if (sink) {
        readFiles();
        if (resuming && isPaused)
            resume();
        return;
    }
    {
        std::lock_guard guard(lock);
        report.openingAt = Clock_Now();
        report.listedAt = report.connectedAt = report.readyAt = -1;
    }
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    stamp(&SoundStreamReport::listedAt, Clock_Now());
    if (!output.isNull())
        useFormat(Port_Format(output));
    readFiles();
    if (output.isNull())
        return;  // no sound output: silence, tried again at the next cue or round
    sink = new QAudioSink(output, format, this);
    sink->setBufferSize(int(frames(nsToBytes(qint64(Cue_QueueMs) * 1'000'000))));
    out = sink->start();
    if (!out) {
        delete sink;
        sink = nullptr;
        return;
    }
    stamp(&SoundStreamReport::connectedAt, Clock_Now());
    bufferNs = bytesToNs(sink->bufferSize());
    written = 0;
    processedFrom = 0;
    lastSound = Clock_Now();
    // A cue asked for while no stream was open is taken by the first feed.
    playing = nullptr;
    if (!feeder) {
        feeder = new QTimer(this);
        feeder->setTimerType(Qt::PreciseTimer);
        feeder->setInterval(FeedMs);
        connect(feeder, &QTimer::timeout, this, [this] { feed(); });
    }
    feeder->start();
    {
        std::lock_guard guard(lock);
        ++report.opened;
    }
    isReady = false;
    isPaused = false;
    isOpen = true;
    setRunning(true);
    feed();
}

void CueStream::close()
{
    setRunning(false);
    if (feeder)
        feeder->stop();
    if (sink) {
        sink->stop();
        delete sink;
    }
    sink = nullptr;
    out = nullptr;
    playing = nullptr;
    isReady = false;
    isPaused = false;
    isOpen = false;
}

void CueStream::pause()
{
    feeder->stop();
    sink->suspend();
    isPaused = true;
    std::lock_guard guard(lock);
    ++report.pauses;
}

void CueStream::resume()
{
    const qint64 t0 = Clock_Now();
    sink->resume();
    const qint64 t1 = Clock_Now();
    isPaused = false;
    // The server may hold a resumed stream back too (a sink it suspended
    // meanwhile wakes first): it plays in real time again once a queue has
    // gone since.
    isReady = false;
    processedFrom = bytesToNs(written - queuedBytes());
    // Idle again only a while after this.
    lastSound = t1;
    {
        std::lock_guard guard(lock);
        report.resumeNs = t1 - t0;
    }
    feeder->start();
    setRunning(true);
    feed();
}

qint64 CueStream::writeSilence(qint64 bytes)
{
    qint64 done = 0;
    while (done < bytes) {
        const qint64 n = out->write(silence.constData(), std::min<qint64>(bytes - done, silence.size()));
        if (n <= 0)
            break;
        done += n;
    }
    written += done;
    return done;
}

bool CueStream::closedByServer()
{
    if (sink->state() != QAudio::StoppedState)
        return false;
    close();
    return true;
}

qint64 CueStream::queuedBytes() const
{
    const qint64 processed = nsToBytes(sink->processedUSecs() * 1000);
    return Port_Queued({written, processed, sink->bufferSize(), sink->bytesFree()});
}

qint64 CueStream::measureQueue(qint64 now)
{
    const qint64 queued = queuedBytes();
    const qint64 processedNs = bytesToNs(written - queued);
    // A fresh or resumed stream may be held back by the server until its
    // sink catches up: it plays in real time once more than a queue has
    // gone since it began.
    if (!isReady && processedNs - processedFrom > bufferNs + RealTimeMarginNs) {
        isReady = true;
        lastSound = now;
        stamp(&SoundStreamReport::readyAt, now);
    }
    return bytesToNs(queued);
}

void CueStream::takeRequest(qint64 now)
{
    QString path;
    bool stale = false;
    {
        std::lock_guard guard(lock);
        if (asked == taken)
            return;
        taken = asked;
        path = wantedPath;
        // Only a cue asked for at once can wait for a stream.
        // A tick still waiting for its moment (the stream held back) that a
        // later request replaces never sounds.
        if (playing && !started && due >= 0)
            ++report.dropped;
        due = wantedDue;
        stale = due < 0 && now - wantedAt > StaleNs;
    }
    playing = stale || path.isEmpty() ? nullptr : cueOf(path);
    position = 0;
    started = false;
}

void CueStream::dropTick()
{
    playing = nullptr;
    std::lock_guard guard(lock);
    ++report.dropped;
}

bool CueStream::writeCue(qint64 now, qint64& queuedNs, qint64& room)
{
    if (!started) {
        const qint64 heardAt = now + queuedNs;
        const qint64 gap = due > heardAt ? frames(nsToBytes(due - heardAt)) : 0;
        // A tick that would come late is dropped, and so is one due now on a
        // stream that does not yet play in real time (where it would be
        // heard is not known); one due later waits, in silence, as it may
        // play by then.
        if (due >= 0 && (heardAt > due + Cue_TickSlackNs || (gap == 0 && !isReady))) {
            dropTick();
            return true;  // silence instead
        }
        if (gap > 0) {
            const qint64 n = writeSilence(std::min(room, gap));
            room -= n;
            queuedNs += bytesToNs(n);
            // The rest of the wait at the next top-up, measured anew.
            return n == gap && room > 0;
        }
        started = true;
        std::lock_guard guard(lock);
        report.due = due;
        report.heardAt = heardAt;
        report.writtenAt = now;
        if (due >= 0) {
            ++report.ticks;
            report.worstTickNs = std::max(report.worstTickNs, heardAt - due);
        }
    }
    if (position < playing->size()) {
        const qint64 n = out->write(playing->constData() + position, std::min(room, playing->size() - position));
        if (n <= 0)
            return false;
        position += n;
        written += n;
        room -= n;
        queuedNs += bytesToNs(n);
        return room > 0;
    }
    // The cue is written whole: a file replaced since is read anew for the
    // next one, here and not in the number's tick.
    playing = nullptr;
    lastSound = now;
    readFiles();
    return true;
}

void CueStream::pauseWhenIdle(qint64 now)
{
    // Idle from the moment it plays in real time (a stream still held back
    // is one a round is waiting for) and from the last cue's end; at once
    // when only got ready.
    if (playing || !isReady)
        return;
    bool idle = false;
    {
        std::lock_guard guard(lock);
        // A request that came meanwhile keeps it going: a paused stream
        // would not see it.
        idle = asked == taken && (onlyPrimed || now - lastSound > qint64(idleMs) * 1'000'000);
        if (idle)
            running = false;
    }
    if (idle)
        pause();
}

void CueStream::feed()
{
    if (!sink || closedByServer())
        return;
    Port_Kick(*sink);
    const qint64 now = Clock_Now();
    qint64 queuedNs = measureQueue(now);
    takeRequest(now);
    qint64 room = frames(sink->bytesFree());
    bool more = room > 0;
    while (more && playing)
        more = writeCue(now, queuedNs, room);
    if (more && room > 0 && !playing && writeSilence(room) < room)
        return;
    pauseWhenIdle(now);
}
