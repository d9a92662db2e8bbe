#pragma once
// The program's pictures, drawn at run time in one style so that they stay
// sharp at any scale and need no files beside the program.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QToolButton>
#include <functional>
#include <vector>

class QLabel;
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

QIcon Art_AppIcon();
// The product name on black: the title picture of the selection and
// information screens.
QPixmap Art_Title(QSize size);
// A tile with one or two kanji, the picture of a graphical button.
QPixmap Art_Glyph(const QString& text, QSize size, QColor accent);
// A caption picture such as 桁数: or 秒, light text on a clear ground.
QPixmap Art_Caption(const QString& text, int height);

// A picture label whose accessible name is its reading.
QLabel* Art_Picture(QWidget* parent, const QPixmap& picture, const QString& reading);
// A graphical button with `glyph` drawn as its picture, `icon` in size.
PictureButton* Art_Button(QWidget* parent, const QString& caption, const QString& glyph, QColor accent, QSize size,
                        QSize icon);

// ---- pictures drawn ahead
// Each picture is a recipe: a key naming what it shows, its size in logical
// pixels, whether it follows the screen's pixel ratio (an icon size does
// not), and how it is drawn. The build draws the recipes of every screen
// into the program; a picture asked for is drawn only when it is not there.
struct ArtRecipe {
    QString key;
    QSize size;
    bool scales = true;
    std::function<void(QPainter&)> draw;
};
// The sizes the program's icon is drawn at, ahead and on request.
constexpr int Art_IconSides[] = {16, 24, 32, 48, 64, 128};
// `recipe` drawn on a clear canvas at `ratio`.
QImage Art_Draw(const ArtRecipe& recipe, qreal ratio);
// While set, every picture asked for also adds its recipe to `into`
// (nullptr stops).
void Art_Record(std::vector<ArtRecipe>* into);
// The recipes of every picture the program shows ahead of any setting: each
// screen made once (and destroyed), and the program's icon in each size.
std::vector<ArtRecipe> Art_RecordScreens();
// The stored form of `recipes`, at pixel ratios 1 and 2 (an icon size at 1
// only), each picture once; `pictures` gets how many.
QByteArray Art_Bake(const std::vector<ArtRecipe>& recipes, int* pictures = nullptr);
// What a picture is stored under, and the stored picture (null if absent).
QByteArray Art_BakedKey(const ArtRecipe& recipe, qreal ratio);
QImage Art_Baked(const ArtRecipe& recipe, qreal ratio);
// How many pictures had to be drawn while the program ran.
int Art_DrawnHere();
// Draws a graphical button's panel (`option` as a style gets it for
// PE_PanelButtonTool: its box, state, colours and direction) from the
// pictures the build stored, which are `base`'s own drawing of it, and says
// whether it did. It does nothing and says no where no picture is stored
// for the panel's size, state, colours and pixel ratio, or where the painter
// turns or shears: the caller then draws the panel itself. Recorded like
// every picture; the panels recorded are those the screens' buttons paint,
// enabled and disabled.
bool Art_DrawStoredPanel(QPainter* painter, const QStyleOption& option, const QStyle* base);
// A read-only image of `size` premultiplied 32-bit pixels stored at
// `pixels`, row after row: over them where they are 4-byte aligned (valid
// while they stay), a copy of them where they are not. Null if no image of
// that size can be made.
QImage Art_StoredImage(const uchar* pixels, QSize size);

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
