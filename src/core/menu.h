#pragma once
// The menu bar the three main screens share. This builds the item tree; the
// top of the program connects the items to their commands, and each screen
// connects its own exit item.
class QAction;
class QMenu;
class QMenuBar;

struct SharedMenu {
    QMenu* IDMCustom = nullptr;
    QMenu* IDMColor = nullptr;
    QMenu* IDMFore = nullptr;
    QAction* IDMPlus = nullptr;
    QAction* IDMMinus = nullptr;
    QAction* IDMBack = nullptr;
    QAction* IDMMax = nullptr;
    QAction* IDMSound = nullptr;
    QAction* IDMRefresh = nullptr;
    QAction* IDMRCustom = nullptr;
    QAction* IDMEnd = nullptr;
    QMenu* IDMHelp = nullptr;
    QAction* IDMReadMe = nullptr;
    QAction* IDMVersion = nullptr;
};

// Fills the bar with the whole item tree.
SharedMenu Menu_Build(QMenuBar* bar);
// Enables or disables the two top menus (a round in progress locks them).
void Menu_SetEnabled(SharedMenu& menu, bool enabled);
// The check marks of IDMMax and IDMSound.
void Menu_ShowChecks(SharedMenu& menu, bool maxDisplay, bool soundOff);
