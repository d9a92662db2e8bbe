#include "audio/cuestream.h"

#include "audio/wave.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#endif

namespace {

// The queue asked of the sound server. Short, so that a cue asked for a
// few milliseconds before it is due can still be placed; the stream's own
// thread tops it up often enough that it never runs dry.
constexpr int QueueMs = 10;
constexpr int FeedMs = 2;

std::atomic<int> idleMs{5000};

#ifdef Q_OS_WIN
// The format a Windows device mixes in (its shared-mode format), asked of
// the device itself: Qt 6.4's preferredFormat() is a fixed 44.1 kHz stereo
// whatever the device does. Invalid where it cannot be had.
QAudioFormat mixFormat(const QAudioDevice& output)
{
    QAudioFormat format;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IMMDeviceEnumerator* devices = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    WAVEFORMATEX* mix = nullptr;
    if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                   reinterpret_cast<void**>(&devices)))) {
        const QString id = QString::fromUtf8(output.id());
        if (FAILED(devices->GetDevice(reinterpret_cast<LPCWSTR>(id.utf16()), &device)))
            devices->GetDefaultAudioEndpoint(eRender, eMultimedia, &device);
    }
    if (device && SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client)))
        && SUCCEEDED(client->GetMixFormat(&mix))) {
        bool isFloat = mix->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
        if (mix->wFormatTag == WAVE_FORMAT_EXTENSIBLE && mix->cbSize >= 22)
            // The sub-format's first field is the format tag it stands for.
            isFloat = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(mix)->SubFormat.Data1 == WAVE_FORMAT_IEEE_FLOAT;
        format.setSampleRate(int(mix->nSamplesPerSec));
        format.setChannelCount(mix->nChannels);
        format.setSampleFormat(isFloat ? QAudioFormat::Float
                               : mix->wBitsPerSample == 8  ? QAudioFormat::UInt8
                               : mix->wBitsPerSample == 16 ? QAudioFormat::Int16
                               : mix->wBitsPerSample == 32 ? QAudioFormat::Int32
                                                           : QAudioFormat::Unknown);
        CoTaskMemFree(mix);
    }
    if (client)
        client->Release();
    if (device)
        device->Release();
    if (devices)
        devices->Release();
    if (SUCCEEDED(com))
        CoUninitialize();
    return format;
}
#endif

// The stream's format. On PulseAudio, 16-bit mono at 44.1 kHz, which the
// server converts. On Windows, the device's own mix format: Qt 6.4 hands any
// other format to Media Foundation's resampler, which under Wine failed on
// every few writes (the cues cut or lost) and blocked for seconds on a
// write the device had no room for, and passes the device's own format
// through untouched.
QAudioFormat streamFormat(const QAudioDevice& output)
{
#ifdef Q_OS_WIN
    if (!output.isNull()) {
        const QAudioFormat own = mixFormat(output);
        if (own.isValid() && own.sampleFormat() != QAudioFormat::Unknown)
            return own;
    }
#else
    Q_UNUSED(output);
#endif
    QAudioFormat format;
    format.setSampleRate(CueStream::Rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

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

CueStream::CueStream(const QStringList& cueFiles)
    : files(cueFiles)
{
    useFormat(streamFormat(QAudioDevice()));
}

void CueStream::useFormat(const QAudioFormat& f)
{
    if (f == format)
        return;
    format = f;
    frameBytes = format.bytesPerFrame();
    bytesPerSecond = qint64(format.sampleRate()) * frameBytes;
    silence = QByteArray(int(bytesPerSecond * QueueMs / 1000) / frameBytes * frameBytes * 4,
                         format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : '\0');
    // The cues read so far are in another format.
    read.clear();
}

qint64 CueStream::bytesToNs(qint64 bytes) const
{
    return bytes * 1'000'000'000 / bytesPerSecond;
}

qint64 CueStream::frames(qint64 bytes) const
{
    return bytes / frameBytes * frameBytes;
}

CueStream::~CueStream() = default;

qint64 CueStream::Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CueStream::Idle_Set(int ms)
{
    idleMs = ms;
}

void CueStream::Ready()
{
    {
        std::lock_guard guard(lock);
        wakePosted = true;
    }
    QMetaObject::invokeMethod(this, [this] { open(); }, Qt::QueuedConnection);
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
        wantedPath = path;
        wantedDue = dueNs;
        wantedAt = Now();
        ++asked;
    }
    if (wake)
        QMetaObject::invokeMethod(this, [this] { open(); }, Qt::QueuedConnection);
}

void CueStream::Shut()
{
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::BlockingQueuedConnection);
}

CueStream::Report CueStream::Report_Now() const
{
    std::lock_guard guard(lock);
    Report r = report;
    r.open = isOpen;
    r.ready = isReady;
    r.paused = isPaused;
    return r;
}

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
    if (!read.contains(path))
        readFiles();
    return read.value(path).cue;
}

void CueStream::setRunning(bool now)
{
    std::lock_guard guard(lock);
    running = now;
}

void CueStream::open()
{
    {
        std::lock_guard guard(lock);
        wakePosted = false;
    }
    if (sink) {
        readFiles();
        if (isPaused)
            resume();
        return;
    }
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (!output.isNull())
        useFormat(streamFormat(output));
    readFiles();
    if (output.isNull())
        return;  // no sound output: silence, tried again at the next cue or round
    sink = new QAudioSink(output, format, this);
    sink->setBufferSize(int(frames(bytesPerSecond * QueueMs / 1000)));
    out = sink->start();
    if (!out) {
        delete sink;
        sink = nullptr;
        return;
    }
    bufferUs = bytesToNs(sink->bufferSize()) / 1000;
    written = 0;
    lastSound = Now();
    // A cue asked for while no stream was open is taken by the first feed,
    // and plays then unless its moment has long passed.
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
    const qint64 t0 = Now();
    sink->resume();
    const qint64 t1 = Now();
    isPaused = false;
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

void CueStream::feed()
{
    if (!sink)
        return;
    // A stream the server dropped: closed, to be opened again by the next
    // cue or round.
    if (sink->state() == QAudio::StoppedState) {
        close();
        return;
    }
#ifdef Q_OS_WIN
    // Qt's Windows sink stops its device when no write has come for as long
    // as the device's buffer lasts, and only a write starts it again; with
    // the buffer full (a device slow to start, as Wine's is at times) no
    // write can come, and the stream would stay silent for good. Suspended
    // and resumed, it starts the device on what the buffer holds.
    if (sink->state() == QAudio::IdleState && sink->bytesFree() == 0) {
        sink->suspend();
        sink->resume();
    }
#endif
    const qint64 now = Now();
#ifdef Q_OS_WIN
    // Qt's Windows sink counts what was written as processed; what is still
    // queued is what the device's buffer holds.
    const qint64 processedUs = bytesToNs(written - std::max<qint64>(0, sink->bufferSize() - sink->bytesFree())) / 1000;
#else
    const qint64 processedUs = sink->processedUSecs();
#endif
    // A fresh stream may be held back by the server until its sink catches
    // up: it plays in real time once more than its first queue has gone.
    if (!isReady && processedUs > bufferUs + 3000) {
        isReady = true;
        lastSound = now;
    }
    bool took = false, stale = false;
    QString path;
    {
        std::lock_guard guard(lock);
        if (asked != taken) {
            taken = asked;
            took = true;
            path = wantedPath;
            due = wantedDue;
            stale = now - wantedAt > StaleNs;
        }
    }
    if (took) {
        // A cue that waited for a stream longer than it can matter is given
        // up; a stop is taken however late.
        playing = stale || path.isEmpty() ? nullptr : cueOf(path);
        position = 0;
        started = false;
    }
    // When a sample written now is heard: after what is queued ahead of it.
    qint64 queuedNs = std::max<qint64>(0, bytesToNs(written) - processedUs * 1000);
    qint64 room = frames(sink->bytesFree());
    while (room > 0) {
        if (playing && !started) {
            const qint64 heardAt = now + queuedNs;
            if (due > heardAt) {
                const qint64 gap = frames((due - heardAt) * bytesPerSecond / 1'000'000'000);
                if (gap > 0) {
                    const qint64 n = writeSilence(std::min(room, gap));
                    if (n <= 0)
                        return;
                    room -= n;
                    queuedNs += bytesToNs(n);
                    if (n < gap)
                        return;  // the rest of the wait at the next feed
                    continue;
                }
            }
            started = true;
            std::lock_guard guard(lock);
            report.due = due;
            report.heardAt = now + queuedNs;
            report.writtenAt = now;
        }
        if (playing && position < playing->size()) {
            const qint64 n = out->write(playing->constData() + position, std::min(room, playing->size() - position));
            if (n <= 0)
                return;
            position += n;
            written += n;
            room -= n;
            queuedNs += bytesToNs(n);
            continue;
        }
        if (playing) {
            // The cue is written whole: a file replaced since is read anew
            // for the next one, here and not in the number's tick.
            playing = nullptr;
            lastSound = now;
            readFiles();
        }
        const qint64 n = writeSilence(room);
        if (n <= 0)
            return;
        room -= n;
    }
    // Idle from the moment it plays in real time (a stream still held back
    // is one a round is waiting for) and from the last cue's end. A request
    // that came meanwhile keeps it going: a paused stream would not see it.
    if (!playing && isReady && now - lastSound > qint64(idleMs) * 1'000'000) {
        bool idle = false;
        {
            std::lock_guard guard(lock);
            idle = asked == taken;
            if (idle)
                running = false;
        }
        if (idle)
            pause();
    }
}
