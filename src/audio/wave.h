#pragma once
// Reading a cue file.
#include <QByteArray>
#include <QString>
#include <optional>

// A wave file as 16-bit mono samples at `outRate`, or nothing when it is
// not a wave of integer PCM (8 to 32 bits) or 32-bit float, in any rate and
// any number of channels. A file cut short gives what it holds.
std::optional<QByteArray> Wave_Decode(const QString& path, int outRate);
