#pragma once
// The Xvfb benchmark's watcher: a connection of its own to the X server that
// is told, through the DAMAGE extension, of each drawing the server does on
// the windows it watches, as the server does it. Kept apart from the Qt
// code, since Xlib's headers define names Qt uses.
#include <string>
#include <vector>

// One drawing the server reported: when the report was read, on the
// monotonic clock, and the box drawn, in the window's pixels.
struct Drawing {
    long long ns;
    int x, y, width, height;
};

class XWatch {
public:
    // Connects to `display` (":N"); ok() says whether it has the extension.
    explicit XWatch(const std::string& display);
    ~XWatch();
    XWatch(const XWatch&) = delete;
    XWatch& operator=(const XWatch&) = delete;
    bool ok() const { return damageEvent >= 0; }

    // The connection's socket, readable when reports have come.
    int fd() const;
    // Reports every drawing on `window` from now on, each one as it is done
    // (raw rectangles), until unwatched.
    void watch(unsigned long window);
    void unwatchAll();
    // Reads what the server has sent, each report stamped with `ns`.
    void read(long long ns, std::vector<Drawing>& into);
    // Waits until the server has handled every request sent so far, and
    // reads away what it had reported until then.
    void settle();

private:
    void* dpy = nullptr;  // Display*
    int damageEvent = -1;
    std::vector<unsigned long> damages;
};
