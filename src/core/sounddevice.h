#pragma once
// A playing screen's sound device: it opens one wave file at a time and plays
// it without waiting. The screens speak to it in the device's own commands.
#include <QString>

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Device type, notification, waiting and sharing, set once before use.
    virtual void Prepare() = 0;
    // A round is about to start: get ready now to play without delay (load
    // what playing needs), so that the first cue does not wait for it.
    virtual void Warm() {}
    virtual void SetFileName(const QString& path) = 0;
    // "Open", "Play" or "Close". Outcomes are never examined: a missing file
    // or a machine without sound only means the cue is not heard.
    virtual void Command(const QString& command) = 0;
};
