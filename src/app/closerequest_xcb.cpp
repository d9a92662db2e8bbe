#include "app/program.h"
#include "core/screens.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Qt answers a close request only on the windows it shows. Besides them the
// program has hidden windows of Qt's own, and one of them, the session's
// client leader, carries the program's name ("Kelvora"): a tool that looks
// for the program's window by that name (a test harness, a kiosk's script,
// a window manager's helper) finds it, often before any screen exists, and
// its close request went unanswered. Such a request is passed on to the
// screen the player sees, exactly as if it had come there: it closes, or
// asks first, or waits for its dialog, as the screen's close box does;
// before the first screen shows, to that screen once it does.
class StrayCloseRequests : public QAbstractNativeEventFilter {
public:
    StrayCloseRequests(xcb_atom_t protocolsAtom, xcb_atom_t deleteWindowAtom)
        : protocols(protocolsAtom)
        , deleteWindow(deleteWindowAtom)
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* request = static_cast<const xcb_client_message_event_t*>(message);
        if (request->format != 32 || request->type != protocols || request->data.data32[0] != deleteWindow)
            return false;
        for (QWindow* window : QGuiApplication::allWindows())
            if (window->handle() && window->winId() == request->window)
                return false;  // a screen's or a dialog's: Qt answers it
        // From the event loop, not from inside the window system's event:
        // the screen may ask a question first.
        QTimer::singleShot(0, qApp, [] { passOn(0); });
        return true;
    }

private:
    // A request that came before the first screen showed (the start's
    // messages, or none yet) waits for it, half a minute at most.
    static void passOn(int tries)
    {
        QWidget* screen = Screen_Shown();
        if (screen && screen->windowHandle()) {
            // At once, to the screen found: a request queued behind the
            // player's own keys could reach a screen they have just left.
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                screen->windowHandle());
            return;
        }
        if (tries < 600)
            QTimer::singleShot(50, qApp, [tries] { passOn(tries + 1); });
    }

    xcb_atom_t protocols;
    xcb_atom_t deleteWindow;
};

} // namespace

void App_AnswerCloseRequests()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    static StrayCloseRequests filter(atomNamed(connection, "WM_PROTOCOLS"), atomNamed(connection, "WM_DELETE_WINDOW"));
    qApp->installNativeEventFilter(&filter);
}
