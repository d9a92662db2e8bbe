#include "core/style.h"

#include "core/button.h"

#include <QIconEngine>
#include <QPainter>
#include <QProxyStyle>

namespace {

// A style's standard icon, asked of the style only when it is first drawn.
class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(const QStyle* base, QStyle::StandardPixmap pixmap)
        : style(base)
        , which(pixmap)
    {
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredIconEngine(style, which); }

private:
    const QIcon& icon()
    {
        if (!loaded) {
            loaded = true;
            real = style->standardIcon(which);
        }
        return real;
    }
    // The base style lives as long as the application's style.
    const QStyle* style;
    QStyle::StandardPixmap which;
    bool loaded = false;
    QIcon real;
};

class LookStyle : public QProxyStyle {
public:
    LookStyle()
        : QProxyStyle(QStringLiteral("Fusion"))
    {
    }
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new DeferredIconEngine(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // Drawn by the style, the first panels of a process are a large part
        // of what the program adds to start-up (docs/benchmarks.md): a
        // graphical button's comes from the stored pictures where one is
        // stored.
        if (element == PE_PanelButtonTool && option && qobject_cast<const PictureButton*>(widget)
            && Art_DrawStoredPanel(painter, *option, baseStyle()))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

QStyle* Look_Style()
{
    return new LookStyle;
}
