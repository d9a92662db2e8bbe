#pragma once
// Program-wide state: the settings record and the few values the screens
// hand to each other. There is exactly one of each for the whole run.
#include <QString>
#include <QtGlobal>

// A flag as the settings file and the screens know it: true is -1, false is 0.
using Flag = qint16;
constexpr Flag FlagTrue = -1;
constexpr Flag FlagFalse = 0;
// Inverting turns true into false and back.
constexpr Flag Flag_Invert(Flag f) { return static_cast<Flag>(~f); }
// Only the value true counts as true; anything else is false.
constexpr bool Flag_IsTrue(Flag f) { return f == FlagTrue; }

// A colour held as 0x00BBGGRR, red in the low byte.
using Colour = qint32;

struct SettingsRecord {
    Colour PlusColor = 16711680;  // blue
    Colour MinusColor = 255;      // red
    Colour BackgroundColor = 0;   // black
    Flag MaxDisplay = FlagFalse;
    Flag SoundOff = FlagFalse;
    qint16 MaxFontSize = 0;       // points; 0 until the full-screen font was calibrated

    friend bool operator==(const SettingsRecord&, const SettingsRecord&) = default;
};

namespace Module1 {

inline SettingsRecord Settings;    // the six settings in force
inline Flag ConfigChanged = FlagFalse;
inline Flag Initialized = FlagFalse;
inline qint32 Answer = 0;
inline QString PlayerName;
inline QString MaxText;

// The application folder: the program's own read-only files (the sound
// cues). In a portable copy that is the executable's own folder, which
// holds every part of the program; in the system layout it is the
// program's data folder (share/kelvora beside bin/). Setting it also puts
// the player's files there, as in a portable copy.
QString AppDir();
void AppDir_Set(const QString& dir);
// A path inside the application folder.
QString AppPath(const QString& relative);
// The application folder of the program whose executable is in
// `programDir`, where the build laid it out.
QString AppDir_OfProgram(const QString& programDir);
// The folder of the audio library of the program whose executable is in
// `programDir`: beside it, or lib/kelvora in the system layout.
QString LibraryDir_OfProgram(const QString& programDir);
// The folder that holds "READ ME.txt": the application folder, or the
// package's documentation folder (share/doc/kelvora) in the system layout.
QString ReadMeDir();

// The folder that holds the player's files (the settings and the ranking):
// the application folder, or another one where that cannot be written.
QString DataDir();
void DataDir_Set(const QString& dir);
// A path inside the player's folder.
QString DataPath(const QString& relative);
// False when no folder could keep the player's files: they then last only
// for this run, and the player was told so once.
inline bool FilesKept = true;

// Back to the state of a fresh start (used when a run begins, and by tests).
void State_Reset();

} // namespace Module1

#include <QColor>
// 0x00BBGGRR as a QColor, and back.
inline QColor Colour_ToQColor(Colour c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
inline Colour Colour_FromQColor(const QColor& c)
{
    return static_cast<Colour>(c.red() | (c.green() << 8) | (c.blue() << 16));
}
