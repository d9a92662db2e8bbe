#include "app/form2.h"
#include "app/program.h"
#include "app/qtdesktop.h"
#include "core/art.h"
#include "core/module1.h"
#include "core/placement.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvora"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The program decides when it ends: once every screen is unloaded.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(Art_AppIcon());
    App_Setup();
    // Qt's own dialogs (the colour chooser) speak Japanese like the rest.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    Module1::AppDir_Set(QCoreApplication::applicationDirPath());
    QtDesktop desktop;
    Desktop_Install(&desktop);

    Form2* selection = Screen_Get<Form2>();
    Form_CenterOnDesktop(selection);
    selection->show();
    selection->activateWindow();
    const int status = app.exec();
    // The unloaded screens go with deleteLater; destroy them while Qt still runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
