// Draws every picture the program's screens show, at the pixel ratios most
// screens have, into one file that the build links into the program, so
// that start-up shows them without drawing them (see core/stored.h).
// Usage: bake_art <file>
#include "app/program.h"
#include "app/qtdesktop.h"
#include "core/picturelist.h"
#include "core/stored.h"

#include <QApplication>
#include <QSaveFile>
#include <cstdio>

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

    int pictures = 0;
    const QByteArray out = Art_Bake(Art_RecordScreens(), &pictures);
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        std::fprintf(stderr, "bake_art: could not write %s\n", argv[1]);
        return 1;
    }
    std::printf("bake_art: %d pictures, %lld bytes\n", pictures, qlonglong(out.size()));
    return 0;
}
