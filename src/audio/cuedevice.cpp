// The sound device, in a library of its own that the program loads only
// when a round is about to sound: until then neither Qt Multimedia nor the
// sound system's client is in memory, and the program starts without them.
//
// It keeps one audio stream open and feeds it itself: silence, and a cue's
// samples from the moment it is played. A stream per cue (QSoundEffect),
// measured on PulseAudio, lost up to a quarter of the 45 ms ticks at 100 to
// 300 ms apart, and one effect played again after a stop lost most of them;
// the open stream lost none. The cue files are read once, as 16-bit mono at
// 44.1 kHz whatever wave format they come in.
#include "core/littleendian.h"
#include "core/sounddevice.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMediaDevices>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int Rate = 44100;
// About 17 ms of sound queued ahead, refilled every 4 ms: short enough that
// a cue starts soon after its number, long enough never to run dry.
constexpr int BufferBytes = 2048;
constexpr int FeedMs = 4;

std::atomic<qint64> lastCueWritten{-1};

qint64 now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A wave file as 16-bit mono samples at 44.1 kHz, or nothing when it is not
// a wave of integer PCM (8 to 32 bits) or 32-bit float, in any rate and any
// number of channels.
std::optional<QByteArray> decodeWave(const QString& path)
{
    QFile file(path);
    // A cue is a second or two; anything far larger is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
        return std::nullopt;
    const QByteArray b = file.readAll();
    if (b.size() < 12 || b.left(4) != "RIFF" || b.mid(8, 4) != "WAVE")
        return std::nullopt;
    int encoding = 0, channels = 0, rate = 0, bits = 0;
    QByteArray data;
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const qsizetype size = std::min<qsizetype>(Bytes_Le32(b, at + 4), b.size() - at - 8);
        if (id == "fmt " && size >= 16) {
            encoding = Bytes_Le16(b, at + 8);
            channels = Bytes_Le16(b, at + 10);
            rate = int(Bytes_Le32(b, at + 12));
            bits = Bytes_Le16(b, at + 22);
            if (encoding == 0xFFFE && size >= 40)  // WAVE_FORMAT_EXTENSIBLE: the sub-format's first word
                encoding = Bytes_Le16(b, at + 32);
        } else if (id == "data") {
            data = b.mid(at + 8, size);
        }
        at += 8 + size + (size & 1);
    }
    const bool integer = encoding == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floating = encoding == 3 && bits == 32;
    if (!(integer || floating) || channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        return std::nullopt;
    const int frameBytes = channels * bits / 8;
    const qsizetype frames = data.size() / frameBytes;
    auto sample = [&](qsizetype frame, int channel) -> double {
        const char* p = data.constData() + frame * frameBytes + channel * (bits / 8);
        if (floating) {
            float f;
            std::memcpy(&f, p, 4);
            return std::isfinite(f) ? std::clamp(double(f), -1.0, 1.0) : 0.0;
        }
        switch (bits) {
        case 8:
            return (quint8(p[0]) - 128) / 128.0;
        case 16:
            return qint16(quint8(p[0]) | quint8(p[1]) << 8) / 32768.0;
        case 24:
            return double(qint32(quint32(quint8(p[0])) << 8 | quint32(quint8(p[1])) << 16 | quint32(quint8(p[2])) << 24))
                / 2147483648.0;
        default:
            return double(qint32(Bytes_Le32(data, frame * frameBytes + channel * 4))) / 2147483648.0;
        }
    };
    auto mono = [&](qsizetype frame) {
        double sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += sample(frame, c);
        return sum / channels;
    };
    // Linear interpolation to the stream's rate.
    const auto out = qsizetype(double(frames) * Rate / rate);
    QByteArray pcm(out * 2, Qt::Uninitialized);
    auto* dst = reinterpret_cast<qint16*>(pcm.data());
    for (qsizetype i = 0; i < out; ++i) {
        const double at = double(i) * rate / Rate;
        const auto k = qsizetype(at);
        const double t = at - double(k);
        const double v = (1 - t) * mono(std::min(k, frames - 1)) + t * mono(std::min(k + 1, frames - 1));
        dst[i] = qint16(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    }
    return pcm;
}

class CueDevice : public SoundDevice {
public:
    explicit CueDevice(const QStringList& cues)
        : cueFiles(cues)
    {
    }

    ~CueDevice() override
    {
        if (sink)
            sink->stop();
    }

    void Prepare() override
    {
        // Wave audio, no notification, no waiting, not shared: one stream of
        // this device's own. The cues are read now, before the first is needed.
        for (const QString& cue : cueFiles)
            decoded(cue);
        openStream();
    }

    void Warm() override { openStream(); }

    void SetFileName(const QString& path) override { file = path; }

    void Command(const QString& command) override
    {
        if (command == QLatin1String("Close")) {
            current = nullptr;
        } else if (command == QLatin1String("Open")) {
            current = decoded(file);
            position = 0;
            playing = false;
        } else if (command == QLatin1String("Play")) {
            if (!current)
                return;
            position = 0;
            playing = true;
            // The stream opens at preparation and at each round's Warm, never
            // per cue: without a sound output each attempt asks the system.
            feed();
        }
    }

private:
    using Cue = std::shared_ptr<const QByteArray>;

    // The decoded cue of a file, or nullptr when it cannot be played.
    Cue decoded(const QString& path)
    {
        if (auto found = cache.find(path); found != cache.end())
            return *found;
        // A file that appears later is tried again then.
        if (!QFileInfo(path).isFile())
            return nullptr;
        const std::optional<QByteArray> pcm = decodeWave(path);
        Cue cue = pcm ? std::make_shared<const QByteArray>(*pcm) : nullptr;
        cache.insert(path, cue);
        return cue;
    }

    void openStream()
    {
        if (sink)
            return;
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull())
            return;  // no sound output: silence, asked again at the next round
        QAudioFormat format;
        format.setSampleRate(Rate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        sink = std::make_unique<QAudioSink>(output, format);
        sink->setBufferSize(BufferBytes);
        stream = sink->start();
        if (!stream) {
            sink.reset();
            return;
        }
        feeder.setTimerType(Qt::PreciseTimer);
        feeder.setInterval(FeedMs);
        QObject::connect(&feeder, &QTimer::timeout, &feeder, [this] { feed(); }, Qt::UniqueConnection);
        feeder.start();
        feed();
    }

    // Tops the stream up: the playing cue where it left off, then silence.
    void feed()
    {
        if (!sink || !stream)
            return;
        qint64 room = sink->bytesFree() & ~qint64(1);
        while (room > 0) {
            if (playing && current && position < current->size()) {
                const qint64 n = std::min<qint64>(room, current->size() - position);
                if (position == 0)
                    lastCueWritten = now();
                const qint64 written = stream->write(current->constData() + position, n);
                if (written <= 0)
                    return;
                position += written;
                room -= written;
                continue;
            }
            playing = false;
            const qint64 n = std::min<qint64>(room, qint64(silence.size()));
            const qint64 written = stream->write(silence.constData(), n);
            if (written <= 0)
                return;
            room -= written;
        }
    }

    QStringList cueFiles;
    QHash<QString, Cue> cache;
    QString file;
    Cue current;  // the cue opened last
    qint64 position = 0;
    bool playing = false;
    std::unique_ptr<QAudioSink> sink;
    QIODevice* stream = nullptr;  // the sink's, gone with it
    QTimer feeder;
    const QByteArray silence = QByteArray(BufferBytes, '\0');
};

} // namespace

// The library's entry points: a new device (the caller's to delete), and,
// for the benchmark, when a cue's first samples last went to the stream.
extern "C" Q_DECL_EXPORT SoundDevice* Kelvora_CreateSoundDevice(const QStringList* cues)
{
    return new CueDevice(cues ? *cues : QStringList());
}

extern "C" Q_DECL_EXPORT qint64 Kelvora_LastCueWritten()
{
    return lastCueWritten;
}
