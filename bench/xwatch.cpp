/*
 * Turns the server's damage reports into Drawing records over one connection. Each watched window
 * gets a damage object, read drains the reports that have come, and unwatchAll destroys the
 * objects so that other windows can be watched next. These calls use the connection unchecked, so
 * ok() has to be true first.
 */
#include "xwatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace {

Display* display(void* d)
{
    return static_cast<Display*>(d);
}

// A window that is gone by the time it is watched or unwatched (the
// full-screen display, destroyed at its round's end) is no error here.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

XWatch::XWatch(const std::string& name)
{
    Display* d = XOpenDisplay(name.c_str());
    if (!d)
        return;
    dpy = d;
    // The handler holds for the whole process; Xlib's default one would exit on a protocol error.
    XSetErrorHandler(ignoreErrors);
    int error = 0;
    if (!XDamageQueryExtension(d, &damageEvent, &error))
        damageEvent = -1;
}

XWatch::~XWatch()
{
    if (dpy)
        XCloseDisplay(display(dpy));
}

int XWatch::fd() const
{
    return dpy ? ConnectionNumber(display(dpy)) : -1;
}

void XWatch::watch(unsigned long window)
{
    damages.push_back(XDamageCreate(display(dpy), window, XDamageReportRawRectangles));
    XFlush(display(dpy));
}

void XWatch::unwatchAll()
{
    for (const unsigned long d : damages)
        XDamageDestroy(display(dpy), d);
    damages.clear();
    XFlush(display(dpy));
}

void XWatch::read(long long ns, std::vector<Drawing>& into)
{
    Display* d = display(dpy);
    // QueuedAfterReading takes in what the socket holds without blocking, so XNextEvent always
    // finds an event waiting.
    while (XEventsQueued(d, QueuedAfterReading) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == damageEvent + XDamageNotify) {
            const auto& n = reinterpret_cast<const XDamageNotifyEvent&>(e);
            into.push_back({ns, n.area.x, n.area.y, n.area.width, n.area.height});
        }
    }
}

void XWatch::settle()
{
    // False keeps the events queued, for read to take out and drop.
    XSync(display(dpy), False);
    std::vector<Drawing> away;
    read(0, away);
}
