#pragma once
// The checks of the two file readers, shared by the fuzz targets and by the
// test that replays their corpus: whatever bytes a settings or ranking file
// holds, reading them must end, crash nothing, and give back either what the
// file says or the defaults, field by field.
#include <QByteArray>
#include <QString>

// Empty when the bytes were read as they must be; otherwise what went wrong.
QString Check_SettingsReader(const QByteArray& bytes);
QString Check_RankingReader(const QByteArray& bytes);
