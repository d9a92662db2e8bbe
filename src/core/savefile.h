#pragma once
// Writing a file whole or not at all: the new bytes go to a temporary file
// beside it, which replaces the file only once every byte is on disk. A
// write that stops short (a full disk, a file-size limit) is a failure, and
// the old file stays as it was.
#include <QByteArray>
#include <QString>

bool File_SaveAtomically(const QString& path, const QByteArray& bytes);
