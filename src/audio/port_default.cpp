// The stream on PulseAudio (and wherever Qt's sink counts as processed what
// the sound server has played): 16-bit mono at the stream's rate, which the
// server converts, and the queue measured by the server's own timing.
#include "audio/port.h"

#include "audio/cuestream.h"

#include <QAudioDevice>
#include <QAudioSink>

#include <algorithm>

QAudioFormat Port_Format(const QAudioDevice&)
{
    QAudioFormat format;
    format.setSampleRate(CueStream::Rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

qint64 Port_Queued(const QueueReading& r)
{
    return std::max<qint64>(0, r.written - r.processed);
}

void Port_Kick(QAudioSink&) {}
