#include "support/pictures.h"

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
    return window->screen()->grabWindow(window->winId(), r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(QImage::Format_RGB32);
}
