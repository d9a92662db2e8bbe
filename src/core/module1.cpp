/*
 * Holds the application folder and the player's folder as absolute paths and resolves relative
 * names against them. Setting the application folder overwrites the player's too, so a separate
 * player's folder must be set afterwards. Paths fixed by the build lead from the executable's
 * folder to the installed ones.
 */
#include "core/module1.h"

#include <QDir>

namespace Module1 {

namespace {
QString& appDir()
{
    static QString dir;
    return dir;
}

QString& dataDir()
{
    static QString dir;
    return dir;
}
} // namespace

QString AppDir()
{
    return appDir();
}

void AppDir_Set(const QString& dir)
{
    appDir() = QDir(dir).absolutePath();
    dataDir() = appDir();
}

QString AppPath(const QString& relative)
{
    return QDir(appDir()).filePath(relative);
}

QString AppDir_OfProgram(const QString& programDir)
{
    // cleanPath folds the .. steps away: with ../share/kelvora, /usr/bin gives /usr/share/kelvora.
    return QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(KELVORA_FILES_FROM_PROGRAM)));
}

QString LibraryDir_OfProgram(const QString& programDir)
{
    return QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(KELVORA_LIBRARY_FROM_PROGRAM)));
}

QString ReadMeDir()
{
    return QDir::cleanPath(QDir(appDir()).filePath(QStringLiteral(KELVORA_README_FROM_FILES)));
}

QString DataDir()
{
    return dataDir();
}

void DataDir_Set(const QString& dir)
{
    dataDir() = QDir(dir).absolutePath();
}

QString DataPath(const QString& relative)
{
    return QDir(dataDir()).filePath(relative);
}

void State_Reset()
{
    // Both folders keep their values here.
    Settings = SettingsRecord{};
    ConfigChanged = FlagFalse;
    Initialized = FlagFalse;
    Answer = 0;
    PlayerName.clear();
    MaxText.clear();
    FilesKept = true;
}

} // namespace Module1
