#pragma once
// A playing screen's sound device: it opens one wave file at a time and plays
// it without waiting. The screens speak to it in the device's own commands.
#include <QString>
#include <QtGlobal>

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Device type, notification, waiting and sharing, set once before use.
    virtual void Prepare() = 0;
    // The playing screen has loaded: the program's sound output is to be
    // there, ready and paused, by the time a round needs it (it has been got
    // ready in the background since the program started, unless sound was
    // off or the sound server went away). Returns at once.
    virtual void Prime() {}
    // A round is about to start: the output is to play by its first tick,
    // an interval from now (a paused output resumes). Returns at once;
    // nothing of the program ever waits for the sound output.
    virtual void Ready() {}
    virtual void SetFileName(const QString& path) = 0;
    // When the next "Play" is to be heard, on the monotonic clock in ns
    // (Clock_Now); -1: at once. A number's tick is due at the number's
    // deadline, and is heard then or not at all (core/cuetiming.h).
    virtual void SetDue(qint64 ns) { Q_UNUSED(ns); }
    // "Open", "Play" or "Close". Outcomes are never examined: a missing file
    // or a machine without sound only means the cue is not heard.
    virtual void Command(const QString& command) = 0;
};

// What the program's sound output is doing, for tests and the benchmark
// (the audio library's Kelvora_Output). Times are on the monotonic clock in
// ns, -1 until they happen; those of the stream's opening are of the stream
// opened last.
struct SoundStreamReport {
    bool open = false;       // a stream is open
    bool ready = false;      // and plays in real time
    bool paused = false;     // and is paused, idle
    int opened = 0;          // how many times a stream was opened
    int pauses = 0;          // how many times one was paused
    int ticks = 0;           // ticks placed on their due times
    int dropped = 0;         // ticks dropped, as they could not sound on time
    qint64 worstTickNs = 0;  // the latest any placed tick was written to be heard, after its due time
    qint64 due = -1;         // when the last cue was due (-1: at once)
    qint64 heardAt = -1;     // when its first sample was to be heard, as it was written
    qint64 writtenAt = -1;   // when that first sample was written
    qint64 resumeNs = -1;    // how long the last resume took on the stream's thread
    qint64 openingAt = -1;   // when the stream's thread began to open it
    qint64 listedAt = -1;    // when the sound system named its default output (connected to the server)
    qint64 connectedAt = -1; // when the stream was connected to the server
    qint64 readyAt = -1;     // when it played in real time
};
