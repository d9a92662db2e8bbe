#pragma once
// The graphical button: its picture (a kanji tile, core/pictures.h) above
// its caption, on a panel taken from the pictures the build stored where one
// is stored for it, and drawn by the style otherwise.
#include <QColor>
#include <QSize>
#include <QString>
#include <QToolButton>

class QPainter;
class QStyle;
class QStyleOption;
class QWidget;

// A graphical button: its picture above its caption. Space, Enter and Return
// click it when it has the focus, so every screen plays from the keyboard.
class PictureButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A graphical button with `glyph` drawn as its picture, `icon` in size.
PictureButton* Art_Button(QWidget* parent, const QString& caption, const QString& glyph, QColor accent, QSize size,
                          QSize icon);

// Draws a graphical button's panel (`option` as a style gets it for
// PE_PanelButtonTool: its box, state, colours and direction) from the
// pictures the build stored, which are `base`'s own drawing of it, and says
// whether it did. It does nothing and says no where no picture is stored
// for the panel's size, state, colours and pixel ratio, or where the painter
// turns or shears: the caller then draws the panel itself. Recorded like
// every picture; the panels recorded are those the screens' buttons paint,
// enabled and disabled.
bool Art_DrawStoredPanel(QPainter* painter, const QStyleOption& option, const QStyle* base);
