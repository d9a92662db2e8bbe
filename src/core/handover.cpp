#include "core/handover.h"

#include <QBackingStore>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <QWindow>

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

} // namespace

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

bool Window_Flush(QWidget* widget, const QRect& part)
{
    QBackingStore* store = storeOf(widget);
    if (!store)
        return false;
    store->flush(QRegion(inWindow(widget, part)), widget->window()->windowHandle());
    return true;
}
