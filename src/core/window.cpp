/*
 * Sets captions, icons and colours on widgets through their palettes. The colouring functions also
 * turn on autoFillBackground, since a child widget does not otherwise fill itself with its Window
 * colour.
 */
#include "core/window.h"

#include "core/pictures.h"

#include <QApplication>
#include <QDialog>
#include <QPalette>
#include <QWidget>

QColor Art_Ground()
{
    return QColor(0x20, 0x26, 0x33);
}

void Art_DressWindow(QWidget* window, const QString& caption, QColor ground)
{
    // Marked before anything announces the window to assistive technology,
    // which asks for its role once and keeps the answer.
    if (!qobject_cast<QDialog*>(window))
        window->setProperty("kelvoraWindow", true);
    window->setWindowTitle(caption);
    window->setAccessibleName(caption);
    window->setWindowIcon(Art_AppIcon());
    if (!ground.isValid())
        return;
    // Starts from the widget's present palette, so roles other than Window keep their colours.
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, ground);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
}

void Art_SetColours(QWidget* widget, QColor text, QColor ground)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, ground);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

void Art_KeepDesktopColours(QWidget* widget)
{
    const QPalette desktop = QApplication::palette();
    // Starts empty and sets each role in each group by hand. Merely copying the application's
    // palette could leave roles unmarked as set, and those would still be taken from the parent.
    QPalette own;
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            own.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(r),
                          desktop.color(QPalette::ColorGroup(g), QPalette::ColorRole(r)));
    widget->setPalette(own);
    widget->setAutoFillBackground(true);
}
