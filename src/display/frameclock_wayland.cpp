// The frame clock of a Wayland compositor: presentation feedback
// (wp_presentation), asked for each drawing the numbers hand over and for
// the commits that learn and re-anchor the frames. It speaks on the
// platform's own connection, on an event queue of its own, so that nothing
// of it runs inside the toolkit's handling of the connection; the
// toolkit's thread reads the events into that queue, and they are taken
// from it here whenever the grid is asked for.
#include "display/frameclock.h"

#include "core/clock.h"

#include "presentation-time-client-protocol.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ctime>

namespace {

// A learning burst: this many commits, spaced so that their phases spread
// over the frame (steps of 5 to 12 ms, never a whole frame), which bounds
// the latch lead, and close enough that most frames in a row get one,
// which measures the period.
constexpr int BurstCommits = 24;
constexpr int BurstSteps[] = {7, 5, 11, 6, 9, 12, 5, 8};
// The most drawings remembered for the tests and the benchmark.
constexpr std::size_t WatchedKept = 20000;
// How long after a hand-over a commit that changes nothing follows it, so
// that the frame is learnt from all the same: the toolkit paints the label
// once more after the hand-over, whose commit replaces the hand-over's
// before the compositor takes it, and the hand-over's report is then only
// that it was discarded. Later than that repaint, which comes within a few
// milliseconds.
constexpr int FollowUpMs = 12;

qint64 clockNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

class WaylandClock : public FrameClock {
public:
    WaylandClock(wl_display* display, QObject* parent)
        : FrameClock(parent)
        , connection(display)
        , queue(wl_display_create_queue(display))
    {
        auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
        registry = wl_display_get_registry(wrapped);
        wl_proxy_wrapper_destroy(wrapped);
        wl_registry_add_listener(registry, &registryListener, this);
        // The globals, then the presentation's clock.
        wl_display_roundtrip_queue(connection, queue);
        if (presentation)
            wl_display_roundtrip_queue(connection, queue);
        burst = new QTimer(this);
        burst->setSingleShot(true);
        burst->setTimerType(Qt::PreciseTimer);
        connect(burst, &QTimer::timeout, this, [this] { burstStep(); });
    }

    ~WaylandClock() override
    {
        for (Pending* p : pending) {
            wp_presentation_feedback_destroy(p->feedback);
            delete p;
        }
        if (presentation)
            wp_presentation_destroy(presentation);
        wl_registry_destroy(registry);
        wl_display_flush(connection);
        wl_event_queue_destroy(queue);
    }

    bool Usable() const { return presentation != nullptr; }

    QString Source() const override { return QStringLiteral("Wayland presentation feedback"); }

    FrameGrid Grid() override
    {
        wl_display_dispatch_queue_pending(connection, queue);
        return learner.Grid();
    }

    void Watch(QWindow* window) override
    {
        wl_surface* surface = surfaceOf(window);
        if (!surface)
            return;
        followUp = window;
        auto* p = new Pending{this, wp_presentation_feedback(presentation, surface), -1, qint64(watched.size())};
        wp_presentation_feedback_add_listener(p->feedback, &feedbackListener, p);
        pending.push_back(p);
        if (watched.size() >= WatchedKept)
            watched.clear();
        watched.push_back({});
        p->index = qint64(watched.size()) - 1;
        awaitingSend = p;
    }

    void Sent() override
    {
        wl_display_flush(connection);
        const qint64 now = Clock_Now();
        if (awaitingSend) {
            awaitingSend->committed = now;
            if (awaitingSend->index >= 0 && awaitingSend->index < qint64(watched.size()))
                watched[std::size_t(awaitingSend->index)].committedNs = now;
            awaitingSend = nullptr;
        }
        if (followUp)
            QTimer::singleShot(FollowUpMs, Qt::PreciseTimer, followUp, [this, window = followUp] {
                if (window)
                    emptyCommit(window);
            });
        followUp = nullptr;
    }

    void Learn(QWindow* window) override
    {
        burstWindow = window;
        burstLeft = BurstCommits;
        burstStep();
    }

    void Anchor(QWindow* window) override { emptyCommit(window); }

private:
    struct Pending {
        WaylandClock* clock;
        struct wp_presentation_feedback* feedback;
        qint64 committed;
        qint64 index;  // in `watched`, or -1 for a commit that only learns
    };

    static wl_surface* surfaceOf(QWindow* window)
    {
        if (!window || !window->handle())
            return nullptr;
        return static_cast<wl_surface*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForWindow(QByteArrayLiteral("surface"), window));
    }

    // A commit that changes nothing, watched for its frame but not kept
    // for the tests (it is no number).
    void emptyCommit(QWindow* window)
    {
        wl_surface* surface = surfaceOf(window);
        if (!surface)
            return;
        auto* p = new Pending{this, wp_presentation_feedback(presentation, surface), -1, -1};
        wp_presentation_feedback_add_listener(p->feedback, &feedbackListener, p);
        pending.push_back(p);
        wl_surface_commit(surface);
        wl_display_flush(connection);
        p->committed = Clock_Now();
    }

    void burstStep()
    {
        if (burstLeft <= 0 || !burstWindow)
            return;
        emptyCommit(burstWindow);
        wl_display_dispatch_queue_pending(connection, queue);
        --burstLeft;
        burst->start(BurstSteps[burstLeft % int(std::size(BurstSteps))]);
    }

    // A time of the presentation's clock on the monotonic clock, read on
    // both just now (they tick alike, but need not agree: weston's is
    // CLOCK_MONOTONIC_RAW).
    qint64 toMonotonic(qint64 ns) const
    {
        if (clockId == CLOCK_MONOTONIC)
            return ns;
        const qint64 before = clockNs(CLOCK_MONOTONIC);
        const qint64 theirs = clockNs(clockid_t(clockId));
        const qint64 after = clockNs(CLOCK_MONOTONIC);
        return ns + (before + after) / 2 - theirs;
    }

    void finish(Pending* p) { pending.erase(std::remove(pending.begin(), pending.end(), p), pending.end()); }

    static void onPresented(void* data, struct wp_presentation_feedback* feedback, uint32_t secHi, uint32_t secLo, uint32_t nsec,
                            uint32_t refresh, uint32_t, uint32_t, uint32_t flags)
    {
        auto* p = static_cast<Pending*>(data);
        WaylandClock* self = p->clock;
        const qint64 shown = self->toMonotonic(qint64((quint64(secHi) << 32) | secLo) * 1'000'000'000 + nsec);
        const bool vouched = (flags & (WP_PRESENTATION_FEEDBACK_KIND_VSYNC | WP_PRESENTATION_FEEDBACK_KIND_HW_CLOCK)) ==
            (WP_PRESENTATION_FEEDBACK_KIND_VSYNC | WP_PRESENTATION_FEEDBACK_KIND_HW_CLOCK);
        if (p->committed >= 0)
            self->learner.Shown(p->committed, shown, refresh, vouched);
        if (p->index >= 0 && p->index < qint64(self->watched.size()))
            self->watched[std::size_t(p->index)].shownNs = shown;
        self->finish(p);
        wp_presentation_feedback_destroy(feedback);
        delete p;
    }

    static void onDiscarded(void* data, struct wp_presentation_feedback* feedback)
    {
        auto* p = static_cast<Pending*>(data);
        p->clock->finish(p);
        wp_presentation_feedback_destroy(feedback);
        delete p;
    }

    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
    {
        auto* self = static_cast<WaylandClock*>(data);
        if (std::strcmp(interface, wp_presentation_interface.name) == 0 && !self->presentation) {
            self->presentation =
                static_cast<wp_presentation*>(wl_registry_bind(registry, name, &wp_presentation_interface, 1));
            wp_presentation_add_listener(self->presentation, &presentationListener, self);
        }
    }

    static void onClock(void* data, wp_presentation*, uint32_t clock) { static_cast<WaylandClock*>(data)->clockId = clock; }

    static constexpr wl_registry_listener registryListener = {onGlobal, [](void*, wl_registry*, uint32_t) {}};
    static constexpr wp_presentation_listener presentationListener = {onClock};
    static constexpr wp_presentation_feedback_listener feedbackListener = {
        [](void*, struct wp_presentation_feedback*, wl_output*) {}, onPresented, onDiscarded};

    wl_display* connection;
    wl_event_queue* queue;
    wl_registry* registry = nullptr;
    wp_presentation* presentation = nullptr;
    uint32_t clockId = CLOCK_MONOTONIC;
    FrameLearner learner;
    std::vector<Pending*> pending;
    Pending* awaitingSend = nullptr;
    QTimer* burst = nullptr;
    QPointer<QWindow> burstWindow;
    QPointer<QWindow> followUp;  // the window of the hand-over under way
    int burstLeft = 0;
};

} // namespace

FrameClock* FrameClock_Get()
{
    static FrameClock* clock = [] () -> FrameClock* {
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            return nullptr;
        auto* display = static_cast<wl_display*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
        if (!display)
            return nullptr;
        auto* made = new WaylandClock(display, qApp);
        if (made->Usable())
            return made;
        delete made;
        return nullptr;
    }();
    return clock;
}
