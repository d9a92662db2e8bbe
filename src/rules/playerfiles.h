#pragma once
// Where the player's files (the settings and the ranking) live. A portable
// copy keeps them beside the program, as it always has. A copy the player
// cannot write to (installed for the whole system, on a read-only medium)
// keeps them in the per-user data folder instead, under the same names and
// with the same bytes, and starts there from whatever files it carries. If
// neither folder can be written the game is still played, from those files
// or the defaults, and nothing is kept.
#include <QString>
#include <QStringList>
#include <functional>

enum class FilesPlace {
    Beside,   // the program's own folder
    PerUser,  // the per-user data folder
    Nowhere,  // a folder for this run only
};

struct FilesChoice {
    FilesPlace place = FilesPlace::Beside;
    QString dir;        // where the files are read and written
    QStringList tried;  // the folders that could not be written, in order
};

// Whether a file can be made and removed in `dir`: asked of the folder
// itself, since the permission bits do not tell (root, read-only mounts,
// access lists).
bool Folder_Writable(const QString& dir);

// Chooses the folder for a program in `programDir` whose per-user folder is
// `userDir`, making the per-user folder if needed. Where the player's files
// move away from the program, each file the program's folder carries and
// the new folder lacks is copied there first, byte for byte; nothing beside
// the program is changed. For Nowhere, `runFolder` makes the folder of this
// run (empty if it cannot), which gets the same files, or the defaults.
// `writable` asks whether a folder can be written (Folder_Writable; a test
// may say so itself where it cannot make a folder unwritable, as root or
// under Wine).
FilesChoice PlayerFiles_Choose(const QString& programDir, const QString& userDir,
                               const std::function<QString()>& runFolder,
                               const std::function<bool(const QString&)>& writable = Folder_Writable);

// At start-up, before the first screen reads a file: chooses the folder for
// the program in the application folder and the per-user data folder,
// makes it the player's folder, and on Nowhere says once where it tried.
void PlayerFiles_Settle();
