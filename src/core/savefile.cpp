#include "core/savefile.h"

#include <QSaveFile>
#include <QFile>

bool File_SaveAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Unbuffered, so that each write reports what reached the file: through
    // Qt's buffer a write cut short by a full disk could still be committed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
