#pragma once
// Getting a part of a window ready, ahead of a deadline, so that handing it
// to the window system at the deadline costs as little as possible.
#include <QRect>

#include <functional>
#include <optional>

class QImage;
class QPainter;
class QWidget;

// Paints `part` of `widget` (in the widget's coordinates) straight into its
// window's buffer with `paint`, or with nothing when `paint` is empty.
// Nothing of it reaches the screen until Window_Flush. Preparing the buffer
// for the paint is also where the toolkit waits for the window system to
// finish reading what was last handed over (on X, a round trip to the
// server), so that wait happens now too. Returns false, having done
// nothing, for a window that has no buffer of its size yet (not shown, or
// not yet painted once).
bool Window_PaintAhead(QWidget* widget, const QRect& part, const std::function<void(QPainter&)>& paint = {});

// Copies `part` of `source` (the widget's own pixels, `part` in the
// widget's coordinates) into its window's buffer, as Window_PaintAhead
// does, and returns the box of the pixels of `part` that the buffer held
// otherwise: flushing that box, and whatever else was painted into the
// buffer since its last flush, brings the screen to `source` there. Where
// the pixels cannot be compared (another pixel format or pixel ratio than
// the buffer's), the whole part counts as changed. Nothing, having done nothing, for a window
// without a buffer of its size.
std::optional<QRect> Window_CopyAhead(QWidget* widget, const QRect& part, const QImage& source);

// Hands `part` of `widget`'s window buffer to the window system now (an
// empty part, nothing), then, on X11, gives the processor up, so that the X
// server woken onto it by the hand-over draws the part at once.
// Returns false, having done nothing, when the window has no buffer of its
// size (hidden or resized since): the part must then be repainted instead.
bool Window_Flush(QWidget* widget, const QRect& part);

// A view of `part` of `image` (in its pixels, which must be 32-bit, and
// `part` inside it), sharing its pixels without a copy: valid while `image`
// keeps them, and read-only.
QImage Image_View(const QImage& image, const QRect& part);

// The device pixels that `part` (in device-independent pixels) covers, in
// whole or in part, at `dpr` device pixels to a pixel.
QRect Pixels_Covered(const QRect& part, qreal dpr);

// The smallest box that holds every pixel where `after` differs from
// `before` (two images of one size); empty when none does. Pixels of the
// 32-bit RGB formats compare by their bytes, so an opaque pixel equals
// itself in any of them; images of other formats differ everywhere. One
// box rather than the exact pixels: the X server's cost of a flushed
// region grew with its number of rectangles as much as with its area.
QRect Pixels_ChangedBox(const QImage& before, const QImage& after);
