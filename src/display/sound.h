#pragma once
// A playing screen's sound device: it opens one wave file at a time and plays
// it without waiting. The screens speak to it in the device's own commands.
#include <QString>
#include <memory>

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Device type, notification, waiting and sharing, set once before use.
    virtual void Prepare() = 0;
    virtual void SetFileName(const QString& path) = 0;
    // "Open", "Play" or "Close". Outcomes are never examined: a missing file
    // or a machine without sound only means the cue is not heard.
    virtual void Command(const QString& command) = 0;
};

// The device the real desktop hands out.
std::unique_ptr<SoundDevice> Sound_CreateReal(const QString& owner);

// The cue file of a name: <application folder>/SE/<name>.wav
QString SE_Path(const QString& name);
