/*
 * Holds the two folder paths and resets the run's shared values. AppDir_Set overwrites the data
 * folder as well, so a separate data folder must be set after it.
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
    // Made absolute now, so a later change of working directory cannot move it.
    appDir() = QDir(dir).absolutePath();
    dataDir() = appDir();
}

QString AppPath(const QString& relative)
{
    return QDir(appDir()).filePath(relative);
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

// Both folders keep their values.
void State_Reset()
{
    Settings = SettingsRecord{};
    ConfigChanged = FlagFalse;
    Initialized = FlagFalse;
    Answer = 0;
    PlayerName.clear();
    MaxText.clear();
    FilesKept = true;
}

} // namespace Module1
