#pragma once
// The five-place ranking: two five-line text files under DATA, names and
// scores, first place first.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

using RankingColumn = std::array<QString, 5>;

// A ranking file as read: its five lines, and whether it began with a UTF-8
// byte-order mark, which a save puts back.
struct RankingFile {
    RankingColumn lines;
    bool bom = false;
};

// "DATA/Data1.data" and "DATA/Data2.data", names first, and their paths in
// the player's folder.
QStringList Ranking_FileNames();
QString Ranking_NamesPath();
QString Ranking_ScoresPath();

RankingColumn Ranking_DefaultNames();
RankingColumn Ranking_DefaultScores();

// The bytes of a column: five CR LF-terminated lines in UTF-8, the system's
// encoding, and with `trailingEmptyLine` one more CR LF (the layout of a
// save); with `bom`, a byte-order mark first.
QByteArray Ranking_Bytes(const RankingColumn& column, bool trailingEmptyLine, bool bom = false);
// The first five lines of a file, each raw (everything before its line end);
// missing lines are empty, lines after the fifth are ignored. Each line is
// decoded on its own, and bytes that are not UTF-8 are kept as they are, so
// that every line is written back byte for byte.
RankingFile Ranking_Lines(const QByteArray& content);

// Writes a column atomically; false when it could not be written. Reports
// nothing: the callers below tell the player once about both files.
bool Ranking_Write(const QString& path, const RankingColumn& column, bool trailingEmptyLine, bool bom = false);
// Reads a file; false when it could not be read. Reports nothing.
bool Ranking_Read(const QString& path, RankingFile* file);

// Both files, names first: saved atomically, or read; a failure is told to
// the player in one message naming every file that failed. True when both
// succeeded; `namesOk` and `scoresOk` say which did.
bool Ranking_SaveBoth(const RankingFile& names, const RankingFile& scores, bool trailingEmptyLine);
bool Ranking_ReadBoth(RankingFile* names, RankingFile* scores, bool* namesOk, bool* scoresOk);

// Puts a new score into the table: at the first place whose score, read as
// a number, is strictly below it (an equal score is not displaced), moving
// the entries from there down one place, each moved score rewritten as a
// whole number; the old fifth place drops out. A score text beyond 32 bits
// is clamped to them, one without a number counts as 0.
void Ranking_Insert(RankingColumn& names, RankingColumn& scores, qint32 score, const QString& name);

// If either file is missing: says so and writes the default ranking.
void Ranking_Check();
// Writes the default ranking to both files (names first); false when a
// write failed (and was reported).
bool Ranking_Create();
// The menu command: asks, then restores the default ranking.
void Ranking_Reset();
