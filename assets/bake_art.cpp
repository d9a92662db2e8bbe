// Draws every picture the program's screens show, at the pixel ratios most
// screens have, into one file that the build links into the program, so
// that start-up shows them without drawing them (see core/art.h).
// Usage: bake_art <file>
#include "app/program.h"
#include "app/qtdesktop.h"
#include "core/art.h"

#include <QApplication>
#include <QSaveFile>
#include <QSet>
#include <cstdio>

namespace {

void appendLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bake_art <file>\n");
        return 2;
    }
    // Drawn off any screen: the build may run where there is no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    App_Setup();
    // The playing screens ask the desktop for their sound when they are made.
    QtDesktop desktop;
    Desktop_Install(&desktop);

    const std::vector<ArtRecipe> recipes = Art_RecordScreens();

    QByteArray out("KVART002");
    QSet<QByteArray> done;
    for (const ArtRecipe& recipe : recipes) {
        for (qreal ratio : {1.0, 2.0}) {
            if (!recipe.scales && ratio != 1.0)
                continue;
            const QByteArray key = Art_BakedKey(recipe, ratio);
            if (done.contains(key))
                continue;
            done.insert(key);
            // Stored as the program keeps it in memory, so that reading it
            // back is one decompression and no image decoder.
            const QImage image = Art_Draw(recipe, ratio).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QByteArray rows;
            for (int y = 0; y < image.height(); ++y)
                rows.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
            QByteArray picture;
            appendLe(picture, quint32(image.width()), 2);
            appendLe(picture, quint32(image.height()), 2);
            picture.append(qCompress(rows, 9));
            appendLe(out, quint32(key.size()), 2);
            out.append(key);
            appendLe(out, quint32(picture.size()), 4);
            out.append(picture);
        }
    }
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        std::fprintf(stderr, "bake_art: could not write %s\n", argv[1]);
        return 1;
    }
    std::printf("bake_art: %d pictures, %lld bytes\n", int(done.size()), qlonglong(out.size()));
    return 0;
}
