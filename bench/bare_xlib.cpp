// The floor of the Xvfb benchmark (bench_xvfb): a bare Xlib client that
// draws at absolute deadlines and does nothing else. Its window is as large
// as the number's part of the program's window (the arguments: width and
// height, then where it goes on the screen, clear of the program's
// windows, which it would otherwise cover in part); it prints "window <id>" once the window is mapped and exposed.
// Each line "round <period ms> <count>" on its input draws `count` numbers,
// the k-th at start + k x period: it sleeps until 1.5 ms before the
// deadline, waits out the rest on the CPU, fills the window in the next
// colour and waits for the server with XSync. Then it prints, for each,
// "number <deadline ns> <handed over ns> 0" on the monotonic clock, and
// "done 1". "quit" ends it.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>

namespace {

long long now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

void sleepUntil(long long ns)
{
    const timespec t{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Gone with the benchmark, also when it is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Sleeps end when asked, as the flash timer's do.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const unsigned width = argc > 2 ? unsigned(std::atoi(argv[1])) : 300;
    const unsigned height = argc > 2 ? unsigned(std::atoi(argv[2])) : 100;
    const int x = argc > 4 ? std::atoi(argv[3]) : 0, y = argc > 4 ? std::atoi(argv[4]) : 0;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "bare_xlib: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(dpy);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(dpy, screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    const Window window = XCreateWindow(dpy, RootWindow(dpy, screen), x, y, width, height, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask,
                                        &attributes);
    XMapWindow(dpy, window);
    for (XEvent e;;) {
        XNextEvent(dpy, &e);
        if (e.type == Expose)
            break;
    }
    const GC gc = XCreateGC(dpy, window, 0, nullptr);
    const unsigned long colours[] = {0x00ff00, 0xff0000, 0xffffff};
    XSync(dpy, False);
    std::printf("window %lu\n", window);
    std::fflush(stdout);

    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        int period = 0, count = 0;
        if (std::strncmp(line, "quit", 4) == 0)
            break;
        if (std::sscanf(line, "round %d %d", &period, &count) != 2 || period <= 0 || count <= 0)
            continue;
        std::vector<long long> deadlines, handed;
        const long long start = now();
        for (int k = 1; k <= count; ++k) {
            const long long deadline = start + (long long)k * period * 1'000'000;
            sleepUntil(deadline - 1'500'000);
            while (now() < deadline) {
            }
            XSetForeground(dpy, gc, colours[k % 3]);
            XFillRectangle(dpy, window, gc, 0, 0, width, height);
            XSync(dpy, False);
            deadlines.push_back(deadline);
            handed.push_back(now());
        }
        // Exposures and the like, read so that they do not pile up.
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
        }
        for (std::size_t k = 0; k < deadlines.size(); ++k)
            std::printf("number %lld %lld 0\n", deadlines[k], handed[k]);
        std::printf("done 1\n");
        std::fflush(stdout);
    }
    XCloseDisplay(dpy);
    return 0;
}
