/*
 * Serves pictures from a table baked into the program's resources, and paints one from its recipe
 * when the table lacks it; the same code also writes that table. Art_StoredOrDrawn asks
 * Art_Stored, which notes the recipe while a recording is on and then looks up key and ratio in an
 * index parsed once. Art_Bake and bakedPictures must agree on the byte layout, and both sides
 * build their keys with bakedKey. The recording pointer and the drawn count are plain shared
 * variables without a lock.
 */
#include "core/stored.h"

#include "core/littleendian.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QResource>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace {

// Not owned: the vector given to Art_Record has to live until recording is stopped or pointed
// elsewhere.
std::vector<ArtRecipe>* recording = nullptr;
int drawnHere = 0;

// Drawn at the finest resolution of the screens there are, and no finer.
qreal canvasRatio()
{
    return std::max<qreal>(1.0, qGuiApp->devicePixelRatio());
}

// The ratio is written in its shortest form, 1.0 as "1" and 1.5 as "1.5". Art_Bake stores ratios 1
// and 2 only, so a lookup at 1.5 finds nothing.
QByteArray bakedKey(const QString& key, qreal ratio)
{
    return (key + u'@' + QString::number(ratio)).toUtf8();
}

struct Baked {
    int width = 0, height = 0;
    const uchar* pixels = nullptr;
};

const QHash<QByteArray, Baked>& bakedPictures()
{
    // Parsed at the first lookup and kept. A resource that fails the checks leaves an empty table
    // for the rest of the run, so pictures are then drawn from their recipes.
    static const QHash<QByteArray, Baked> table = [] {
        QHash<QByteArray, Baked> found;
        const QResource resource(QStringLiteral(":/kelvora/art.bin"));
        // Offsets count from the start of the plain bytes, and data() of a compressed resource
        // would give the compressed ones.
        if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
            return found;
        // The resource lives in the program's read-only data: the table only
        // points into it.
        const QByteArray all = QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
        if (!all.startsWith("KVART003") || all.size() < 12)
            return found;
        const quint32 count = Bytes_Le32(all, 8);
        qsizetype at = 12;
        for (quint32 i = 0; i < count && at + 2 <= all.size(); ++i) {
            const qsizetype keyLength = Bytes_Le16(all, at);
            // An entry that runs past the end stops the parsing, and those read before it stay
            // usable. With a 14-byte key an entry takes 2 + 14 + 8 = 24 bytes.
            if (at + 2 + keyLength + 8 > all.size())
                break;
            const QByteArray key = all.mid(at + 2, keyLength);
            const qsizetype fields = at + 2 + keyLength;
            Baked picture{Bytes_Le16(all, fields), Bytes_Le16(all, fields + 2), nullptr};
            const qsizetype offset = Bytes_Le32(all, fields + 4);
            // The offset is tested first, so the subtraction cannot go below zero. A 296x92
            // picture needs 296 * 92 * 4 = 108928 bytes from its offset on.
            if (offset <= all.size() && qsizetype(picture.width) * picture.height * 4 <= all.size() - offset)
                picture.pixels = resource.data() + offset;
            if (picture.pixels)
                found.insert(key, picture);
            at = fields + 8;
        }
        return found;
    }();
    return table;
}

// The baked picture of `key` at `ratio`, or null. `size` (in logical pixels)
// must match unless it is invalid.
QPixmap bakedPicture(const QString& key, QSize size, qreal ratio)
{
    const auto found = bakedPictures().constFind(bakedKey(key, ratio));
    if (found == bakedPictures().constEnd())
        return {};
    const Baked& stored = *found;
    if (stored.width <= 0 || stored.height <= 0)
        return {};
    // Stored sizes are in device pixels: 296x92 at ratio 2 must be found as 592x184. A mismatch
    // counts as not stored.
    if (size.isValid() && QSize(stored.width, stored.height) != size * ratio)
        return {};
    QImage image = Art_StoredImage(stored.pixels, QSize(stored.width, stored.height));
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(std::move(image));
}

} // namespace

QImage Art_Draw(const ArtRecipe& recipe, qreal ratio)
{
    QImage image(recipe.size * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that recipes draw in logical pixels whatever the ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    recipe.draw(p);
    p.end();
    return image;
}

QString Art_SizeKey(QSize size)
{
    return QString::number(size.width()) + u'x' + QString::number(size.height());
}

QPixmap Art_Stored(const ArtRecipe& recipe, qreal ratio)
{
    // Recorded whether or not the picture is stored, and repeats are kept; Art_Bake drops them by
    // key.
    if (recording)
        recording->push_back(recipe);
    return bakedPicture(recipe.key, recipe.size, ratio);
}

QPixmap Art_StoredOrDrawn(const ArtRecipe& recipe)
{
    const qreal ratio = recipe.scales ? canvasRatio() : 1.0;
    if (QPixmap baked = Art_Stored(recipe, ratio); !baked.isNull())
        return baked;
    ++drawnHere;
    return QPixmap::fromImage(Art_Draw(recipe, ratio));
}

QPixmap Art_StoredByKey(const QString& key)
{
    if (recording)
        return {};
    // A default QSize is invalid, which turns off the size check in bakedPicture.
    return bakedPicture(key, QSize(), canvasRatio());
}

void Art_Record(std::vector<ArtRecipe>* into)
{
    recording = into;
}

bool Art_Recording()
{
    return recording != nullptr;
}

QByteArray Art_BakedKey(const ArtRecipe& recipe, qreal ratio)
{
    return bakedKey(recipe.key, ratio);
}

// Draws every picture first, because the offsets in the index depend on the index's full length,
// and that on all the keys.
QByteArray Art_Bake(const std::vector<ArtRecipe>& recipes, int* pictures)
{
    const auto appendLe = [](QByteArray& out, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xff));
    };
    struct Drawn {
        QByteArray key;
        QImage image;
    };
    std::vector<Drawn> drawn;
    QSet<QByteArray> done;
    for (const ArtRecipe& recipe : recipes) {
        for (qreal ratio : {1.0, 2.0}) {
            if (!recipe.scales && ratio != 1.0)
                continue;
            const QByteArray key = bakedKey(recipe.key, ratio);
            // The first recipe with a key wins; a later one with the same key is not drawn.
            if (done.contains(key))
                continue;
            done.insert(key);
            // Stored as the program keeps it in memory, so that it is used
            // as it lies, with no image decoder.
            drawn.push_back({key, Art_Draw(recipe, ratio).convertToFormat(QImage::Format_ARGB32_Premultiplied)});
        }
    }
    // 12 is the 8-byte mark and the 4-byte count; the 8 added per picture is width, height and
    // offset.
    qsizetype indexSize = 12;
    for (const Drawn& d : drawn)
        indexSize += 2 + d.key.size() + 8;
    QByteArray out("KVART003");
    appendLe(out, quint32(drawn.size()), 4);
    QByteArray rows;
    // Rounded up to a multiple of 4: an index of 59 bytes puts the first pixels at 60. Pictures
    // are whole 4-byte pixels, so the later ones stay aligned too.
    qsizetype at = (indexSize + 3) / 4 * 4;
    for (const Drawn& d : drawn) {
        appendLe(out, quint32(d.key.size()), 2);
        out.append(d.key);
        appendLe(out, quint32(d.image.width()), 2);
        appendLe(out, quint32(d.image.height()), 2);
        appendLe(out, quint32(at + rows.size()), 4);
        // Copied row by row at exactly width * 4 bytes, the row length Art_StoredImage reads with.
        for (int y = 0; y < d.image.height(); ++y)
            rows.append(reinterpret_cast<const char*>(d.image.constScanLine(y)), d.image.width() * 4);
    }
    out.append(QByteArray(at - out.size(), '\0'));
    out.append(rows);
    if (pictures)
        *pictures = int(drawn.size());
    return out;
}

QImage Art_StoredImage(const uchar* pixels, QSize size)
{
    // It copies them only if something ever paints on it. Rows of 32-bit
    // pixels want 4-byte alignment; should the resource not give it, the
    // pixels are copied.
    if (!pixels || size.isEmpty())
        return {};
    if (reinterpret_cast<quintptr>(pixels) % 4 == 0)
        return QImage(pixels, size.width(), size.height(), qsizetype(size.width()) * 4, QImage::Format_ARGB32_Premultiplied);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The single memcpy below is right only when rows have no padding.
    if (image.isNull() || image.bytesPerLine() != qsizetype(size.width()) * 4)
        return {};
    std::memcpy(image.bits(), pixels, size_t(image.sizeInBytes()));
    return image;
}

// Goes past Art_Stored, so looking a picture up here adds nothing to a recording.
QImage Art_Baked(const ArtRecipe& recipe, qreal ratio)
{
    return bakedPicture(recipe.key, recipe.size, ratio).toImage();
}

int Art_DrawnHere()
{
    return drawnHere;
}
