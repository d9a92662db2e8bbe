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
    // Sound is about to be wanted (the screen has loaded, a round starts,
    // sound was switched on): get what playing needs ready in the
    // background, so that the first cue finds it. Returns at once; nothing
    // of the program ever waits for the sound output.
    virtual void Ready() {}
    virtual void SetFileName(const QString& path) = 0;
    // When the next "Play" is to be heard, on the monotonic clock in ns
    // (the flash timer's); -1, or a time gone by: at once. A number's tick
    // is due at the number's deadline.
    virtual void SetDue(qint64 ns) { Q_UNUSED(ns); }
    // "Open", "Play" or "Close". Outcomes are never examined: a missing file
    // or a machine without sound only means the cue is not heard.
    virtual void Command(const QString& command) = 0;
};

// What the audio library's device made last is doing, for tests and the
// benchmark (the library's Kelvora_LastStream).
struct SoundStreamReport {
    bool open = false;     // its stream is open
    bool ready = false;    // and plays in real time
    bool paused = false;   // and is paused, idle
    int opened = 0;        // how many times it opened a stream
    int pauses = 0;        // how many times it paused one
    qint64 due = -1;       // when its last cue was due, on the monotonic clock in ns
    qint64 heardAt = -1;   // when that cue's first sample was to be heard, as it was written
    qint64 writtenAt = -1; // when that first sample was written
    qint64 resumeNs = -1;  // how long its last resume took
};
