#include "display/handover.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

QBackingStore* storeOf(QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return nullptr;
    QWidget* window = widget->window();
    QBackingStore* store = window->backingStore();
    if (!store || !window->windowHandle() || store->size() != window->size())
        return nullptr;
    return store;
}

QRect inWindow(QWidget* widget, const QRect& part)
{
    return QRect(widget->mapTo(widget->window(), part.topLeft()), part.size());
}

// Only an X server is woken onto this processor by the hand-over (see
// Window_Flush). Elsewhere, as with no window server at all, giving the
// processor up only hands it to whatever else is runnable here, which on a
// busy machine keeps this thread off it for up to a scheduler tick.
bool serverWokenHere()
{
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    return x11;
}

bool comparable(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

QImage Image_View(const QImage& image, const QRect& part)
{
    const uchar* bits = image.constBits() + qsizetype(part.y()) * image.bytesPerLine() + qsizetype(part.x()) * 4;
    return QImage(bits, part.width(), part.height(), image.bytesPerLine(), image.format());
}

QRect Pixels_Covered(const QRect& part, qreal dpr)
{
    return QRectF(QPointF(part.topLeft()) * dpr, QSizeF(part.size()) * dpr).toAlignedRect();
}

QRect Pixels_ChangedBox(const QImage& before, const QImage& after)
{
    if (before.size() != after.size() || !comparable(before.format()) || !comparable(after.format()))
        return after.rect();
    const int width = after.width();
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < after.height(); ++y) {
        const auto* a = reinterpret_cast<const quint32*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const quint32*>(after.constScanLine(y));
        if (std::memcmp(a, b, size_t(width) * 4) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        // Only the row's ends can widen the box.
        for (int x = 0; x < left; ++x)
            if (a[x] != b[x]) {
                left = x;
                break;
            }
        for (int x = width - 1; x > right; --x)
            if (a[x] != b[x]) {
                right = x;
                break;
            }
    }
    if (top < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool Window_PaintAhead(QWidget* widget, const QRect& part, const std::function<void(QPainter&)>& paint)
{
    QBackingStore* store = storeOf(widget);
    if (!store || part.isEmpty())
        return false;
    const QRect target = inWindow(widget, part);
    store->beginPaint(QRegion(target));
    bool painted = !paint;
    if (paint) {
        if (QPaintDevice* device = store->paintDevice()) {
            QPainter p(device);
            p.setClipRect(target);
            p.translate(target.topLeft() - part.topLeft());
            paint(p);
            painted = true;
        }
    }
    store->endPaint();
    return painted;
}

std::optional<QRect> Window_CopyAhead(QWidget* widget, const QRect& part, const QImage& source)
{
    QBackingStore* store = storeOf(widget);
    if (!store || part.isEmpty())
        return std::nullopt;
    const QRect target = inWindow(widget, part);
    store->beginPaint(QRegion(target));
    QPaintDevice* device = store->paintDevice();
    if (!device) {
        store->endPaint();
        return std::nullopt;
    }
    // Compared and copied in place, pixel for pixel, where both sides are
    // images of one pixel ratio that hold the whole part, and the part's
    // edges fall alike on the device pixels of both (always, at a whole
    // ratio). At a ratio that is not whole, the part's edges fall inside
    // device pixels, and drawing the source scaled to the part moved some
    // rows and columns of it by one.
    auto* buffer = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    const qreal dpr = source.devicePixelRatio();
    const QRect inBuffer = Pixels_Covered(target, dpr);
    const QRect inSource = Pixels_Covered(part, dpr);
    const bool inPlace = buffer && buffer->devicePixelRatio() == dpr && inBuffer.size() == inSource.size()
        && buffer->rect().contains(inBuffer) && source.rect().contains(inSource)
        && comparable(buffer->format()) && comparable(source.format());
    QRect changed = part;
    QRect changedPixels = inSource;
    if (inPlace) {
        const QRect box = Pixels_ChangedBox(Image_View(*buffer, inBuffer), Image_View(source, inSource));
        changedPixels = box.translated(inSource.topLeft());
        // In the widget's pixels, holding every device pixel of the box.
        const QRectF inWidget(QPointF(changedPixels.topLeft()) / dpr, QSizeF(changedPixels.size()) / dpr);
        changed = box.isEmpty() ? QRect() : inWidget.toAlignedRect() & part;
    }
    // Elsewhere the buffer holds these pixels already.
    if (!changed.isEmpty()) {
        QPainter p(device);
        if (inPlace) {
            p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr), true);
            p.drawImage(changedPixels.topLeft() - inSource.topLeft() + inBuffer.topLeft(), Image_View(source, changedPixels));
        } else {
            p.setClipRect(inWindow(widget, changed));
            p.translate(target.topLeft() - part.topLeft());
            p.drawImage(part, source, QRectF(part.topLeft() * dpr, part.size() * dpr));
        }
    }
    store->endPaint();
    return changed;
}

bool Window_Flush(QWidget* widget, const QRect& part)
{
    QBackingStore* store = storeOf(widget);
    if (!store)
        return false;
    if (!part.isEmpty()) {
        store->flush(QRegion(inWindow(widget, part)), widget->window()->windowHandle());
        // Writing to the X server's socket wakes the server onto this
        // processor, as though this thread were about to wait for its
        // answer, which a client that only flushes never does: the server
        // then waits for this thread to give the processor up before it
        // draws the number, often for longer than the hand-over itself took.
        // Giving the processor up now lets it draw at once; with the server
        // on another processor this returns at once.
        if (serverWokenHere())
            std::this_thread::yield();
    }
    return true;
}
