#pragma once
// The sound device the real desktop hands out, and where the cues live.
#include "core/sounddevice.h"

#include <QString>
#include <memory>

std::unique_ptr<SoundDevice> Sound_CreateReal(const QString& owner);

// The cue file of a name: <application folder>/SE/<name>.wav
QString SE_Path(const QString& name);
