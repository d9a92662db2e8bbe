#pragma once
// The playing screens' number label: a QLabel that draws its digits from
// pictures of each glyph it has drawn before, in the same place and colour.
// Its text colour comes from its palette, as the screens set it.
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRawFont>
#include <QRgb>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Draws the caption as QLabel would, from the glyph pictures; false
    // where it cannot (anything but digits, a scaled or disabled label,
    // glyphs that would touch), and nothing has been drawn then.
    bool Digits_Paint(QPainter& painter);

    struct Key {
        quint32 glyph;
        QRgb colour;
        // Where the glyph's origin lies in the label, in 256ths of a pixel:
        // layouts place glyphs on 64ths, and centring halves that.
        int x, y;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.glyph, k.colour, k.x, k.y); }
    static constexpr int Steps = 256;
    struct Glyph {
        QImage picture;  // premultiplied, only the box of its ink
        QPoint at;       // the picture's corner in the label
    };
    // The glyph `index` drawn in `colour` with its origin at `at`.
    Glyph Glyph_Make(quint32 index, QColor colour, QPointF at) const;

    // The font the pictures were drawn in; another one drops them.
    QRawFont rawFont;
    QHash<Key, Glyph> glyphs;
};
