#include "support/pictures.h"

#include "display/handover.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

Ink Image_Ink(const QImage& image, QRgb ground)
{
    Ink ink;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const qreal dpr = img.devicePixelRatio();
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] | 0xFF000000) != (ground | 0xFF000000)) {
                ink.box |= QRect(int(x / dpr), int(y / dpr), 1, 1);
                // Only fully covered pixels tell the text colour; edges blend.
                ink.colours << (line[x] | 0xFF000000);
            }
    }
    return ink;
}

QImage Window_Picture(QWidget* window, const QRect& part)
{
    const QRect r = part.isNull() ? QRect(0, 0, -1, -1) : part;
    // The offscreen platform keeps a window's area in device-independent
    // pixels and its buffer in device pixels, so on a scaled screen it cuts
    // every grab short. What it grabs is that buffer, so there the buffer
    // is read instead.
    const qreal dpr = window->devicePixelRatioF();
    QBackingStore* store = window->backingStore();
    if (dpr == 1 || QGuiApplication::platformName() != QLatin1String("offscreen") || !store)
        return window->screen()->grabWindow(window->winId(), r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(QImage::Format_RGB32);
    QImage picture;
    store->beginPaint(QRegion());
    if (QPaintDevice* device = store->paintDevice(); device && device->devType() == QInternal::Image) {
        const auto* buffer = static_cast<const QImage*>(device);
        const QRect wanted = part.isNull() ? window->rect() : part;
        picture = buffer->copy(Pixels_Covered(wanted, dpr)).convertToFormat(QImage::Format_RGB32);
        picture.setDevicePixelRatio(dpr);
    }
    store->endPaint();
    return picture;
}

QImage Widget_InWindow(QWidget* widget)
{
    QWidget* window = widget->window();
    const QImage all = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = all.devicePixelRatio();
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return all.copy(Pixels_Covered(QRect(at, widget->size()), dpr));
}
