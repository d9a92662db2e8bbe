#pragma once
// What the sound's stream does differently on each platform, one file per
// platform: port_windows.cpp on Windows, port_default.cpp elsewhere (Linux's
// PulseAudio, through Qt Multimedia).
#include <QAudioFormat>
#include <QtGlobal>

class QAudioDevice;
class QAudioSink;

// The format to open the stream in on `output` (a null device: the format
// before any device is known).
QAudioFormat Port_Format(const QAudioDevice& output);

// What a stream reports of itself at one moment, in bytes: written since it
// was opened, what its sink counts as processed, its buffer and its free
// room.
struct QueueReading {
    qint64 written = 0;
    qint64 processed = 0;
    qint64 buffer = 0;
    qint64 free = 0;
};
// How many of the bytes written are still to be heard before a byte written
// now: what the stream places its cues behind.
qint64 Port_Queued(const QueueReading& reading);

// Once per top-up, before it: gets a stream going again where the platform's
// sink can stall with its buffer full.
void Port_Kick(QAudioSink& sink);
