#pragma once
// What a screen reader is told of the program's controls beyond what Qt
// tells it by itself, and the texts it reads for a few of them.
#include <QString>

class QLabel;
class QWidget;

// Lets assistive technology see the main screens as windows, the tickable
// menu items as check boxes and the items that open a submenu as menus
// (Qt 6.4's bridge to AT-SPI reports neither a "checkable" state nor a menu
// role), and the information screen's links as links.
void App_SetupAccessibility();

// A label that is a link: reached by Tab and announced as a link (its
// screen opens it on Enter or Space, as on a click).
void Label_MakeLink(QLabel* label);
