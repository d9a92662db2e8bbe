// The platform chosen where the program has no frame clock for Wayland:
// XWayland on a Wayland desktop that runs it, since the game places its
// windows and only an X11 client can; Wayland itself otherwise.
#include "app/program.h"

#include <QByteArray>
#include <QtGlobal>

const char* App_ChoosePlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return nullptr;
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
    if (!wayland || qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    // Wayland still, should XWayland not answer.
    return "xcb;wayland";
}
