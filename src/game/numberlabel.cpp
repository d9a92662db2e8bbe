#include "game/numberlabel.h"

#include "display/handover.h"
#include "core/look.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

QFont NumberLabel_Font(qreal points)
{
    // The label is as wide as its window, 298 pixels inside. The installed
    // proportional gothic has digits 0.63 of its height wide: five at 80
    // points are 337 pixels, and both ends of every five-digit number were
    // cut off. Narrowed to half its height, the width of a Japanese face's
    // half-width digits, five take 266 pixels and the digits keep the
    // face's design (its fixed-pitch sibling fits too, but slashes its
    // zero, and would be one more font to load).
    QFont font = Face_Font(Face::PGothic, points);
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
    const qreal half = QFontInfo(font).pixelSize() / 2.0;
    if (widest > half)
        font.setStretch(int(std::floor(100 * half / widest)));
    return font;
}

} // namespace

void NumberLabel_Setup(QLabel* label, qreal points)
{
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    // A neutral border: the text colour alone tells the sign.
    label->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #7c8799; }"));
    label->setFont(NumberLabel_Font(points));
}

NumberLabel::NumberLabel(QWidget* parent)
    : QLabel(parent)
{
}

void NumberLabel::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        if (Digits_Paint(painter))
            return;
    }
    QLabel::paintEvent(event);
}

bool NumberLabel::Digits_Paint(QPainter& painter)
{
    // The 80-point digits are larger than the toolkit keeps pictures of, so
    // QLabel fills every glyph from its outline on every paint, a large part
    // of a tick, where copying pictures costs next to nothing. The pictures
    // are the same fills, made once, in premultiplied colour: laid over the
    // ground they give the very pixels the fill gives, as long as no two
    // glyphs ink the same pixel.
    const QString caption = text();
    if (caption.isEmpty() || !isEnabled() || alignment() != Qt::AlignCenter || margin() != 0 || wordWrap())
        return false;
    for (QChar c : caption)
        if (c < u'0' || c > u'9')
            return false;
    // Through a device transform that scales alike both ways and moves, as
    // a screen at any pixel ratio has it (a screen at 200% has two device
    // pixels to a pixel, one at 150% three to two). The pictures are made
    // in device pixels, at the glyphs' very places on the device, and laid
    // on them one to one.
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    if (device.type() > QTransform::TxScale || device.m22() != scale || scale < 1)
        return false;
    // A picture is made as large as the device, as far as the label reaches
    // into it: within reason.
    const QRect onDevice = device.mapRect(QRectF(rect())).toAlignedRect();
    if (onDevice.right() >= DeviceMax || onDevice.bottom() >= DeviceMax)
        return false;

    // Laid out as QPainter::drawText lays out one centred line.
    QTextLayout layout(caption, font(), this);
    QTextOption option(Qt::AlignCenter);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return false;
    const QGlyphRun& run = runs.front();
    const QRect area = contentsRect();
    // The line's own height, not QTextLine::height(), which is rounded up.
    const QPointF origin(area.x() + (area.width() - line.horizontalAdvance()) / 2,
                         area.y() + (area.height() - (line.ascent() + line.descent())) / 2);

    QStyleOption style;
    style.initFrom(this);
    const QColor colour = style.palette.color(foregroundRole());
    if (rawFont != run.rawFont()) {
        glyphs.clear();
        rawFont = run.rawFont();
    }

    QVarLengthArray<Glyph, 8> placed;
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const QPointF at = origin + positions[i];
        const QPointF there = device.map(at);
        const Key key{indexes[i], colour.rgba(), qRound(there.x() * Steps), qRound(there.y() * Steps), qRound(scale * Steps)};
        auto found = glyphs.constFind(key);
        if (found == glyphs.constEnd()) {
            if (glyphs.size() >= GlyphsMax)
                glyphs.clear();
            found = glyphs.insert(key, Glyph_Make(indexes[i], colour, at, device, onDevice));
        }
        // A copy: inserting may move the kept ones.
        placed.append(*found);
    }

    // The fill clips to the label's contents, and two glyphs inking one
    // pixel would add their coverage there: the label draws those itself.
    // The contents' whole device pixels, from the label's corner there.
    const QRectF contents = device.mapRect(QRectF(area));
    const QRect inside = QRect(QPoint(int(std::ceil(contents.left())), int(std::ceil(contents.top()))),
                               QPoint(int(std::floor(contents.right())) - 1, int(std::floor(contents.bottom())) - 1))
                             .translated(-onDevice.topLeft());
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const QRect box(placed[i].at, placed[i].picture.size());
        if (!placed[i].picture.isNull() && !inside.contains(box))
            return false;
        for (qsizetype j = 0; j < i; ++j)
            if (box.intersects(QRect(placed[j].at, placed[j].picture.size())))
                return false;
    }

    drawFrame(&painter);
    // Laid with nothing but a move by whole device pixels to the label's
    // corner there.
    painter.setWorldTransform(QTransform::fromTranslate(onDevice.left(), onDevice.top()) * device.inverted()
                              * painter.worldTransform());
    for (const Glyph& g : placed)
        if (!g.picture.isNull())
            painter.drawImage(g.at, g.picture);
    return true;
}

NumberLabel::Glyph NumberLabel::Glyph_Make(quint32 index, QColor colour, QPointF at, const QTransform& device,
                                            const QRect& onDevice) const
{
    // Filled exactly as the label fills it on its device: the fill's
    // rounding depends on where on the device a curve lies, and the same
    // glyph filled a few pixels elsewhere, or at the corner of a picture
    // of its own, differs in a pixel or two along its curves by a level or
    // two. So the picture reaches from the device's corner to the label's
    // far corner, and the glyph is drawn through the same transform.
    QImage picture(onDevice.right() + 1, onDevice.bottom() + 1, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return {};
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setWorldTransform(device);
        p.setPen(colour);
        QGlyphRun one;
        one.setRawFont(rawFont);
        one.setGlyphIndexes({index});
        one.setPositions({QPointF(0, 0)});
        p.drawGlyphRun(at, one);
    }
    // Where the glyph inked the label's part of the transparent picture.
    const QImage part = picture.copy(onDevice);
    QImage blank(part.size(), part.format());
    blank.fill(Qt::transparent);
    const QRect ink = Pixels_ChangedBox(blank, part);
    if (ink.isNull())
        return {};
    return {part.copy(ink), ink.topLeft()};
}
