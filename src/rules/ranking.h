#pragma once
// The five-place ranking: two five-line text files under DATA, names and
// scores, first place first.
#include <QByteArray>
#include <QString>
#include <array>

using RankingColumn = std::array<QString, 5>;

// <application folder>/DATA/Data1.data and Data2.data
QString Ranking_NamesPath();
QString Ranking_ScoresPath();

RankingColumn Ranking_DefaultNames();
RankingColumn Ranking_DefaultScores();

// The bytes of a column in the system's encoding: five CR LF-terminated
// lines, and with `trailingEmptyLine` one more CR LF (the layout of a save).
QByteArray Ranking_Bytes(const RankingColumn& column, bool trailingEmptyLine);
// The first five lines of a file, each raw (everything before its line end);
// missing lines are empty, lines after the fifth are ignored.
RankingColumn Ranking_Lines(const QByteArray& content);

// Writes a column atomically; a failure is reported and returns false.
bool Ranking_Write(const QString& path, const RankingColumn& column, bool trailingEmptyLine);
// Reads a column; an unreadable file is reported and returns false.
bool Ranking_Read(const QString& path, RankingColumn* column);

// If either file is missing: says so and writes the default ranking.
void Ranking_Check();
// Writes the default ranking to both files (names first); false when a
// write failed (and was reported).
bool Ranking_Create();
// The menu command: asks, then restores the default ranking.
void Ranking_Reset();
