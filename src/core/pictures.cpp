#include "core/pictures.h"

#include "core/look.h"
#include "core/stored.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QIconEngine>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The largest font of the art face in which `text` fits into `box`: measured
// once at a reference size and scaled, then checked, rather than searched
// size by size (each size is a font engine of its own, and start-up would
// wait for them).
QFont fitted(const QString& text, const QSizeF& box, bool bold)
{
    constexpr int reference = 100;
    // The reference font of each weight is made once; it goes with the
    // application, before the font engines it holds would outlive it.
    static std::array<QFontMetricsF*, 2>* references = nullptr;
    if (!references) {
        references = new std::array<QFontMetricsF*, 2>{};
        qAddPostRoutine([] {
            for (QFontMetricsF* m : *references)
                delete m;
            delete references;
            references = nullptr;
        });
    }
    QFontMetricsF*& known = (*references)[bold ? 1 : 0];
    QFont f = Face_Font(Face::PGothic, 12, bold);
    if (!known) {
        QFont r = f;
        r.setPixelSize(reference);
        known = new QFontMetricsF(r);
    }
    const QFontMetricsF& m = *known;
    const double wide = m.horizontalAdvance(text), high = m.height();
    const double scale = std::min(wide > 0 ? box.width() / wide : 1e9, high > 0 ? box.height() * 1.25 / high : 1e9);
    const int px = std::max(6, int(std::floor(reference * scale)));
    f.setPixelSize(px);
    // Advances do not scale exactly: one pixel less if the scaled size overshoots.
    const QFontMetricsF check(f);
    if (px > 6 && (check.horizontalAdvance(text) > box.width() || check.height() > box.height() * 1.25))
        f.setPixelSize(px - 1);
    return f;
}

QPixmap iconAt(int side)
{
    const QSize size(side, side);
    return Art_StoredOrDrawn({QStringLiteral("icon ") + Art_SizeKey(size), size, false, [side](QPainter& p) {
                        p.setRenderHint(QPainter::Antialiasing);
                        const QRectF r(0.5, 0.5, side - 1.0, side - 1.0);
                        QLinearGradient g(r.topLeft(), r.bottomRight());
                        g.setColorAt(0, QColor(0x2b, 0x4a, 0x8c));
                        g.setColorAt(1, QColor(0x10, 0x18, 0x30));
                        p.setPen(Qt::NoPen);
                        p.setBrush(g);
                        p.drawRoundedRect(r, side * 0.2, side * 0.2);
                        // A flash stripe: the blue of a plus, the red of a minus.
                        p.setBrush(QColor(0x4d, 0x8d, 0xff));
                        p.drawRect(QRectF(side * 0.12, side * 0.78, side * 0.36, side * 0.08));
                        p.setBrush(QColor(0xff, 0x4d, 0x4d));
                        p.drawRect(QRectF(side * 0.52, side * 0.78, side * 0.36, side * 0.08));
                        p.setPen(Qt::white);
                        p.setFont(fitted(QStringLiteral("K"), QSizeF(side * 0.7, side * 0.62), true));
                        p.drawText(QRectF(0, side * 0.04, side, side * 0.72), Qt::AlignCenter, QStringLiteral("K"));
                    }});
}

// The program's icon, drawn at a size only when that size is asked for.
class AppIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        auto found = drawn.find(side);
        if (found == drawn.end())
            found = drawn.insert(side, iconAt(side));
        return *found;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : Art_IconSides)
            sizes << QSize(side, side);
        return sizes;
    }
    QIconEngine* clone() const override { return new AppIconEngine; }

private:
    QHash<int, QPixmap> drawn;
};

} // namespace

QIcon Art_AppIcon()
{
    // One icon for every window, so that each size is drawn once; it goes
    // with the application, before the pixmaps it holds could outlive it.
    static QIcon* icon = nullptr;
    if (!icon) {
        icon = new QIcon(new AppIconEngine);
        qAddPostRoutine([] {
            delete icon;
            icon = nullptr;
        });
    }
    return *icon;
}

QPixmap Art_Title(QSize size)
{
    return Art_StoredOrDrawn({QStringLiteral("title ") + Art_SizeKey(size), size, true, [size](QPainter& p) {
                        p.fillRect(QRectF(QPointF(), QSizeF(size)), Qt::black);
                        p.setRenderHint(QPainter::Antialiasing);
                        const QRectF name(0, 0, size.width(), size.height() * 0.72);
                        const QString title = QStringLiteral("Kelvora");
                        QFont f = fitted(title, QSizeF(size.width() * 0.86, name.height() * 0.9), true);
                        f.setItalic(true);
                        const QFontMetricsF m(f);
                        const double w = m.horizontalAdvance(title);
                        const QPointF at((size.width() - w) / 2, name.center().y() + (m.ascent() - m.descent()) / 2);
                        // Glyphs filled with the gradient straight from the glyph
                        // cache, not the title's outline as a path (what each
                        // cost: docs/log.md, 2026-12-21).
                        QLinearGradient g(0, 0, size.width(), 0);
                        g.setColorAt(0.0, QColor(0x4d, 0xd0, 0xff));
                        g.setColorAt(0.5, QColor(0x6a, 0x7d, 0xff));
                        g.setColorAt(1.0, QColor(0xff, 0x5a, 0x7a));
                        p.setFont(f);
                        p.setPen(QColor(255, 255, 255, 60));
                        p.drawText(at + QPointF(1, 1), title);
                        p.setPen(QPen(QBrush(g), 1));
                        p.drawText(at, title);
                        p.setPen(QColor(0xb0, 0xb8, 0xc8));
                        p.setFont(fitted(QStringLiteral("フラッシュ暗算"), QSizeF(size.width() * 0.5, size.height() * 0.22), false));
                        p.drawText(QRectF(0, name.bottom(), size.width(), size.height() - name.bottom()),
                                   Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("フラッシュ暗算"));
                    }});
}

QPixmap Art_Glyph(const QString& text, QSize size, QColor accent)
{
    const QString key = QStringLiteral("glyph ") + text + u' ' + Art_SizeKey(size) + u' ' + accent.name();
    return Art_StoredOrDrawn({key, size, true, [text, size, accent](QPainter& p) {
                        p.setRenderHint(QPainter::Antialiasing);
                        const QRectF r(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
                        QLinearGradient g(r.topLeft(), r.bottomLeft());
                        g.setColorAt(0, accent.lighter(135));
                        g.setColorAt(1, accent.darker(140));
                        p.setPen(QPen(accent.darker(180), 1.0));
                        p.setBrush(g);
                        p.drawRoundedRect(r, size.height() * 0.18, size.height() * 0.18);
                        p.setPen(Qt::white);
                        p.setFont(fitted(text, QSizeF(size.width() * 0.84, size.height() * 0.74), true));
                        p.drawText(r, Qt::AlignCenter, text);
                    }});
}

QPixmap Art_Caption(const QString& text, int height)
{
    const QString key = QStringLiteral("caption ") + text + u' ' + QString::number(height);
    // A stored caption has the width it was drawn at; only one drawn here
    // needs its text measured first.
    if (QPixmap stored = Art_StoredByKey(key); !stored.isNull())
        return stored;
    const int width = int(QFontMetricsF(fitted(text, QSizeF(1000, height * 0.8), true)).horizontalAdvance(text)) + 4;
    const QSize size(width, height);
    return Art_StoredOrDrawn({key, size, true, [text, size](QPainter& p) {
                        p.setRenderHint(QPainter::Antialiasing);
                        p.setFont(fitted(text, QSizeF(1000, size.height() * 0.8), true));
                        p.setPen(QColor(0xe8, 0xec, 0xf4));
                        p.drawText(QRectF(QPointF(), QSizeF(size)), Qt::AlignCenter, text);
                    }});
}

QLabel* Art_Picture(QWidget* parent, const QPixmap& picture, const QString& reading)
{
    auto* label = new QLabel(parent);
    label->setPixmap(picture);
    label->setAccessibleName(reading);
    label->setToolTip(reading);
    label->setFixedSize(picture.deviceIndependentSize().toSize());
    return label;
}
