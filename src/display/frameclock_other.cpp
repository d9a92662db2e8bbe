// Where the window system says nothing of its frames (X11, the offscreen
// platform, Linux built without Wayland's client library): no frame clock,
// and each number is handed over on its deadline.
#include "display/frameclock.h"

FrameClock* FrameClock_Get()
{
    return nullptr;
}
