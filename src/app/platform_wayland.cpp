// The platform chosen on a Wayland desktop, where the program can aim its
// numbers at the compositor's frames: the compositor is asked, before the
// application is made, whether it reports them (wp_presentation). Where it
// does, the program runs natively; where it does not, through XWayland if
// there is one, as on a desktop without a frame clock.
#include "app/program.h"

#include <QByteArray>
#include <QtGlobal>

#include <wayland-client.h>

#include <cstring>

namespace {

struct Globals {
    bool presentation = false;
    bool seat = false;
};

// What the compositor offers, from a connection of its own that is closed
// again; nothing when there is no compositor to connect to.
bool Compositor_Ask(Globals& found)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            auto* g = static_cast<Globals*>(data);
            g->presentation = g->presentation || std::strcmp(interface, "wp_presentation") == 0;
            g->seat = g->seat || std::strcmp(interface, "wl_seat") == 0;
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &found);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered;
}

} // namespace

const char* App_ChoosePlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return nullptr;
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
    if (!wayland)
        return nullptr;
    // Where the compositor cannot be asked, or reports no frames, as on a
    // desktop without a frame clock: XWayland where there is one, Wayland
    // still should it not answer.
    const bool xwayland = !qEnvironmentVariableIsEmpty("DISPLAY");
    Globals found;
    if (!Compositor_Ask(found) || !found.presentation)
        return xwayland ? "xcb;wayland" : nullptr;
    // A compositor without an input seat (a headless one): Qt 6.4's Wayland
    // text input reads the missing seat as soon as a text box draws its
    // cursor, and crashes; the toolkit's own composing input takes its
    // place, unless the player chose an input method.
    if (!found.seat && !qEnvironmentVariableIsSet("QT_IM_MODULE"))
        qputenv("QT_IM_MODULE", "compose");
    return "wayland;xcb";
}
