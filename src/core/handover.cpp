#include "core/handover.h"

#include <QBackingStore>
#include <QRegion>
#include <QWidget>
#include <QWindow>

void Window_Settle(QWidget* widget, const QRect& part)
{
    if (!widget || part.isEmpty() || !widget->isVisible())
        return;
    QWidget* window = widget->window();
    QBackingStore* store = window->backingStore();
    if (!store || !window->windowHandle() || store->size().isEmpty())
        return;
    // An empty paint of that part: the buffer's own preparation for a paint
    // (on X, the wait for the server) happens now, and nothing is drawn.
    store->beginPaint(QRegion(QRect(widget->mapTo(window, part.topLeft()), part.size())));
    store->endPaint();
}
