#include "rules/playerfiles.h"

#include "core/desktop.h"
#include "core/module1.h"
#include "core/savefile.h"
#include "rules/config.h"
#include "rules/ranking.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <memory>

namespace {

QStringList playerFileNames()
{
    return QStringList{Config_FileName()} + Ranking_FileNames();
}

// Copies each player's file that `from` holds and `to` lacks, byte for
// byte. A file that cannot be read is left where it is; the new folder then
// starts without it, as a first start does.
void carryOver(const QString& from, const QString& to)
{
    for (const QString& name : playerFileNames()) {
        const QString target = QDir(to).filePath(name);
        if (QFileInfo::exists(target))
            continue;
        QFile source(QDir(from).filePath(name));
        if (!QFileInfo(source).isFile() || !source.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = source.readAll();
        if (source.error() != QFileDevice::NoError)
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        File_SaveAtomically(target, bytes);
    }
}

// The files a first start would create, written without a word: where
// nothing is kept, the one message has said all there is to say.
void writeDefaults(const QString& dir)
{
    const QString config = QDir(dir).filePath(Config_FileName());
    if (!QFileInfo::exists(config))
        File_SaveAtomically(config, Config_Format(SettingsRecord{}));
    const QStringList ranking = Ranking_FileNames();
    const QString names = QDir(dir).filePath(ranking[0]);
    const QString scores = QDir(dir).filePath(ranking[1]);
    if (!QFileInfo::exists(names) || !QFileInfo::exists(scores)) {
        Ranking_Write(names, Ranking_DefaultNames(), false);
        Ranking_Write(scores, Ranking_DefaultScores(), false);
    }
}

} // namespace

bool Folder_Writable(const QString& dir)
{
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".kelvora-probe-XXXXXX")));
    if (!probe.open())
        return false;
    probe.close();
    return probe.remove();
}

FilesChoice PlayerFiles_Choose(const QString& programDir, const QString& userDir,
                               const std::function<QString()>& runFolder,
                               const std::function<bool(const QString&)>& writable)
{
    FilesChoice choice;
    if (writable(programDir)) {
        choice.dir = programDir;
        return choice;
    }
    choice.tried << QDir::toNativeSeparators(programDir);
    if (writable(userDir)) {
        choice.place = FilesPlace::PerUser;
        choice.dir = userDir;
        QDir().mkpath(userDir);
        carryOver(programDir, userDir);
        return choice;
    }
    if (!userDir.isEmpty())
        choice.tried << QDir::toNativeSeparators(userDir);
    choice.place = FilesPlace::Nowhere;
    const QString runDir = runFolder ? runFolder() : QString();
    choice.dir = runDir.isEmpty() ? programDir : runDir;
    if (!runDir.isEmpty()) {
        carryOver(programDir, runDir);
        writeDefaults(runDir);
    }
    return choice;
}

void PlayerFiles_Settle()
{
    const QString programDir = Module1::AppDir();
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The folder of a run that keeps nothing: made only when needed, and
    // removed as the program ends.
    static std::unique_ptr<QTemporaryDir> run;
    const FilesChoice choice = PlayerFiles_Choose(programDir, userDir, [] {
        run = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("kelvora-XXXXXX")));
        return run->isValid() ? run->path() : QString();
    });
    Module1::DataDir_Set(choice.dir);
    Module1::FilesKept = choice.place != FilesPlace::Nowhere;
    if (choice.place == FilesPlace::Nowhere)
        Msg_Fail(QStringLiteral("設定とランキングを保存できるフォルダがありません。\n書き込めなかったフォルダ:\n") +
                     choice.tried.join(u'\n') +
                     QStringLiteral("\n\nこのまま遊べますが、変更した設定と成績は保存されません。"),
                 QStringLiteral("保存報告"));
}
