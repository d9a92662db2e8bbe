#include "core/look.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QWidget>

QString Face_Name(Face face)
{
    return face == Face::PGothic ? QStringLiteral("ＭＳ Ｐゴシック") : QStringLiteral("ＭＳ ゴシック");
}

QString Face_Family(Face face)
{
    return face == Face::PGothic ? QStringLiteral("IPAPGothic") : QStringLiteral("IPAGothic");
}

QFont Face_Font(Face face, qreal points, bool bold)
{
    QFont f(Face_Family(face));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void App_SetupFonts()
{
    for (Face face : {Face::PGothic, Face::Gothic}) {
        // Where the IPA fonts are not installed, Noto's Japanese face serves.
        // Only there: a font with a substitute has its fallback fonts
        // looked up by fontconfig the moment it is first used, once for
        // every script it draws, which took 2 ms of start-up; without one
        // that happens only if a glyph is ever missing.
        const QString noto = QStringLiteral("Noto Sans CJK JP");
        if (QFontDatabase::hasFamily(Face_Family(face))) {
            QFont::insertSubstitution(Face_Name(face), Face_Family(face));
        } else {
            QFont::insertSubstitutions(Face_Family(face), {noto});
            QFont::insertSubstitutions(Face_Name(face), {Face_Family(face), noto});
        }
    }
    // Menus and messages in the screens' own Japanese face: one font to load
    // rather than a Latin one with a Japanese fallback beside it.
    QFont ui = QApplication::font();
    ui.setFamily(Face_Family(Face::PGothic));
    QApplication::setFont(ui);
}

namespace {

// A plain top-level QWidget is announced as a "filler"; a screen reader
// looks for a window. Screens mark themselves with this property.
QAccessibleInterface* mainScreenAccessible(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow() || !widget->property("kelvoraWindow").toBool())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void App_SetupAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(mainScreenAccessible);
}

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
};

} // namespace

QStyle* Look_Style()
{
    return new LookStyle;
}
