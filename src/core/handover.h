#pragma once
// Getting a window ready, ahead of a deadline, to take the next drawing of
// one of its parts in as little time as possible.
#include <QRect>

class QWidget;

// The window system may still be reading what was last handed over from the
// window's shared buffer; before the next paint into that part the toolkit
// waits for it with a round trip to the server. This does that wait now, so
// that the hand-over at the deadline does not. `part` is in `widget`'s
// coordinates. Does nothing for a window that has no buffer yet.
void Window_Settle(QWidget* widget, const QRect& part);
