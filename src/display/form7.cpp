#include "display/form7.h"

#include "core/numtext.h"
#include "core/window.h"
#include "display/calibrate.h"
#include "display/handover.h"
#include "rules/config.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <cmath>

namespace {

// The size the layout gives the display, used while no calibrated size can
// be drawn (0 before the first calibration, or a hand-edited file).
constexpr int LayoutPoints = 72;

} // namespace

Form7::Form7()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , covered(Display_Screen())
{
    Art_DressWindow(this, QStringLiteral("Kelvora-最大画面-"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setFont(Display_Font(LayoutPoints));
    if (covered)
        setScreen(covered);
    setGeometry(screenRect());
    canvas = Display_Device(covered, screenRect().size());
    canvas.fill(Colour_ToQColor(back));
    drawn.ground = back;
}

Form7::~Form7() = default;

void Form7::Load()
{
    Config_Apply(Screen_IdName(Id));
    Display_Clear();
}

QRect Form7::screenRect() const
{
    return covered ? covered->geometry() : QRect(0, 0, 640, 480);
}

void Form7::SetForeColor(Colour colour)
{
    fore = colour;
}

void Form7::SetBackColor(Colour colour)
{
    back = colour;
}

void Form7::Display_Clear()
{
    Shown_Keep();
    // Only what the last drawing touched needs erasing, unless the ground
    // itself changed.
    QRect erased = inked;
    drawn.letters.clear();
    if (drawn.ground != back) {
        canvas.fill(Colour_ToQColor(back));
        drawn.ground = back;
        erased = rect();
    } else if (!inked.isEmpty()) {
        QPainter p(&canvas);
        p.fillRect(inked, Colour_ToQColor(back));
    }
    inked = QRect();
    if (!erased.isEmpty()) {
        if (handOver.holding)
            handOver.unshown |= erased;
        else
            update(erased);
    }
}

void Form7::Display_Show()
{
    const QRect r = screenRect();
    if (geometry() != r)
        setGeometry(r);
    if (isVisible())
        return;
    // Also asked of the window manager, which may place a window where it
    // likes (a compositor's manager of X windows does): in its full-screen
    // state it covers the screen it is on, above everything. Without a
    // window manager the geometry above holds.
    setWindowState(windowState() | Qt::WindowFullScreen);
    show();
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
    // Painted whole at once (a number not yet due stays hidden): the window
    // system's buffer is then in place before the first number is handed
    // over, which would otherwise pay for it.
    repaint();
}

void Form7::catch_()
{
    const auto& s = Module1::Settings;
    const double v = Num_Leading(Module1::MaxText);
    fore = v > 0 ? s.PlusColor : s.MinusColor;
    // Without sign: the colour alone tells it.
    const QString text = Num_Text(static_cast<qint64>(std::min(std::fabs(v), 9.0e18)));

    QFont f = font();
    f.setPointSize(s.MaxFontSize > 0 ? s.MaxFontSize : LayoutPoints);
    // A size far beyond any calibration (from a hand-edited file) has no
    // trustworthy metrics; the layout's size is drawn instead.
    if (!Font_Sane(f, canvas, text))
        f.setPointSize(LayoutPoints);
    drawnPoints = f.pointSize();
    setFont(f);

    const QFontMetricsF metrics(f, &canvas);
    const double w = metrics.horizontalAdvance(text);
    const double h = metrics.height();
    const QRect scr = screenRect();
    const double x = scr.width() / 2.0 - w / 2.0;
    const double y = scr.height() / 2.0 - h / 2.0;
    if (Module1::MaxText.isEmpty())
        return;

    const QPointF baseline(x, y + metrics.ascent());
    Shown_Keep();
    const Lettering lettering{text, f, Colour_ToQColor(fore), baseline};
    QPainter p(&canvas);
    p.setFont(lettering.font);
    p.setPen(lettering.colour);
    p.drawText(lettering.baseline, lettering.text);
    p.end();
    drawn.letters.append(lettering);
    // The glyphs' own box, with a margin for antialiasing, clipped to the screen.
    const QRect ink = metrics.boundingRect(text).translated(baseline).toAlignedRect().adjusted(-4, -4, 4, 4) & rect();
    inked |= ink;
    if (handOver.holding)
        handOver.unshown |= ink;
    else
        update(ink);
}

void Form7::Display_Ready()
{
    // The drawing is copied into the window's buffer now, ahead of the
    // deadline; the window system reads that buffer only when it is flushed,
    // so the number still appears at Display_Present. The copy of a screen-wide
    // number and the buffer's own preparation (on X, a round trip to the
    // server) are thus the lead's time, not the hand-over's
    // (docs/benchmarks.md).
    handOver.prepared = QRect();
    if (handOver.unshown.isEmpty())
        return;
    if (const auto changed = Window_CopyAhead(this, handOver.unshown, canvas)) {
        handOver.prepared = handOver.unshown;
        // Only the box of the pixels that change is handed over: the
        // glyphs' box holds the font's whole height and margins, and the
        // old and the new number may share pixels. On X the server copies
        // what it is handed on the program's own processor, just after the
        // deadline, and a smaller box takes it less time
        // (docs/benchmarks.md). Kept across preparations of one deadline: a
        // repaint in between puts the buffer right only where it painted.
        handOver.toFlush |= *changed;
    }
}

void Form7::Display_Present()
{
    const QRect now = handOver.unshown;
    const QRect changed = handOver.toFlush;
    handOver.unshown = QRect();
    handOver.toFlush = QRect();
    handOver.holding = false;
    if (now.isEmpty())
        return;
    if (now == handOver.prepared && Window_Flush(this, changed)) {
        handOver.handedOver = changed;
    } else {
        repaint(now);
        handOver.handedOver = now;
    }
    handOver.prepared = QRect();
}

void Form7::Display_Hold(bool hold)
{
    handOver.holding = hold;
}

void Form7::paintPixels(QPainter& p, const QRect& part, const std::function<void(QPainter&, const QRect&)>& paint) const
{
    // Pixel for pixel: at a pixel ratio that is not whole the part's edges
    // fall inside device pixels, and drawing the canvas scaled to the part
    // moved some rows and columns of the number by one.
    const qreal dpr = canvas.devicePixelRatio();
    const QRect pixels = Pixels_Covered(part, dpr) & canvas.rect();
    if (pixels.isEmpty())
        return;
    p.save();
    p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr), true);
    paint(p, pixels);
    p.restore();
}

void Form7::drawCanvas(QPainter& p, const QRect& part) const
{
    paintPixels(p, part, [this](QPainter& on, const QRect& pixels) { on.drawImage(pixels.topLeft(), Image_View(canvas, pixels)); });
}

void Form7::Shown_Keep()
{
    if (handOver.holding && handOver.unshown.isEmpty())
        handOver.shown = drawn;
}

void Form7::drawShown(QPainter& p, const QRect& part) const
{
    paintPixels(p, part, [this](QPainter& on, const QRect& pixels) {
        if (handOver.shown.letters.isEmpty()) {
            on.fillRect(pixels, Colour_ToQColor(handOver.shown.ground));
            return;
        }
        // Drawn again as catch_ drew it, on a picture from the canvas's
        // corner: how a glyph's edges are filled depends on where on the
        // device it lies, and drawn at the corner of a picture of the
        // part's own, the number differed from the screen in a few pixels
        // along its curves. Only the part's own pixels are of use, and only
        // they are grounded.
        QImage picture(pixels.right() + 1, pixels.bottom() + 1, canvas.format());
        QPainter(&picture).fillRect(pixels, Colour_ToQColor(handOver.shown.ground));
        picture.setDevicePixelRatio(canvas.devicePixelRatio());
        picture.setDotsPerMeterX(canvas.dotsPerMeterX());
        picture.setDotsPerMeterY(canvas.dotsPerMeterY());
        QPainter q(&picture);
        for (const Lettering& l : handOver.shown.letters) {
            q.setFont(l.font);
            q.setPen(l.colour);
            q.drawText(l.baseline, l.text);
        }
        q.end();
        on.drawImage(pixels.topLeft(), Image_View(picture, pixels));
    });
}

void Form7::Prepare_Again()
{
    if (handOver.prepareQueued)
        return;
    handOver.prepareQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        handOver.prepareQueued = false;
        if (handOver.holding && handOver.prepared.isEmpty())
            Display_Ready();
    }, Qt::QueuedConnection);
}

bool Form7::eventFilter(QObject* watched, QEvent* event)
{
    // With nothing waiting to be painted, the toolkit answers an exposure
    // by handing the exposed part of the window's buffer over as it is. In
    // a hold, the part made ready there already holds the next number: it
    // is given what the screen shows first, then made ready again.
    if (event->type() == QEvent::Expose && watched == windowHandle() && handOver.holding && !handOver.prepared.isEmpty()) {
        const QRect part = handOver.prepared;
        Window_PaintAhead(this, part, [this, part](QPainter& p) { drawShown(p, part); });
        handOver.prepared = QRect();
        Prepare_Again();
    }
    return QWidget::eventFilter(watched, event);
}

void Form7::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect r = event->rect();
    drawCanvas(p, r);
    // Painted over here, the buffer no longer holds what was made ready.
    if (handOver.prepared.intersects(r))
        handOver.prepared = QRect();
    // A window shown by this tick gets its buffer only from its first paint,
    // and an exposure paints over what was made ready: either way it is made
    // ready again once this paint is done, still ahead of the deadline.
    if (handOver.holding && handOver.prepared.isEmpty() && !handOver.unshown.isEmpty())
        Prepare_Again();
    // What was drawn or erased for a number not yet presented stays hidden:
    // the window shown at a round's first tick, or uncovered before the
    // deadline, goes on showing what it showed until then.
    if (const QRect hidden = handOver.unshown & r; !hidden.isEmpty())
        drawShown(p, hidden);
}
