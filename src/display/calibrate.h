#pragma once
// The full-screen display's font size: the smallest multiple of 10 points at
// which "55555" is at least as wide as the screen the display covers.
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

class QScreen;

// The screen the full-screen display covers: the one the active screen is
// on (the primary screen when there is none).
QScreen* Display_Screen();
// A blank image with that screen's resolution: the display measures and
// draws its text on images like this, so that every length it compares is
// in that screen's pixels.
QImage Display_Device(const QScreen* screen, QSize size = QSize(1, 1));
// The display's font at a size in points.
QFont Display_Font(int points);

// One step of the search: the width of "55555" at a size, and whether the
// toolkit's metrics at that size can be trusted (far beyond any real screen
// they turn negative).
struct FontProbe {
    double width = 0;
    bool sane = true;
};
// The linear search: from 10 up in steps of 10, one probe per step, until the
// width reaches `screenWidth`. It ends early at the last size whose metrics
// were sane, and at the largest multiple of 10 a 16-bit size holds.
qint16 Font_Search(const std::function<FontProbe(int points)>& probe, double screenWidth);
// The probe of the real display font on `device`.
FontProbe Font_Probe(int points, const QImage& device);
// Whether text drawn in `font` on `device` can be measured and placed.
bool Font_Sane(const QFont& font, const QImage& device, const QString& text);

// Sets MaxFontSize for the screen the display will cover, between the
// messages "計算中です。" and "計算終了です。".
void Font_Calibrate();
