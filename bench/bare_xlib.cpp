// The floor of the Xvfb benchmark (bench_xvfb): a bare Xlib client that
// draws at absolute deadlines and does nothing else. Its window is as large
// as the part of the program's window a number is handed over in (the
// arguments: width and height, then where it goes on the screen, clear of
// the program's windows, which it would otherwise cover in part, and the
// width of the image the box is cut from, by default the box's own: the
// program's backing store is as wide as its window, so a box of the
// full-screen display's comes from rows a screen's width apart); it prints
// "window <id>" once the window is mapped and exposed.
// Each line "round <period ms> <count>" on its input draws `count` numbers,
// the k-th at start + k x period: it sleeps until 1.5 ms before the
// deadline, fills the box in its image with the next colour, waits out the
// rest on the CPU, and puts the box on the window as the program's window
// system plugin hands a frame over (clip rectangles on the drawing context,
// a shared-memory put of the whole box, the clip reset: the server then
// pays for the same pixels from the same kind of memory), and waits for the
// server with XSync. Then it prints, for each,
// "number <deadline ns> <handed over ns> 0" on the monotonic clock and how
// its thread spent the stretch from the end of its sleep to the requests
// made, before XSync ("<off ms> <waited ms> <switches asked for>
// <preemptions> <processor>", as the program's side tells it), and
// "done 1". "quit" ends it.
#include "clock.h"
#include "threaduse.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/prctl.h>

namespace {

void sleepUntil(long long ns)
{
    const timespec t{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

// The box at the image's left in one colour, as fast as the program paints
// its frame.
void fill(XImage* image, int width, unsigned long pixel)
{
    for (int row = 0; row < image->height; ++row) {
        char* line = image->data + std::ptrdiff_t(row) * image->bytes_per_line;
        if (image->bits_per_pixel == 32)
            std::fill_n(reinterpret_cast<std::uint32_t*>(line), width, std::uint32_t(pixel));
        else
            for (int column = 0; column < width; ++column)
                XPutPixel(image, column, row, pixel);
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
    const unsigned imageWidth = argc > 5 ? std::max(width, unsigned(std::atoi(argv[5]))) : width;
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
    Visual* visual = DefaultVisual(dpy, screen);
    const int depth = DefaultDepth(dpy, screen);
    // The image in memory the server reads as well, or, on a server without
    // the extension, one sent with the request.
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    if (XShmQueryExtension(dpy))
        image = XShmCreateImage(dpy, visual, unsigned(depth), ZPixmap, nullptr, &segment, imageWidth, height);
    if (image) {
        segment.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * height, IPC_CREAT | 0600);
        void* memory = segment.shmid >= 0 ? shmat(segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (memory != reinterpret_cast<void*>(-1)) {
            segment.shmaddr = image->data = static_cast<char*>(memory);
            segment.readOnly = False;
            XShmAttach(dpy, &segment);
            XSync(dpy, False);
        }
        // Gone with the last detach, also when the client is killed.
        if (segment.shmid >= 0)
            shmctl(segment.shmid, IPC_RMID, nullptr);
        if (!segment.shmaddr) {
            XDestroyImage(image);
            image = nullptr;
        }
    }
    if (!image) {
        image = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, nullptr, imageWidth, height, 32, 0);
        image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * height));
    }
    const bool shared = segment.shmaddr != nullptr;
    XRectangle box{0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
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
        std::vector<Stretch> last;
        const long long start = Bench_Now();
        for (int k = 1; k <= count; ++k) {
            const long long deadline = start + (long long)k * period * 1'000'000;
            sleepUntil(deadline - 1'500'000);
            const ThreadUse awake = ThreadUse::now();
            fill(image, int(width), colours[k % 3]);
            while (Bench_Now() < deadline) {
            }
            XSetClipRectangles(dpy, gc, 0, 0, &box, 1, YXBanded);
            if (shared)
                XShmPutImage(dpy, window, gc, image, 0, 0, 0, 0, width, height, False);
            else
                XPutImage(dpy, window, gc, image, 0, 0, 0, 0, width, height);
            XSetClipMask(dpy, gc, None);
            // The stretch ends with the requests made, before the wait for
            // the server, in which the thread blocks itself: a stretch with
            // such a switch in it never counts as the processor taken, and
            // the program's side, which does not wait, would not compare.
            last.push_back(ThreadUse::now().since(awake));
            XSync(dpy, False);
            deadlines.push_back(deadline);
            handed.push_back(Bench_Now());
        }
        // Exposures and the like, read so that they do not pile up.
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
        }
        for (std::size_t k = 0; k < deadlines.size(); ++k)
            std::printf("number %lld %lld 0 %.3f %.3f %ld %ld %d\n", deadlines[k], handed[k], last[k].offMs,
                        last[k].waitedMs, last[k].blocked, last[k].preempted, last[k].cpu);
        std::printf("done 1\n");
        std::fflush(stdout);
    }
    if (shared) {
        XShmDetach(dpy, &segment);
        shmdt(segment.shmaddr);
        image->data = nullptr;
    }
    XDestroyImage(image);
    XCloseDisplay(dpy);
    return 0;
}
