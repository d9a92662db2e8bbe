#pragma once
// Getting a part of a window ready, ahead of a deadline, so that handing it
// to the window system at the deadline costs as little as possible.
#include <QRect>

#include <functional>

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

// Hands `part` of `widget`'s window buffer to the window system now.
// Returns false, having done nothing, when the window has no buffer of its
// size (hidden or resized since): the part must then be repainted instead.
bool Window_Flush(QWidget* widget, const QRect& part);
