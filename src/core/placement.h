#pragma once
// Where new windows appear: on the corner of, or centred over, the active
// screen. Callers pass Screen_Get<T>(), which loads a screen that is not
// open yet, so its load step has run before it is placed.
class QWidget;

// Same top-left corner as the active screen.
void Form_PlaceAtActive(QWidget* screen);
// Centred over the active screen.
void Form_CenterOnActive(QWidget* screen);
// Centred on the desktop (the first showing of the selection screen).
void Form_CenterOnDesktop(QWidget* screen);
// A dialog (the answer and name entries, the ranking, the information
// screen) belongs to the active screen: the window system keeps it over
// that screen, and where the desktop places windows itself (Wayland), it
// places the dialog over it. Called before the dialog is shown.
void Form_BelongToActive(QWidget* dialog);

// The three main screens share one width (4680 twips at 96 dpi), so that one
// placed on the corner of another covers it exactly.
constexpr int MainScreen_Width = 312;
// Fixes a main screen at that width and the height its layout needs.
void Form_FixMainSize(QWidget* screen);
