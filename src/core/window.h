#pragma once
// How the screens dress their windows and colour their parts.
#include <QColor>
#include <QString>

class QWidget;

// The colours of the playing screens' frame.
QColor Art_Ground();
// A window's caption (also its accessible name), the program's icon, and a
// ground colour when `ground` is valid. A window that is not a dialog is
// announced to assistive technology as a window.
void Art_DressWindow(QWidget* window, const QString& caption, QColor ground = QColor());
// A label's text colour and the ground it fills itself with.
void Art_SetColours(QWidget* widget, QColor text, QColor ground);
// Gives a child of a dark screen (its menu bar) the desktop's own colours:
// every role set explicitly, so that nothing is inherited from the screen.
void Art_KeepDesktopColours(QWidget* widget);
