#pragma once
// The program's side of its sound: the audio library that holds the sound
// output (src/audio/), loaded in the background once sound is wanted and not
// before, the devices the real desktop hands out over it, and where the cues
// live. With sound off the library is never loaded.
#include "core/sounddevice.h"

#include <QString>
#include <QStringList>
#include <memory>

// A device that plays through the audio library. Until the library is there
// it keeps the last cue asked for and hands it over when it comes. Without
// the library, a sound output or a cue file the device is simply silent; it
// never waits and never reports.
std::unique_ptr<SoundDevice> Sound_CreateReal(const QString& owner);
// Gets the program's sound output ready in the background, paused once it
// plays: loads the library if it is not loaded and has it open its stream.
// The program does this as it starts, with sound on, so that the output
// plays in real time well before any round can start. Returns at once.
void Sound_Prime();
// The audio library: "kelvora-audio" in the program's library folder
// (beside it, or lib/kelvora in the system layout), unless a test or
// benchmark points elsewhere (the path without its suffix).
void Sound_UseLibrary(const QString& path);
// Whether the audio library has been loaded in this process (and the
// devices that asked for it were told).
bool Sound_Loaded();
// When the library was first asked for and when it was there (on the
// monotonic clock in ns; -1 until then): for the benchmark.
struct SoundLibraryTimes {
    qint64 askedAt = -1;
    qint64 loadedAt = -1;
};
SoundLibraryTimes Sound_LibraryTimes();
// What the program's sound output is doing (false: no library or no output
// yet), and how long it plays on without a cue before it pauses: for tests
// and the benchmark.
bool Sound_Output(SoundStreamReport* into);
void Sound_SetIdle(int ms);

// The three cues: "clock" with each number, "hit" and "miss" for the answer.
const QStringList& SE_Names();
// The cue file of a name: <application folder>/SE/<name>.wav
QString SE_Path(const QString& name);
