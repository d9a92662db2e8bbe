#include "display/presenter.h"

#include "core/cuetiming.h"
#include "display/frameclock.h"
#include "display/fulldisplay.h"
#include "display/handover.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// How long before its deadline a tick is decided and drawn: long enough for
// the label's step, its frame and the wait for the window system even
// after seconds without a number (the caches gone cold, the wake-up late),
// and for the full-screen display to draw glyphs of several hundred points
// and put them into its window's buffer. A round's first tick is longer:
// its first number is drawn while the round's first work is done (in the
// first round of a run, fonts and pictures are made), and on the display
// the window is also shown and painted once first.
// docs/benchmarks.md has what each step took when these were chosen.
// The number's tick is asked for in the lead too, so no lead is shorter
// than the sound's stream needs to place it on the deadline
// (core/cuetiming.h): on Windows, where the shared device's own buffer
// comes before it, that makes the label's lead as long as the display's.
constexpr int LabelWorkMs = 10;
constexpr int LabelLeadMs = std::max(LabelWorkMs, Cue_AheadMs);
constexpr int LabelFirstLeadMs = LabelLeadMs + 5;
constexpr int DisplayLeadMs = std::max(40, Cue_AheadMs);
constexpr int DisplayFirstLeadMs = 100;
// How long before its hand-over a number after a long wait has the frames
// read anew: five frames or so, time for a commit's report to come back
// before the lead.
constexpr int AnchorLeadMs = 80;

} // namespace

Presenter::Presenter(FullScreenDisplay& fullScreen, std::function<void()> screenTick, QObject* parent)
    : QObject(parent)
    , display(fullScreen)
    , clock(FrameClock_Get())
    , tick(std::move(screenTick))
    , timer(new FlashTimer(this))
{
    connect(timer, &FlashTimer::anchoring, this, [this] { Anchoring(); });
    connect(timer, &FlashTimer::timeout, this, [this] { Lead(); });
    connect(timer, &FlashTimer::imminent, this, [this] { Imminent(); });
    connect(timer, &FlashTimer::deadline, this, [this] { Deadline(); });
}

void Presenter::Label_Use(QLabel* numberLabel)
{
    label = numberLabel;
    label->installEventFilter(this);
}

void Presenter::Window_Shown()
{
    // Once the window is on screen: its surface takes commits of its own
    // only after the compositor has set it up.
    if (clock && label)
        QTimer::singleShot(150, label, [this] {
            if (!clock->Grid().Known())
                clock->Learn(label->window()->windowHandle());
        });
}

QWindow* Presenter::handOverWindow() const
{
    if (display.Display_Showing())
        return display.Display_Window();
    return label ? label->window()->windowHandle() : nullptr;
}

void Presenter::Start(bool onDisplay)
{
    // Starting a running timer would begin its period anew.
    if (timer->isActive())
        return;
    // The outlines of the label's digits are loaded now, so that the first
    // ticks' leads, which make the label's pictures of them, do not.
    {
        QImage scratch(label->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&scratch);
        p.setFont(label->font());
        p.drawText(scratch.rect(), Qt::AlignCenter, QStringLiteral("0123456789"));
    }
    if (onDisplay) {
        display.Display_Prepare();
        timer->setLead(DisplayLeadMs, DisplayFirstLeadMs);
    } else {
        // The label as it stands goes once more to the window system: every
        // later number follows such a repaint of the label by one interval
        // (the one that comes after each number), and the first number then
        // finds the way there as used as they do, not untrodden since the
        // last round. The pixels are the ones showing.
        label->repaint();
        timer->setLead(LabelLeadMs, LabelFirstLeadMs);
    }
    // On a compositor, each number to the frame nearest its deadline.
    if (clock && !FrameClock_AimingOff()) {
        // The frames learnt if they are not known, read anew if they are:
        // they may have wandered since, and the first number is an
        // interval away.
        if (!clock->Grid().Known())
            clock->Learn(label->window()->windowHandle());
        else
            clock->Anchor(label->window()->windowHandle());
        aim.Begin(qint64(timer->interval()) * 1'000'000);
        timer->setAimer([this](qint64 deadlineNs, qint64 number, qint64 notBeforeNs) {
            return aim.For(clock->Grid(), deadlineNs, number, notBeforeNs);
        });
        timer->setAnchorLead(AnchorLeadMs);
    } else {
        timer->setAimer({});
        timer->setAnchorLead(0);
    }
    timer->start();
}

void Presenter::Anchoring()
{
    if (clock)
        clock->Anchor(handOverWindow());
}

void Presenter::Stop()
{
    timer->stop();
    Release();
}

void Presenter::Lead()
{
    // The tick draws now and shows at its deadline. The label's new caption
    // and colour are set now too, but its painting waits: a repaint that the
    // event loop ran before the deadline would hand the number to the window
    // system early.
    display.Display_Hold(true);
    label->setUpdatesEnabled(false);
    tick();
    if (!timer->isActive()) {
        Release();
        return;
    }
    Prepare();
}

void Presenter::Prepare()
{
    // The label's next frame, drawn now off screen: at the deadline it is
    // only copied, which takes the same few microseconds every tick, where
    // drawing the label anew takes longer for each glyph picture it has to
    // make, and longer still with the caches gone cold.
    // It is drawn where the label lies in its window, on a picture reaching
    // from the window's corner: the label then fills its glyphs at the very
    // device positions its own repaint in the window does, so the two give
    // the same pixels and share the label's kept pictures.
    const qreal dpr = label->devicePixelRatioF();
    const QPoint at = label->mapTo(label->window(), QPoint(0, 0));
    const QSize pixels = (QSizeF(label->size() + QSize(at.x(), at.y())) * dpr).toSize();
    if (frameWhole.size() != pixels)
        frameWhole = QImage(pixels, QImage::Format_RGB32);
    frameWhole.setDevicePixelRatio(dpr);
    label->render(&frameWhole, at);
    // The label's part of it, without a copy.
    frame = Image_View(frameWhole, QRect(QPointF(at * dpr).toPoint(), (QSizeF(label->size()) * dpr).toSize()) &
                                       frameWhole.rect());
    frame.setDevicePixelRatio(dpr);
    frameReady = true;
    // The window system's wait for the last frame, and the display's number
    // put into its window's buffer, both before the deadline.
    Window_PaintAhead(label, label->rect());
    display.Display_Ready();
}

void Presenter::Imminent()
{
    // The frame goes straight into the window's buffer, past the toolkit's
    // own repaint of the label (working out what is dirty, preparing and
    // flushing the buffer), which costs more and varies. It is painted now,
    // in the last stretch before the deadline, not in the lead: the window
    // system may be handed the buffer as it is whenever the event loop runs
    // (the toolkit answers an exposure so), and the number must not get
    // there early. Until the deadline the event loop does not run, so at the
    // deadline the frame has only to be flushed.
    const auto drawFrame = [this](QPainter& p) { p.drawImage(QPointF(0, 0), frame); };
    framePainted = frameReady && Window_PaintAhead(label, label->rect(), drawFrame);
}

void Presenter::Deadline()
{
    // The compositor is to say when this drawing shows.
    if (clock)
        clock->Watch(handOverWindow());
    // Whatever the round drew on the display goes first, where it shows the
    // number; on the label only, the display has nothing to hand over.
    if (display.Display_Showing())
        display.Display_Present();
    const bool handed = framePainted && Window_Flush(label, label->rect());
    if (!handed) {
        // The frame could not go into the window's buffer ahead: the label
        // paints it itself, now.
        Release();
        presentingFrame = frameReady;
        label->repaint();
    }
    // Sent to the compositor now: the toolkit would leave it to the event
    // loop's next turn.
    if (clock)
        clock->Sent();
    // Only once the number is out: letting the label paint again asks the
    // toolkit for a repaint, which the hand-over need not wait for. That
    // repaint comes later with the same pixels.
    Release();
    presentingFrame = frameReady = framePainted = false;
    emit Presented();
}

void Presenter::Release()
{
    display.Display_Hold(false);
    if (label)
        label->setUpdatesEnabled(true);
}

bool Presenter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label && event->type() == QEvent::Paint && presentingFrame) {
        QPainter(label).drawImage(0, 0, frame);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
