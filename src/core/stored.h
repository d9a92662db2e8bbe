#pragma once
// The pictures the build stores. Each picture is a recipe: a key naming what
// it shows, its size in logical pixels, whether it follows the screen's pixel
// ratio (an icon size does not), and how it is drawn. The build records the
// recipes of every screen (core/picturelist.h), draws them with Art_Bake and
// links the result into the program as one resource; at run time a picture
// is taken from there, and drawn only when it is not there (another pixel
// ratio, a program built without the resource). Drawn at start-up instead,
// every size of the art face would be a font engine made before the first
// screen could show.
//
// The resource, "KVART003": a 32-bit count, then an index with for each
// picture a 16-bit key length, the key (UTF-8), its 16-bit width and height
// in device pixels and the 32-bit offset of its pixels in the file; then the
// pixels of every picture, premultiplied 32-bit, row by row, each picture
// starting at a multiple of 4 bytes. All numbers little-endian. The key is
// the recipe's key and the ratio: "title 296x92@1".
// Not PNG: reading one asks every image plugin first, which start-up would
// wait for. Not compressed either: start-up would wait for the
// decompressing too (docs/benchmarks.md).
// With the index in front, finding a picture reads none of the others, and
// its pixels are used where they lie, in the program's read-only data.
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class QPainter;

struct ArtRecipe {
    QString key;
    QSize size;
    bool scales = true;
    std::function<void(QPainter&)> draw;
};
// `recipe` drawn on a clear canvas at `ratio`.
QImage Art_Draw(const ArtRecipe& recipe, qreal ratio);
// How a size is written in a key: "296x92".
QString Art_SizeKey(QSize size);

// The picture of `recipe`: stored, at the screens' pixel ratio (1 for an
// icon size), or drawn here and counted when it is not stored.
QPixmap Art_StoredOrDrawn(const ArtRecipe& recipe);
// The stored picture of `recipe` at `ratio`, null if there is none; nothing
// is drawn. Every picture the program asks for comes through here
// (Art_StoredOrDrawn's too), so that recording sees it.
QPixmap Art_Stored(const ArtRecipe& recipe, qreal ratio);
// The stored picture of `key` at the screens' pixel ratio whatever its size,
// for a picture whose size only measuring its text would tell (a caption's
// width); null if there is none, and while recording, when the picture has
// to be asked for by its recipe.
QPixmap Art_StoredByKey(const QString& key);

// While set, every picture asked for also adds its recipe to `into`
// (nullptr stops).
void Art_Record(std::vector<ArtRecipe>* into);
// Whether recording is on: a recipe whose drawing is needed only for the
// record (a stored panel's) is given one only then.
bool Art_Recording();

// The stored form of `recipes`, at pixel ratios 1 and 2 (an icon size at 1
// only), each picture once; `pictures` gets how many.
QByteArray Art_Bake(const std::vector<ArtRecipe>& recipes, int* pictures = nullptr);
// What a picture is stored under, and the stored picture (null if absent).
QByteArray Art_BakedKey(const ArtRecipe& recipe, qreal ratio);
QImage Art_Baked(const ArtRecipe& recipe, qreal ratio);
// How many pictures had to be drawn while the program ran.
int Art_DrawnHere();
// A read-only image of `size` premultiplied 32-bit pixels stored at
// `pixels`, row after row: over them where they are 4-byte aligned (valid
// while they stay), a copy of them where they are not. Null if no image of
// that size can be made.
QImage Art_StoredImage(const uchar* pixels, QSize size);
