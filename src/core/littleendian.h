#pragma once
// Little-endian fields of a binary file (wave headers and samples, the
// pictures drawn ahead), read from a byte array; the caller checks that the
// bytes are there.
#include <QByteArray>
#include <QtGlobal>

inline quint32 Bytes_Le32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}

inline quint16 Bytes_Le16(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}
