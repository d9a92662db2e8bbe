#pragma once
// The sound device the real desktop hands out, and where the cues live.
#include "core/sounddevice.h"

#include <QString>
#include <QStringList>
#include <memory>

// A device that plays through the program's audio library, loaded in the
// background when sound is first about to be wanted (Ready) and not before:
// with sound off it is never loaded. Without the library, a sound output or
// a cue file the device is simply silent; it never waits and never reports.
std::unique_ptr<SoundDevice> Sound_CreateReal(const QString& owner);
// The audio library: "kelvora-audio" beside the program, unless a test or
// benchmark points elsewhere (the path without its suffix).
void Sound_UseLibrary(const QString& path);
// Whether the audio library has been loaded in this process (and the
// devices that asked for it were told).
bool Sound_Loaded();
// What the library's device made last is doing (false: no library or no
// device yet), and how long a stream plays on without a cue before it
// pauses: for tests and the benchmark.
bool Sound_LastStream(SoundStreamReport* into);
void Sound_SetIdle(int ms);

// The three cues: "clock" with each number, "hit" and "miss" for the answer.
const QStringList& SE_Names();
// The cue file of a name: <application folder>/SE/<name>.wav
QString SE_Path(const QString& name);
