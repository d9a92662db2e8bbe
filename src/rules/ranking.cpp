/*
 * Keeps a five-place ranking in two text files whose rows belong together by index. Loading runs
 * from Ranking_ReadBoth through Ranking_Read and Ranking_Lines to decodeLine; saving runs from
 * Ranking_SaveBoth through Ranking_Write and Ranking_Bytes to encodeLine. encodeLine undoes
 * decodeLine for whatever bytes a line holds, valid UTF-8 or not, so a name survives a read and a
 * save unchanged. The ranking is not cached between calls: the caller holds the columns, and
 * Ranking_Insert changes only those.
 */
#include "rules/ranking.h"

#include "core/desktop.h"
#include "core/module1.h"
#include "core/numtext.h"
#include "core/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdint>

// The order matters: the path functions below take index 0 for the names and index 1 for the
// scores.
QStringList Ranking_FileNames()
{
    return {QStringLiteral("DATA/Data1.data"), QStringLiteral("DATA/Data2.data")};
}

QString Ranking_NamesPath()
{
    return Module1::DataPath(Ranking_FileNames()[0]);
}

QString Ranking_ScoresPath()
{
    return Module1::DataPath(Ranking_FileNames()[1]);
}

RankingColumn Ranking_DefaultNames()
{
    return {QStringLiteral("AAAAAAAA"), QStringLiteral("BBBBBBBB"), QStringLiteral("CCCCCCCC"),
            QStringLiteral("DDDDDDDD"), QStringLiteral("EEEEEEEE")};
}

RankingColumn Ranking_DefaultScores()
{
    return {QStringLiteral("150000"), QStringLiteral("130000"), QStringLiteral("100000"), QStringLiteral("70000"),
            QStringLiteral("50000")};
}

namespace {

const QByteArray Bom = "\xEF\xBB\xBF";

// A byte that is not part of valid UTF-8 is held as the lone surrogate
// U+DC80..U+DCFF, which no valid text contains, and written back as itself.
constexpr char16_t EscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at s[i], or 0.
int sequenceLength(const QByteArray& s, qsizetype i)
{
    // Reading past the end gives 0, which lies below every allowed range, so a sequence cut off at
    // the end of the line is refused without a separate length check.
    const auto byte = [&](qsizetype k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned b = byte(i);
    int length = 0;
    unsigned low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0;  // no overlong forms
        if (b == 0xED)
            high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        // F0 with a second byte of 80 to 8F would spell a value below U+10000, which has a shorter
        // form.
        if (b == 0xF0)
            low = 0x90;
        if (b == 0xF4)
            high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

QString decodeLine(const QByteArray& line)
{
    QString text;
    text.reserve(line.size());
    for (qsizetype i = 0; i < line.size();) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x80) {
            text += QChar(char16_t(b));
            ++i;
        } else if (const int length = sequenceLength(line, i)) {
            // Decoded here: Qt's converters drop a U+FEFF at the start of
            // what they are given, and a name may hold one anywhere.
            char32_t cp = b & (0xFFu >> (length + 1));
            // Each continuation byte adds six bits. For E2 82 AC the first byte leaves 2, the next
            // makes it 0x82, the last 0x20AC.
            for (int k = 1; k < length; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3Fu);
            if (QChar::requiresSurrogates(cp)) {
                text += QChar(QChar::highSurrogate(cp));
                text += QChar(QChar::lowSurrogate(cp));
            } else {
                text += QChar(char16_t(cp));
            }
            i += length;
        } else {
            // Only this one byte is consumed, so decoding picks up again at the next one; a byte
            // FF becomes U+DCFF.
            text += QChar(char16_t(EscapeBase + b));
            ++i;
        }
    }
    return text;
}

QByteArray encodeLine(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    auto put = [&out](char32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Pairs are tested first because the low half of a real pair can itself lie in
        // U+DC80..U+DCFF and would otherwise be written as a raw byte. decodeLine never leaves a
        // high surrogate alone in front of an escape, so the two cannot be confused.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            put(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF) {
            out += char(c - EscapeBase);
        } else if (QChar::isSurrogate(c)) {
            put(0xFFFD);  // a stray surrogate no file could have held
        } else {
            put(c);
        }
    }
    return out;
}

} // namespace

QByteArray Ranking_Bytes(const RankingColumn& column, bool trailingEmptyLine, bool bom)
{
    QByteArray out = bom ? Bom : QByteArray();
    for (const QString& text : column) {
        out += encodeLine(text);
        out += "\r\n";
    }
    if (trailingEmptyLine)
        out += "\r\n";
    return out;
}

RankingFile Ranking_Lines(const QByteArray& content)
{
    RankingFile file;
    file.bom = content.startsWith(Bom);
    qsizetype pos = file.bom ? Bom.size() : 0;
    for (QString& text : file.lines) {
        if (pos >= content.size())
            break;
        qsizetype end = content.indexOf('\n', pos);
        // The last line may lack a line end. For "A\r\nB" the first pass ends at 2 and sets pos to
        // 3; the second ends at the size, 4, and sets pos to 5, which stops the loop.
        if (end < 0)
            end = content.size();
        QByteArray line = content.mid(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        text = decodeLine(line);
        pos = end + 1;
    }
    return file;
}

bool Ranking_Write(const QString& path, const RankingColumn& column, bool trailingEmptyLine, bool bom)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return File_SaveAtomically(path, Ranking_Bytes(column, trailingEmptyLine, bom));
}

bool Ranking_Read(const QString& path, RankingFile* into)
{
    QFile file(path);
    // On failure the caller's RankingFile is left untouched.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Five names or scores; a few kilobytes is more than any ranking file.
    *into = Ranking_Lines(file.read(64 * 1024));
    return true;
}

bool Ranking_SaveBoth(const RankingFile& names, const RankingFile& scores, bool trailingEmptyLine)
{
    // The scores are written even when the names could not be.
    QStringList failed;
    if (!Ranking_Write(Ranking_NamesPath(), names.lines, trailingEmptyLine, names.bom))
        failed << Ranking_NamesPath();
    if (!Ranking_Write(Ranking_ScoresPath(), scores.lines, trailingEmptyLine, scores.bom))
        failed << Ranking_ScoresPath();
    if (failed.isEmpty())
        return true;
    Msg_Fail(QStringLiteral("ランキングファイルを保存できませんでした。\n") + failed.join(u'\n'), QStringLiteral("保存報告"));
    return false;
}

bool Ranking_ReadBoth(RankingFile* names, RankingFile* scores, bool* namesOk, bool* scoresOk)
{
    *namesOk = Ranking_Read(Ranking_NamesPath(), names);
    *scoresOk = Ranking_Read(Ranking_ScoresPath(), scores);
    QStringList failed;
    if (!*namesOk)
        failed << Ranking_NamesPath();
    if (!*scoresOk)
        failed << Ranking_ScoresPath();
    if (failed.isEmpty())
        return true;
    Msg_Fail(QStringLiteral("ランキングファイルを読み込めませんでした。\n") + failed.join(u'\n'), QStringLiteral("確認"));
    return false;
}

void Ranking_Insert(RankingColumn& names, RankingColumn& scores, qint32 score, const QString& name)
{
    // With the default scores, 100000 passes its equal at index 2 and stops at 3. A score that
    // beats no entry leaves place at 5, so the loop below does not run and the table stays as it
    // is.
    std::size_t place = 0;
    while (place < scores.size() && !(Num_Leading(scores[place]) < score))
        ++place;
    qint64 carriedScore = score;
    QString carriedName = name;
    // Each pass puts the carried entry down and picks up the one it replaces: 100000 goes to index
    // 3, 70000 to index 4, and 50000 is left over and lost.
    for (std::size_t j = place; j < scores.size(); ++j) {
        // The old score has to be read before scores[j] is overwritten. Clamping bounds the double
        // before the cast to an integer, so 3000000000 becomes 2147483647.
        const double moved = std::clamp(Num_RoundEven(Num_Leading(scores[j])), double(INT32_MIN), double(INT32_MAX));
        scores[j] = Num_Text(carriedScore);
        carriedScore = static_cast<qint64>(moved);
        std::swap(names[j], carriedName);
    }
}

void Ranking_Check()
{
    const bool scores = QFile::exists(Ranking_ScoresPath());
    const bool names = QFile::exists(Ranking_NamesPath());
    // One missing file is enough to rewrite both, so a surviving names or scores file is replaced
    // by defaults too and the rows of the two stay matched.
    if (scores && names)
        return;
    Msg_Show(QStringLiteral("ランキングファイルが確認できません。自動生成します。"), QStringLiteral("自動生成"));
    Ranking_Create();
}

bool Ranking_Create()
{
    return Ranking_SaveBoth({Ranking_DefaultNames(), false}, {Ranking_DefaultScores(), false}, false);
}

void Ranking_Reset()
{
    // With a file missing, the defaults are written before the question is asked, so answering no
    // does not bring the earlier state back.
    Ranking_Check();
    if (Msg_Ask(QStringLiteral("ランキングを初期化します。よろしいですか？"), QStringLiteral("確認"))) {
        // A failed write was already reported by Ranking_SaveBoth, so nothing more is shown.
        if (Ranking_Create())
            Msg_Show(QStringLiteral("初期化しました。"), QStringLiteral("初期化報告"));
    } else {
        Msg_Show(QStringLiteral("キャンセルしました。"), QStringLiteral("キャンセル報告"));
    }
}
