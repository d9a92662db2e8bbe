#pragma once
// The playing screens' number label: a QLabel that draws its digits from
// pictures of each glyph it has drawn before, in the same place and colour.
// Its text colour comes from its palette, as the screens set it.
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRawFont>
#include <QRgb>
#include <QTransform>

class QPainter;

// How the playing screens' number label looks, but for its colours: plain
// text, centred, a thin border, and the proportional gothic at `points`,
// narrowed until its widest digit is half as wide as the font is high.
// Taken by any QLabel, so that one can be compared with a NumberLabel.
void NumberLabel_Setup(QLabel* label, qreal points);

class NumberLabel : public QLabel {
    Q_OBJECT
public:
    explicit NumberLabel(QWidget* parent = nullptr);

    // How many glyph pictures are kept now.
    int Glyphs_Kept() const { return int(glyphs.size()); }

    // At most this many are kept; past that they are drawn anew.
    static constexpr int GlyphsMax = 160;

    // How far into its device, in device pixels, the label may reach to be
    // drawn from pictures: each is made on a picture that large.
    static constexpr int DeviceMax = 8192;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Draws the caption as QLabel would, from the glyph pictures; false
    // where it cannot (anything but digits, a label scaled otherwise than a
    // screen scales it, a disabled label, glyphs that would touch), and
    // nothing has been drawn then.
    bool Digits_Paint(QPainter& painter);

    struct Key {
        quint32 glyph;
        QRgb colour;
        // Where the glyph's origin lies on the device, in 256ths of a device
        // pixel: layouts place glyphs on 64ths, and centring halves that.
        int x, y;
        int scale;  // device pixels to a pixel, in 256ths
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.glyph, k.colour, k.x, k.y, k.scale); }
    static constexpr int Steps = 256;
    struct Glyph {
        QImage picture;  // premultiplied, only the box of its ink, in device pixels
        QPoint at;       // the picture's corner, in device pixels from the label's
    };
    // The glyph `index` drawn in `colour` with its origin at `at`, on a
    // device that the label is drawn on through `device`, where the label
    // covers `onDevice`.
    Glyph Glyph_Make(quint32 index, QColor colour, QPointF at, const QTransform& device, const QRect& onDevice) const;

    // The font the pictures were drawn in; another one drops them.
    QRawFont rawFont;
    QHash<Key, Glyph> glyphs;
};
