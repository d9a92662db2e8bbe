#include "rules/ranking.h"

#include "core/desktop.h"
#include "core/module1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

QString Ranking_NamesPath()
{
    return Module1::AppPath(QStringLiteral("DATA/Data1.data"));
}

QString Ranking_ScoresPath()
{
    return Module1::AppPath(QStringLiteral("DATA/Data2.data"));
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

QByteArray Ranking_Bytes(const RankingColumn& column, bool trailingEmptyLine)
{
    QStringEncoder encode(QStringConverter::System);
    QByteArray out;
    for (const QString& text : column) {
        out += QByteArray(encode(text));
        out += "\r\n";
    }
    if (trailingEmptyLine)
        out += "\r\n";
    return out;
}

RankingColumn Ranking_Lines(const QByteArray& content)
{
    QStringDecoder decode(QStringConverter::System);
    RankingColumn column;
    qsizetype pos = 0;
    for (QString& text : column) {
        if (pos >= content.size())
            break;
        qsizetype end = content.indexOf('\n', pos);
        if (end < 0)
            end = content.size();
        QByteArray line = content.mid(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        text = decode(line);
        pos = end + 1;
    }
    return column;
}

bool Ranking_Write(const QString& path, const RankingColumn& column, bool trailingEmptyLine)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(Ranking_Bytes(column, trailingEmptyLine)) >= 0 && file.commit())
        return true;
    Msg_Fail(QStringLiteral("ランキングファイルを保存できませんでした。\n") + path, QStringLiteral("保存報告"));
    return false;
}

bool Ranking_Read(const QString& path, RankingColumn* column)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Msg_Fail(QStringLiteral("ランキングファイルを読み込めませんでした。\n") + path, QStringLiteral("確認"));
        return false;
    }
    // Five names or scores; a few kilobytes is more than any ranking file.
    *column = Ranking_Lines(file.read(64 * 1024));
    return true;
}

void Ranking_Check()
{
    const bool scores = QFile::exists(Ranking_ScoresPath());
    const bool names = QFile::exists(Ranking_NamesPath());
    if (scores && names)
        return;
    Msg_Show(QStringLiteral("ランキングファイルが確認できません。自動生成します。"), QStringLiteral("自動生成"));
    Ranking_Create();
}

bool Ranking_Create()
{
    // The second file is written even when the first could not be, so that
    // the player hears of each failure.
    const bool names = Ranking_Write(Ranking_NamesPath(), Ranking_DefaultNames(), false);
    const bool scores = Ranking_Write(Ranking_ScoresPath(), Ranking_DefaultScores(), false);
    return names && scores;
}

void Ranking_Reset()
{
    Ranking_Check();
    if (Msg_Ask(QStringLiteral("ランキングを初期化します。よろしいですか？"), QStringLiteral("確認"))) {
        if (Ranking_Create())
            Msg_Show(QStringLiteral("初期化しました。"), QStringLiteral("初期化報告"));
    } else {
        Msg_Show(QStringLiteral("キャンセルしました。"), QStringLiteral("キャンセル報告"));
    }
}
