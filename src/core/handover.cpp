/*
 * Draws into a window's backing store early and sends it to the screen as a separate, later step.
 * Window_PaintAhead and Window_CopyAhead fill the buffer between beginPaint and endPaint;
 * Window_Flush then hands over a region of it. Window_CopyAhead also compares old and new pixels
 * through Pixels_Changed, and its result, in widget coordinates, can go straight to Window_Flush.
 */
#include "core/handover.h"

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <vector>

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

// The store's origin is the top-level window's corner: for a child at (10, 20), its point (5, 5)
// becomes (15, 25).
QRect inWindow(QWidget* widget, const QRect& part)
{
    return QRect(widget->mapTo(widget->window(), part.topLeft()), part.size());
}

// All have four bytes a pixel, which the byte offsets in viewOf and Pixels_Changed rely on.
bool comparable(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

// A view of `part` of `image`, sharing its pixels.
QImage viewOf(const QImage& image, const QRect& part)
{
    // The image's own stride is kept, so the image has to outlive the view and `part` has to lie
    // inside it.
    const uchar* bits = image.constBits() + qsizetype(part.y()) * image.bytesPerLine() + qsizetype(part.x()) * 4;
    return QImage(bits, part.width(), part.height(), image.bytesPerLine(), image.format());
}

} // namespace

QRegion Pixels_Changed(const QImage& before, const QImage& after, int tile)
{
    const QRect all = after.rect();
    // Images that can't be compared count as wholly changed.
    if (before.size() != after.size() || !comparable(before.format()) || !comparable(after.format()) || tile < 1)
        return QRegion(all);
    QRegion changed;
    // Rounded up for a narrower last column: width 70 with tile 32 gives 3 columns, the last 6
    // pixels wide.
    const int columns = (all.width() + tile - 1) / tile;
    std::vector<char> differs(columns);
    std::vector<QRect> runs;
    for (int top = 0; top < all.height(); top += tile) {
        const int bottom = std::min(top + tile, all.height());
        std::fill(differs.begin(), differs.end(), 0);
        int found = 0;
        for (int y = top; y < bottom && found < columns; ++y) {
            const uchar* a = before.constScanLine(y);
            const uchar* b = after.constScanLine(y);
            for (int c = 0; c < columns; ++c) {
                if (differs[c])
                    continue;
                const int x = c * tile;
                const size_t bytes = size_t(std::min(tile, all.width() - x)) * 4;
                if (std::memcmp(a + size_t(x) * 4, b + size_t(x) * 4, bytes) != 0) {
                    differs[c] = 1;
                    ++found;
                }
            }
        }
        if (!found)
            continue;
        // Neighbouring tiles join into one rectangle; a band that repeats
        // the one above joins it in the union.
        runs.clear();
        for (int c = 0; c < columns;) {
            if (!differs[c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns && differs[c])
                ++c;
            const int left = first * tile;
            // Clipped to the image: at width 70 and tile 32, columns 1 and 2 give left 32 and
            // width 38.
            runs.emplace_back(left, top, std::min(c * tile, all.width()) - left, bottom - top);
        }
        QRegion band;
        // setRects needs sorted rectangles of one height that neither overlap nor touch sideways,
        // which the joined runs are.
        band.setRects(runs.data(), int(runs.size()));
        changed |= band;
    }
    return changed;
}

bool Window_PaintAhead(QWidget* widget, const QRect& part, const std::function<void(QPainter&)>& paint)
{
    QBackingStore* store = storeOf(widget);
    if (!store || part.isEmpty())
        return false;
    const QRect target = inWindow(widget, part);
    store->beginPaint(QRegion(target));
    // Without a paint function, preparing the buffer alone counts as success.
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

// `source` is laid out like the whole widget. No value means nothing was drawn; an empty region
// means it was drawn but no pixel differed.
std::optional<QRegion> Window_CopyAhead(QWidget* widget, const QRect& part, const QImage& source)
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
    QRegion changed(part);
    // Compared in place, pixel for pixel, where both sides are unscaled
    // images, over the part widened to whole tiles of the widget's grid:
    // outside the part the two agree, and the tiles are then the same
    // whatever part a number came with.
    constexpr int Tile = 32;
    // A part from x 40 to 70 widens to 32 to 95 before clipping. Division rounds towards zero, so
    // negative coordinates are turned away below.
    const QRect grid = QRect(QPoint(part.left() / Tile * Tile, part.top() / Tile * Tile),
                             QPoint((part.right() / Tile + 1) * Tile - 1, (part.bottom() / Tile + 1) * Tile - 1))
        & widget->rect() & source.rect();
    const QRect gridTarget = inWindow(widget, grid);
    auto* buffer = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    // Has to precede the drawing, which overwrites the old pixels.
    if (buffer && buffer->devicePixelRatio() == 1 && source.devicePixelRatio() == 1 && part.left() >= 0
        && part.top() >= 0 && grid.contains(part) && buffer->rect().contains(gridTarget)
        && comparable(buffer->format()) && comparable(source.format()))
        changed = Pixels_Changed(viewOf(*buffer, gridTarget), viewOf(source, grid), Tile).translated(grid.topLeft());
    {
        // The block ends the painter before endPaint.
        QPainter p(device);
        p.setClipRect(target);
        p.translate(target.topLeft() - part.topLeft());
        const qreal dpr = source.devicePixelRatio();
        // The source rectangle is in image pixels: at ratio 2, (10, 10) is read from (20, 20).
        p.drawImage(part, source, QRectF(part.topLeft() * dpr, part.size() * dpr));
    }
    store->endPaint();
    return changed;
}

bool Window_Flush(QWidget* widget, const QRegion& part)
{
    QBackingStore* store = storeOf(widget);
    if (!store)
        return false;
    // An empty region sends nothing but still returns true, since the buffer is there.
    if (!part.isEmpty())
        store->flush(part.translated(widget->mapTo(widget->window(), QPoint(0, 0))), widget->window()->windowHandle());
    return true;
}
