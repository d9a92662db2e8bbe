/*
 * Finds the font size for the full-screen display by measuring a sample text at growing sizes.
 * Font_Calibrate picks the screen, makes a small image with its resolution and hands Font_Search a
 * probe that measures on it; the result goes into the shared settings.
 */
#include "display/calibrate.h"

#include "core/desktop.h"
#include "core/look.h"
#include "core/module1.h"
#include "core/screens.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

const QString Widest = QStringLiteral("55555");
// The largest multiple of 10 that MaxFontSize, a 16-bit signed size, holds.
constexpr int LargestSize = 32760;

} // namespace

QScreen* Display_Screen()
{
    if (const QWidget* active = Screen_Active())
        if (QScreen* s = active->screen())
            return s;
    return QGuiApplication::primaryScreen();
}

QImage Display_Device(const QScreen* screen, QSize size)
{
    const qreal dpr = screen ? screen->devicePixelRatio() : 1.0;
    QImage image(size * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // Qt images keep resolution in dots per metre, and an inch is 0.0254 m: 96 dpi becomes 3780.
    const int dotsPerMetre = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

QFont Display_Font(int points)
{
    return Face_Font(Face::PGothic, points);
}

bool Font_Sane(const QFont& font, const QImage& device, const QString& text)
{
    const QFontMetricsF m(font, &device);
    const double w = m.horizontalAdvance(text);
    // The finite test also rejects NaN.
    return m.ascent() > 0 && m.descent() >= 0 && m.height() > 0 && std::isfinite(w) && w >= 0;
}

FontProbe Font_Probe(int points, const QImage& device)
{
    const QFont f = Display_Font(points);
    return {QFontMetricsF(f, &device).horizontalAdvance(Widest), Font_Sane(f, device, Widest)};
}

qint16 Font_Search(const std::function<FontProbe(int points)>& probe, double screenWidth)
{
    int size = 10;
    for (;;) {
        const FontProbe p = probe(size);
        // Tested before the width, which means nothing when the metrics are not sane. Failing at
        // 300 gives 290; failing at 10 still gives 10.
        if (!p.sane)
            return static_cast<qint16>(size > 10 ? size - 10 : 10);
        // With a screen 1920 wide and widths of 1890 at 280 and 1950 at 290, the answer is 290.
        // The second test stops at 32760, before the result could overflow qint16.
        if (p.width >= screenWidth || size + 10 > LargestSize)
            return static_cast<qint16>(size);
        size += 10;
    }
}

void Font_Calibrate()
{
    Msg_Show(QStringLiteral("計算中です。"), QStringLiteral("計算中"));
    const QScreen* screen = Display_Screen();
    const QImage device = Display_Device(screen);
    const double width = screen ? screen->geometry().width() : 640;
    // One device image serves all probes; 1x1 is enough, as only its resolution matters for
    // measuring.
    Module1::Settings.MaxFontSize = Font_Search([&device](int points) { return Font_Probe(points, device); }, width);
    Msg_Show(QStringLiteral("計算終了です。"), QStringLiteral("終了報告"));
}
