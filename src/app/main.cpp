#include "app/form2.h"
#include "app/program.h"
#include "app/qtdesktop.h"
#include "core/module1.h"
#include "core/placement.h"
#include "rules/playerfiles.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    const char* platform = App_ChoosePlatform();
    if (platform)
        qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    // The programs the game opens (the read-me's viewer) choose their own.
    if (platform)
        qunsetenv("QT_QPA_PLATFORM");
    App_Prepare();
    App_AnswerCloseRequests();
    Module1::AppDir_Set(Module1::AppDir_OfProgram(QCoreApplication::applicationDirPath()));
    QtDesktop desktop;
    Desktop_Install(&desktop);
    PlayerFiles_Settle();

    Form2* selection = Screen_Get<Form2>();
    Form_CenterOnDesktop(selection);
    selection->show();
    selection->activateWindow();
    const int status = app.exec();
    // The unloaded screens go with deleteLater; destroy them while Qt still runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
