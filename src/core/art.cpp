#include "core/art.h"

#include "core/littleendian.h"
#include "core/look.h"
#include "core/screens.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <array>
#include <cstring>
#include <memory>
#include <QIconEngine>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QPainter>
#include <QKeyEvent>
#include <QResource>
#include <QSet>

namespace {

// The largest font of the art face in which `text` fits into `box`: measured
// once at a reference size and scaled, then checked, rather than searched
// size by size (each size is a font engine of its own, and start-up would
// wait for them).
QFont fitted(const QString& text, const QSizeF& box, bool bold)
{
    constexpr int reference = 100;
    // The reference font of each weight is made once; it goes with the
    // application, before the font engines it holds would outlive it.
    static std::array<QFontMetricsF*, 2>* references = nullptr;
    if (!references) {
        references = new std::array<QFontMetricsF*, 2>{};
        qAddPostRoutine([] {
            for (QFontMetricsF* m : *references)
                delete m;
            delete references;
            references = nullptr;
        });
    }
    QFontMetricsF*& known = (*references)[bold ? 1 : 0];
    QFont f = Face_Font(Face::PGothic, 12, bold);
    if (!known) {
        QFont r = f;
        r.setPixelSize(reference);
        known = new QFontMetricsF(r);
    }
    const QFontMetricsF& m = *known;
    const double wide = m.horizontalAdvance(text), high = m.height();
    const double scale = std::min(wide > 0 ? box.width() / wide : 1e9, high > 0 ? box.height() * 1.25 / high : 1e9);
    const int px = std::max(6, int(std::floor(reference * scale)));
    f.setPixelSize(px);
    // Advances do not scale exactly: one pixel less if the scaled size overshoots.
    const QFontMetricsF check(f);
    if (px > 6 && (check.horizontalAdvance(text) > box.width() || check.height() > box.height() * 1.25))
        f.setPixelSize(px - 1);
    return f;
}

// Drawn at the finest resolution of the screens there are, and no finer.
qreal canvasRatio()
{
    return std::max<qreal>(1.0, qGuiApp->devicePixelRatio());
}

// ---- pictures drawn ahead
// The build draws every picture the screens show, at the usual pixel ratios,
// and links them into the program (bake_art). Drawing them here instead
// would make a font engine for every size of the art face before the first
// screen could show. A picture that is not among them (another pixel ratio,
// a program built without them) is drawn here as before.
//
// The baked pictures are one resource, written by Art_Bake and read here:
// "KVART003", a 32-bit count, then an index with for each picture a 16-bit
// key length, the key (UTF-8), its 16-bit width and height in device
// pixels and the 32-bit offset of its pixels in the file; then the pixels
// of every picture, premultiplied 32-bit, row by row, each picture starting
// at a multiple of 4 bytes. All numbers little-endian.
// The key is the recipe's key and the ratio: "title 296x92@1". Not PNG:
// reading one asks every image plugin first, which start-up would wait for.
// Not compressed either: decompressing took half a millisecond of start-up.
// With the index in front, finding a picture reads none of the others, and
// its pixels are used where they lie, in the program's read-only data.

std::vector<ArtRecipe>* recording = nullptr;
int drawnHere = 0;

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
    static const QHash<QByteArray, Baked> table = [] {
        QHash<QByteArray, Baked> found;
        const QResource resource(QStringLiteral(":/kelvora/art.bin"));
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
            if (at + 2 + keyLength + 8 > all.size())
                break;
            const QByteArray key = all.mid(at + 2, keyLength);
            const qsizetype fields = at + 2 + keyLength;
            Baked picture{Bytes_Le16(all, fields), Bytes_Le16(all, fields + 2), nullptr};
            const qsizetype offset = Bytes_Le32(all, fields + 4);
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
    if (size.isValid() && QSize(stored.width, stored.height) != size * ratio)
        return {};
    QImage image = Art_StoredImage(stored.pixels, QSize(stored.width, stored.height));
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(std::move(image));
}

// Every picture the program asks for, drawn here or not, comes through
// here: it is recorded while the build records, and taken from the stored
// pictures at `ratio` if it is there (null otherwise).
QPixmap storedPicture(const ArtRecipe& recipe, qreal ratio)
{
    if (recording)
        recording->push_back(recipe);
    return bakedPicture(recipe.key, recipe.size, ratio);
}

QPixmap picture(ArtRecipe recipe)
{
    const qreal ratio = recipe.scales ? canvasRatio() : 1.0;
    if (QPixmap baked = storedPicture(recipe, ratio); !baked.isNull())
        return baked;
    ++drawnHere;
    return QPixmap::fromImage(Art_Draw(recipe, ratio));
}

QString sizeKey(QSize size)
{
    return QString::number(size.width()) + u'x' + QString::number(size.height());
}

QPixmap iconAt(int side)
{
    const QSize size(side, side);
    return picture({QStringLiteral("icon ") + sizeKey(size), size, false, [side](QPainter& p) {
                        p.setRenderHint(QPainter::Antialiasing);
                        const QRectF r(0.5, 0.5, side - 1.0, side - 1.0);
                        QLinearGradient g(r.topLeft(), r.bottomRight());
                        g.setColorAt(0, QColor(0x2b, 0x4a, 0x8c));
                        g.setColorAt(1, QColor(0x10, 0x18, 0x30));
                        p.setPen(Qt::NoPen);
                        p.setBrush(g);
                        p.drawRoundedRect(r, side * 0.2, side * 0.2);
                        // A flash stripe: the blue of a plus, the red of a minus.
                        p.setBrush(QColor(0x4d, 0x8d, 0xff));
                        p.drawRect(QRectF(side * 0.12, side * 0.78, side * 0.36, side * 0.08));
                        p.setBrush(QColor(0xff, 0x4d, 0x4d));
                        p.drawRect(QRectF(side * 0.52, side * 0.78, side * 0.36, side * 0.08));
                        p.setPen(Qt::white);
                        p.setFont(fitted(QStringLiteral("K"), QSizeF(side * 0.7, side * 0.62), true));
                        p.drawText(QRectF(0, side * 0.04, side, side * 0.72), Qt::AlignCenter, QStringLiteral("K"));
                    }});
}

// The program's icon, drawn at a size only when that size is asked for.
class AppIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        auto found = drawn.find(side);
        if (found == drawn.end())
            found = drawn.insert(side, iconAt(side));
        return *found;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : Art_IconSides)
            sizes << QSize(side, side);
        return sizes;
    }
    QIconEngine* clone() const override { return new AppIconEngine; }

private:
    QHash<int, QPixmap> drawn;
};

} // namespace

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
    QPalette own;
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            own.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(r),
                          desktop.color(QPalette::ColorGroup(g), QPalette::ColorRole(r)));
    widget->setPalette(own);
    widget->setAutoFillBackground(true);
}

QIcon Art_AppIcon()
{
    // One icon for every window, so that each size is drawn once; it goes
    // with the application, before the pixmaps it holds could outlive it.
    static QIcon* icon = nullptr;
    if (!icon) {
        icon = new QIcon(new AppIconEngine);
        qAddPostRoutine([] {
            delete icon;
            icon = nullptr;
        });
    }
    return *icon;
}

QPixmap Art_Title(QSize size)
{
    return picture({QStringLiteral("title ") + sizeKey(size), size, true, [size](QPainter& p) {
                        p.fillRect(QRectF(QPointF(), QSizeF(size)), Qt::black);
                        p.setRenderHint(QPainter::Antialiasing);
                        const QRectF name(0, 0, size.width(), size.height() * 0.72);
                        const QString title = QStringLiteral("Kelvora");
                        QFont f = fitted(title, QSizeF(size.width() * 0.86, name.height() * 0.9), true);
                        f.setItalic(true);
                        const QFontMetricsF m(f);
                        const double w = m.horizontalAdvance(title);
                        const QPointF at((size.width() - w) / 2, name.center().y() + (m.ascent() - m.descent()) / 2);
                        // Glyphs filled with the gradient straight from the glyph
                        // cache: as a path, the outline of a title this large took
                        // longer than the rest of start-up.
                        QLinearGradient g(0, 0, size.width(), 0);
                        g.setColorAt(0.0, QColor(0x4d, 0xd0, 0xff));
                        g.setColorAt(0.5, QColor(0x6a, 0x7d, 0xff));
                        g.setColorAt(1.0, QColor(0xff, 0x5a, 0x7a));
                        p.setFont(f);
                        p.setPen(QColor(255, 255, 255, 60));
                        p.drawText(at + QPointF(1, 1), title);
                        p.setPen(QPen(QBrush(g), 1));
                        p.drawText(at, title);
                        p.setPen(QColor(0xb0, 0xb8, 0xc8));
                        p.setFont(fitted(QStringLiteral("フラッシュ暗算"), QSizeF(size.width() * 0.5, size.height() * 0.22), false));
                        p.drawText(QRectF(0, name.bottom(), size.width(), size.height() - name.bottom()),
                                   Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("フラッシュ暗算"));
                    }});
}

QPixmap Art_Glyph(const QString& text, QSize size, QColor accent)
{
    const QString key = QStringLiteral("glyph ") + text + u' ' + sizeKey(size) + u' ' + accent.name();
    return picture({key, size, true, [text, size, accent](QPainter& p) {
                        p.setRenderHint(QPainter::Antialiasing);
                        const QRectF r(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
                        QLinearGradient g(r.topLeft(), r.bottomLeft());
                        g.setColorAt(0, accent.lighter(135));
                        g.setColorAt(1, accent.darker(140));
                        p.setPen(QPen(accent.darker(180), 1.0));
                        p.setBrush(g);
                        p.drawRoundedRect(r, size.height() * 0.18, size.height() * 0.18);
                        p.setPen(Qt::white);
                        p.setFont(fitted(text, QSizeF(size.width() * 0.84, size.height() * 0.74), true));
                        p.drawText(r, Qt::AlignCenter, text);
                    }});
}

QPixmap Art_Caption(const QString& text, int height)
{
    const QString key = QStringLiteral("caption ") + text + u' ' + QString::number(height);
    // A baked caption has the width it was drawn at; only one drawn here
    // needs its text measured first.
    if (!recording)
        if (QPixmap baked = bakedPicture(key, QSize(), canvasRatio()); !baked.isNull())
            return baked;
    const int width = int(QFontMetricsF(fitted(text, QSizeF(1000, height * 0.8), true)).horizontalAdvance(text)) + 4;
    const QSize size(width, height);
    return picture({key, size, true, [text, size](QPainter& p) {
                        p.setRenderHint(QPainter::Antialiasing);
                        p.setFont(fitted(text, QSizeF(1000, size.height() * 0.8), true));
                        p.setPen(QColor(0xe8, 0xec, 0xf4));
                        p.drawText(QRectF(QPointF(), QSizeF(size)), Qt::AlignCenter, text);
                    }});
}

QLabel* Art_Picture(QWidget* parent, const QPixmap& picture, const QString& reading)
{
    auto* label = new QLabel(parent);
    label->setPixmap(picture);
    label->setAccessibleName(reading);
    label->setToolTip(reading);
    label->setFixedSize(picture.deviceIndependentSize().toSize());
    return label;
}

void PictureButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (isEnabled())
            animateClick();
        event->accept();
        return;
    }
    QToolButton::keyPressEvent(event);
}

PictureButton* Art_Button(QWidget* parent, const QString& caption, const QString& glyph, QColor accent, QSize size,
                          QSize icon)
{
    auto* button = new PictureButton(parent);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QIcon picture(Art_Glyph(glyph, icon, accent));
    // A disabled button shows its picture greyed by the style.
    button->setIcon(picture);
    button->setIconSize(icon);
    button->setFixedSize(size);
    button->setAccessibleName(caption);
    button->setAccessibleDescription(glyph);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(false);
    return button;
}

bool Art_DrawStoredPanel(QPainter* painter, const QStyleOption& option, const QStyle* base)
{
    // The style draws a panel into a picture of its own and lays that down,
    // unless the painter turns or shears; a stored picture laid down the same
    // way gives the same pixels.
    if (!painter || !painter->device() || !base || option.rect.isEmpty()
        || painter->deviceTransform().type() > QTransform::TxScale)
        return false;
    // What the panel's look depends on: its size, whether it is enabled,
    // pressed, checked, raised only under the pointer, under the pointer or
    // focused from the keyboard, and the colours of its ground, face and
    // highlight.
    const QStyle::State shown = option.state
        & (QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_On | QStyle::State_AutoRaise
           | QStyle::State_MouseOver);
    const bool keyboardFocus =
        (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
    const auto colour = [&](QPalette::ColorRole role) {
        const QBrush& brush = option.palette.brush(role);
        const QString pattern = brush.style() == Qt::SolidPattern ? QString() : QStringLiteral("~");
        return brush.color().name(QColor::HexArgb) + pattern;
    };
    const QString key = QStringLiteral("panel ") + sizeKey(option.rect.size())
        + QStringLiteral(" %1%2 ").arg(int(shown), 0, 16).arg(QChar(keyboardFocus ? u'f' : u'-'))
        + colour(QPalette::Window) + u' ' + colour(QPalette::Button) + u' ' + colour(QPalette::Highlight)
        + (option.direction == Qt::RightToLeft ? QStringLiteral(" rtl") : QString());
    ArtRecipe recipe{key, option.rect.size(), true, {}};
    if (recording) {
        QStyleOption alone(option);
        alone.rect = QRect(QPoint(), option.rect.size());
        recipe.draw = [alone, base = QPointer<const QStyle>(base)](QPainter& p) {
            if (base)
                base->drawPrimitive(QStyle::PE_PanelButtonTool, &alone, &p, nullptr);
        };
    }
    const QPixmap stored = storedPicture(recipe, painter->device()->devicePixelRatio());
    if (stored.isNull())
        return false;
    painter->drawPixmap(option.rect.topLeft(), stored);
    return true;
}

// ---- drawing ahead

QImage Art_Draw(const ArtRecipe& recipe, qreal ratio)
{
    QImage image(recipe.size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    recipe.draw(p);
    p.end();
    return image;
}

void Art_Record(std::vector<ArtRecipe>* into)
{
    recording = into;
}

std::vector<ArtRecipe> Art_RecordScreens()
{
    std::vector<ArtRecipe> recipes;
    Art_Record(&recipes);
    for (int id = 0; id < int(ScreenId::Count); ++id) {
        const std::unique_ptr<QWidget> screen(Screen_Make(ScreenId(id)));
        // A button's panel is asked for when the button paints: as the
        // screen shows it, and as it shows during a round.
        for (PictureButton* button : screen->findChildren<PictureButton*>()) {
            const bool enabled = button->isEnabled();
            for (bool on : {true, false}) {
                button->setEnabled(on);
                QImage canvas(button->size(), QImage::Format_ARGB32_Premultiplied);
                button->render(&canvas);
            }
            button->setEnabled(enabled);
        }
    }
    const QIcon icon = Art_AppIcon();
    for (int side : Art_IconSides)
        icon.pixmap(QSize(side, side));
    Art_Record(nullptr);
    return recipes;
}

QByteArray Art_BakedKey(const ArtRecipe& recipe, qreal ratio)
{
    return bakedKey(recipe.key, ratio);
}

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
            if (done.contains(key))
                continue;
            done.insert(key);
            // Stored as the program keeps it in memory, so that it is used
            // as it lies, with no image decoder.
            drawn.push_back({key, Art_Draw(recipe, ratio).convertToFormat(QImage::Format_ARGB32_Premultiplied)});
        }
    }
    qsizetype indexSize = 12;
    for (const Drawn& d : drawn)
        indexSize += 2 + d.key.size() + 8;
    QByteArray out("KVART003");
    appendLe(out, quint32(drawn.size()), 4);
    QByteArray rows;
    qsizetype at = (indexSize + 3) / 4 * 4;
    for (const Drawn& d : drawn) {
        appendLe(out, quint32(d.key.size()), 2);
        out.append(d.key);
        appendLe(out, quint32(d.image.width()), 2);
        appendLe(out, quint32(d.image.height()), 2);
        appendLe(out, quint32(at + rows.size()), 4);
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
    if (image.isNull() || image.bytesPerLine() != qsizetype(size.width()) * 4)
        return {};
    std::memcpy(image.bits(), pixels, size_t(image.sizeInBytes()));
    return image;
}

QImage Art_Baked(const ArtRecipe& recipe, qreal ratio)
{
    return bakedPicture(recipe.key, recipe.size, ratio).toImage();
}

int Art_DrawnHere()
{
    return drawnHere;
}
