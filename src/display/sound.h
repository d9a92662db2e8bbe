#pragma once
// The sound device the real desktop hands out, and where the cues live.
#include "core/sounddevice.h"

#include <QString>
#include <QStringList>
#include <memory>

// A device over Qt Multimedia's QSoundEffect. It never waits on the sound
// system and never reports: a missing or unplayable file, or a machine
// without sound output, is simply silent.
std::unique_ptr<SoundDevice> Sound_CreateReal(const QString& owner);

// The three cues: "clock" with each number, "hit" and "miss" for the answer.
const QStringList& SE_Names();
// The cue file of a name: <application folder>/SE/<name>.wav
QString SE_Path(const QString& name);
