// Draws the program's icon, the one its windows show, as the files a
// desktop looks for: PNGs in the hicolor theme's sizes for the menus of
// Linux desktops, and one .ico with the sizes Windows asks for.
// Usage: make_icons <folder> <name>
//   <folder>/hicolor/<n>x<n>/apps/<name>.png   n = 16, 32, 48, 64, 128, 256
//   <folder>/<name>.ico                         16, 24, 32, 48, 64, 256
#include "app/program.h"
#include "core/pictures.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QSaveFile>
#include <QtEndian>
#include <cstdio>

namespace {

QImage iconAt(int side)
{
    return Art_AppIcon().pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool save(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

template <class T>
void put(QByteArray& out, T value)
{
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// An icon file whose images are PNGs, as Windows reads them since Vista:
// a directory of sizes, then the images one after another.
QByteArray ico(const QList<int>& sides)
{
    QList<QByteArray> images;
    for (int side : sides)
        images << png(iconAt(side));
    QByteArray out;
    put<quint16>(out, 0);  // reserved
    put<quint16>(out, 1);  // an icon, not a cursor
    put<quint16>(out, quint16(sides.size()));
    quint32 offset = quint32(6 + 16 * sides.size());
    for (qsizetype i = 0; i < sides.size(); ++i) {
        const int side = sides[i];
        out.append(char(side >= 256 ? 0 : side));  // 0 stands for 256
        out.append(char(side >= 256 ? 0 : side));
        out.append(char(0));  // no palette
        out.append(char(0));  // reserved
        put<quint16>(out, 1);   // colour planes
        put<quint16>(out, 32);  // bits per pixel
        put<quint32>(out, quint32(images[i].size()));
        put<quint32>(out, offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray& image : images)
        out += image;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icons <folder> <name>\n");
        return 2;
    }
    // Drawn off any screen: the build may run where there is no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    App_Setup();
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int side : {16, 32, 48, 64, 128, 256}) {
        const QString size = QString::number(side) + u'x' + QString::number(side);
        const QString path = folder.filePath(QStringLiteral("hicolor/%1/apps/%2.png").arg(size, name));
        if (!save(path, png(iconAt(side)))) {
            std::fprintf(stderr, "make_icons: could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString path = folder.filePath(name + QStringLiteral(".ico"));
    if (!save(path, ico({16, 24, 32, 48, 64, 256}))) {
        std::fprintf(stderr, "make_icons: could not write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
