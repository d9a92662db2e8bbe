#pragma once
// A Wayland compositor of a test's or benchmark's own: weston's headless
// backend on a private socket, repainting every 16 ms or so
// (repaint-window=16) and kept repainting by a client that animates
// (weston-simple-shm), so that its frames make a grid as a display's do;
// optionally with XWayland. Its timeline (`weston --debug`, `weston-debug
// timeline`) is recorded the whole time: every frame it showed, and which
// surfaces' new content each one carried, on the monotonic clock. Needs
// Debian's weston (and xwayland for XWayland).
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

class Weston {
public:
    // Whether weston and its simple-shm client are installed.
    static bool Installed();
    // Starts it; false when it did not come up. With `xwayland`, an X
    // server for X11 clients too.
    bool Start(bool xwayland = false);
    ~Weston();

    // What a client of it needs: the socket's name (WAYLAND_DISPLAY), its
    // runtime folder (XDG_RUNTIME_DIR) and, with XWayland, the X display.
    QString Socket() const { return socket; }
    QString RuntimeDir() const { return runtime ? runtime->path() : QString(); }
    QString XDisplay() const { return xDisplay; }

    // The timeline read so far.
    struct Timeline {
        // Every frame shown, in order, and when the repaint that made it
        // began (what was committed by then went into it).
        std::vector<qint64> frames;
        std::map<qint64, qint64> began;
        // Each surface's description ("top-level window 'Kelvora-練習-' of
        // com.example.kelvora", "XWayland window ..."), by its id.
        std::map<int, QString> surfaces;
        // Each commit of new content: the surface, when weston took it, and
        // the frame that showed it (-1 while none has).
        struct Commit {
            int surface;
            qint64 at;
            qint64 shown;
        };
        std::vector<Commit> commits;
    };
    Timeline Read() const;

private:
    std::unique_ptr<QTemporaryDir> runtime;
    QString socket, xDisplay, timelineFile, logFile;
    QProcess server, animation, timeline;
};

// Where a drawing handed over at `handedOver` (on the monotonic clock) to
// one of the surfaces whose description contains `surfaceText` was shown: the
// first commit of new content there from `handedOver - 1 ms` on, within
// `withinNs`, and its frame; -1 when none was found.
qint64 Weston_ShownAt(const Weston::Timeline& timeline, const QString& surfaceText, qint64 handedOver,
                      qint64 withinNs = 60'000'000);
// The frame of `timeline` shown nearest `ns`, and how far the two frames on
// either side of `ns` are from being equally near (a tie within that).
struct NearestFrame {
    qint64 frame = -1;
    qint64 tieMarginNs = 0;
};
NearestFrame Weston_Nearest(const Weston::Timeline& timeline, qint64 ns);
// How many frames of the timeline lie from `from` (shown) to `to` (shown).
qint64 Weston_FramesBetween(const Weston::Timeline& timeline, qint64 from, qint64 to);
