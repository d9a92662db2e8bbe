#pragma once
// What a test reads off a picture of a screen.
#include <QImage>
#include <QRect>
#include <QSet>

class QWidget;

// The box of every pixel that is not the ground colour, in the picture's
// own units (device-independent pixels), and the colours found there.
struct Ink {
    QRect box;
    QSet<QRgb> colours;
};
Ink Image_Ink(const QImage& image, QRgb ground);

// What the window system has been handed of `window`, or of its `part` (in
// the window's coordinates), in 32-bit RGB.
QImage Window_Picture(QWidget* window, const QRect& part = QRect());

// `widget` painted the ordinary way, where it lies in its window, in 32-bit
// RGB: how a glyph's edges are filled depends on its place on the device,
// so a widget drawn at a picture's corner can differ from it in its window.
QImage Widget_InWindow(QWidget* widget);
