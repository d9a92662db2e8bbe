#pragma once
// The program's pictures, each a recipe drawn by the program's own code in
// one style, at the screen's pixel ratio (the icon at each size asked for),
// so that they stay sharp at any scale and need no files beside the
// program: the title, the kanji tiles of the graphical buttons, the
// captions, and the program's icon. (The buttons' panels are pictures too:
// core/button.h.) The build draws them ahead and stores them in the program
// (core/stored.h); one that is not stored (another pixel ratio or size) is
// drawn when it is asked for. Which of them the build stores: the pictures
// every screen asks for (core/picturelist.h).
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

QIcon Art_AppIcon();
// The sizes the program's icon is drawn at, ahead and on request.
constexpr int Art_IconSides[] = {16, 24, 32, 48, 64, 128};
// The product name on black: the title picture of the selection and
// information screens.
QPixmap Art_Title(QSize size);
// A tile with one or two kanji, the picture of a graphical button.
QPixmap Art_Glyph(const QString& text, QSize size, QColor accent);
// A caption picture such as 桁数: or 秒, light text on a clear ground.
QPixmap Art_Caption(const QString& text, int height);

// A picture label whose accessible name is its reading.
QLabel* Art_Picture(QWidget* parent, const QPixmap& picture, const QString& reading);
