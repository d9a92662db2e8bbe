#include "core/look.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

QString Face_Name(Face face)
{
    return face == Face::PGothic ? QStringLiteral("ＭＳ Ｐゴシック") : QStringLiteral("ＭＳ ゴシック");
}

QFont Face_Font(Face face, qreal points, bool bold)
{
    QFont f(Face_Name(face));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void App_SetupFonts()
{
    QFont::insertSubstitutions(Face_Name(Face::PGothic), {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitutions(Face_Name(Face::Gothic), {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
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
