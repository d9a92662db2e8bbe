#pragma once
// What a test reads off a picture of a screen.
#include <QImage>
#include <QRect>
#include <QSet>

// The box of every pixel that is not the ground colour, in the picture's
// own units (device-independent pixels), and the colours found there.
struct Ink {
    QRect box;
    QSet<QRgb> colours;
};
Ink Image_Ink(const QImage& image, QRgb ground);
