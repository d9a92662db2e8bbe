#include "readers.h"

#include "core/module1.h"
#include "core/numtext.h"
#include "rules/config.h"
#include "rules/ranking.h"

#include <QList>

namespace {

// The lines of a settings file as the reader sees them: split at LF, blanks
// and the CR of CR LF trimmed, missing lines empty.
QList<QByteArray> settingsLines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    while (lines.size() < 6)
        lines.append(QByteArray());
    return lines;
}

} // namespace

QString Check_SettingsReader(const QByteArray& bytes)
{
    const ConfigParsed parsed = Config_Parse(bytes);
    const SettingsRecord& s = parsed.settings;
    const SettingsRecord d;
    const QList<QByteArray> lines = settingsLines(bytes);
    // Each field is either what its line says, or its default.
    auto colour = [&](int i, Colour got, Colour fallback) -> QString {
        const auto v = Num_Strict(QString::fromLatin1(lines[i]), 0, 0xFFFFFF);
        if (v ? got == Colour(*v) : got == fallback)
            return {};
        return QStringLiteral("colour line %1 read as %2").arg(i + 1).arg(got);
    };
    auto flag = [&](int i, Flag got, Flag fallback) -> QString {
        const Flag expected = lines[i] == "#TRUE#" ? FlagTrue : lines[i] == "#FALSE#" ? FlagFalse : fallback;
        return got == expected ? QString() : QStringLiteral("flag line %1 read as %2").arg(i + 1).arg(got);
    };
    for (const QString& problem :
         {colour(0, s.PlusColor, d.PlusColor), colour(1, s.MinusColor, d.MinusColor),
          colour(2, s.BackgroundColor, d.BackgroundColor), flag(3, s.MaxDisplay, d.MaxDisplay),
          flag(4, s.SoundOff, d.SoundOff)})
        if (!problem.isEmpty())
            return problem;
    const auto size = Num_Strict(QString::fromLatin1(lines[5]), 0, 32767);
    if (size ? s.MaxFontSize != qint16(*size) : s.MaxFontSize != d.MaxFontSize)
        return QStringLiteral("font size read as %1").arg(s.MaxFontSize);
    // What is read is written back as exactly the same settings.
    const ConfigParsed again = Config_Parse(Config_Format(s));
    if (!again.complete || !(again.settings == s))
        return QStringLiteral("the settings read do not survive a save");
    return {};
}

QString Check_RankingReader(const QByteArray& bytes)
{
    const RankingFile file = Ranking_Lines(bytes);
    // The five lines come back byte for byte (the mark too), whatever they hold.
    QByteArray body = bytes;
    if (file.bom)
        body = body.mid(3);
    QList<QByteArray> raw;
    qsizetype pos = 0;
    for (int i = 0; i < 5; ++i) {
        if (pos >= body.size()) {
            raw << QByteArray();
            continue;
        }
        qsizetype end = body.indexOf('\n', pos);
        if (end < 0)
            end = body.size();
        QByteArray line = body.mid(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        raw << line;
        pos = end + 1;
    }
    QByteArray expected = file.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QByteArray& line : raw)
        expected += line + "\r\n";
    const QByteArray written = Ranking_Bytes(file.lines, false, file.bom);
    if (written != expected)
        return QStringLiteral("the five lines are not written back byte for byte: %1 became %2")
            .arg(QString::fromLatin1(expected.toHex(' ')), QString::fromLatin1(written.toHex(' ')));
    const RankingFile again = Ranking_Lines(written);
    if (again.lines != file.lines || again.bom != file.bom)
        return QStringLiteral("reading what was written gives other lines");
    // The insertion never fails on what was read.
    RankingColumn names = file.lines, scores = file.lines;
    Ranking_Insert(names, scores, 12345, QStringLiteral("X"));
    return {};
}
