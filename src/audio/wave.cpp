/*
 * Turns a RIFF/WAVE file into 16-bit mono PCM at the rate the caller asks for. One pass over the
 * chunks collects the format fields and the raw sample bytes; decoding starts only after that
 * pass. Each output sample is then computed on demand: two neighbouring frames are read as
 * doubles, averaged over their channels and blended.
 */
#include "audio/wave.h"

#include "core/littleendian.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>

std::optional<QByteArray> Wave_Decode(const QString& path, int outRate)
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
        // A size larger than what is left is cut to the bytes present, so a truncated file still
        // yields its samples and `at` cannot overflow.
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
        // Chunks are padded to an even length: a size of 5 moves on by 14.
        at += 8 + size + (size & 1);
    }
    const bool integer = encoding == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floating = encoding == 3 && bits == 32;
    if (!(integer || floating) || channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        return std::nullopt;
    // Cannot be zero, since the check above rejects zero channels and unlisted bit depths.
    const int frameBytes = channels * bits / 8;
    const qsizetype frames = data.size() / frameBytes;
    auto sample = [&](qsizetype frame, int channel) -> double {
        const char* p = data.constData() + frame * frameBytes + channel * (bits / 8);
        if (floating) {
            float f;
            std::memcpy(&f, p, 4);
            // A NaN would pass through the clamps and reach lround.
            return std::isfinite(f) ? std::clamp(double(f), -1.0, 1.0) : 0.0;
        }
        switch (bits) {
        case 8:
            return (quint8(p[0]) - 128) / 128.0;
        case 16:
            return qint16(quint8(p[0]) | quint8(p[1]) << 8) / 32768.0;
        case 24:
            // Shifted into the top three bytes so that the sign lands in bit 31: 00 00 80 gives
            // -1.0.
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
    const auto out = qsizetype(double(frames) * outRate / rate);
    QByteArray pcm(out * 2, Qt::Uninitialized);
    auto* dst = reinterpret_cast<qint16*>(pcm.data());
    for (qsizetype i = 0; i < out; ++i) {
        const double at = double(i) * rate / outRate;
        const auto k = qsizetype(at);
        const double t = at - double(k);
        // From 22050 to 44100, i = 3 gives at = 1.5, the mean of frames 1 and 2; past the end the
        // last frame is held.
        const double v = (1 - t) * mono(std::min(k, frames - 1)) + t * mono(std::min(k + 1, frames - 1));
        dst[i] = qint16(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    }
    return pcm;
}
