// The number label draws its digits from pictures of the glyphs it drew
// before, and what it draws is, pixel for pixel, what a QLabel draws.
#include "core/window.h"
#include "game/numberlabel.h"
#include "support/fixture.h"

#include <QLabel>
#include <QPainter>
#include <QtTest>

namespace {

struct Look {
    QString caption;
    QColor colour;
    QSize size;
    qreal points = 80.25;
    bool italic = false;
    qreal spacing = 0;  // added between glyphs, in pixels
};

// A label set up as the playing screens set up theirs.
void Label_Setup(QLabel& label, const Look& look)
{
    NumberLabel_Setup(&label, look.points);
    QFont font = label.font();
    font.setItalic(look.italic);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.spacing);
    label.setFont(font);
    Art_SetColours(&label, look.colour, Qt::black);
    label.resize(look.size);
    label.setText(look.caption);
}

// The label drawn at `at` in a picture of `ratio` device pixels to a pixel.
QImage Label_Picture(QWidget& label, qreal ratio = 1, QPoint at = {})
{
    QImage picture((label.size() + QSize(at.x(), at.y())) * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    label.render(&picture, at);
    return picture;
}

int Pixels_Differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

class NumberLabelTest : public QObject {
    Q_OBJECT
private slots:
    // One label through a run of captions, colours, sizes and fonts, each
    // drawn twice (from new pictures, then from kept ones) and compared
    // with a QLabel that looks the same; at one and at two device pixels to
    // a pixel (a screen at 200%), at the corner of its window and inside it.
    void drawsWhatQLabelDraws_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("100%") << 1.0 << QPoint();
        QTest::newRow("100%, inside") << 1.0 << QPoint(7, 3);
        QTest::newRow("200%") << 2.0 << QPoint();
        QTest::newRow("200%, inside") << 2.0 << QPoint(5, 9);
        QTest::newRow("150%") << 1.5 << QPoint();
        QTest::newRow("150%, inside") << 1.5 << QPoint(7, 3);
        QTest::newRow("125%, inside") << 1.25 << QPoint(5, 9);
        QTest::newRow("175%, inside") << 1.75 << QPoint(3, 1);
    }
    void drawsWhatQLabelDraws()
    {
        QFETCH(qreal, ratio);
        QFETCH(QPoint, at);
        const QColor red(Qt::red), blue(Qt::blue), green(0x12, 0xa4, 0x77);
        const QSize wide(300, 120), challenge(300, 110);
        const QList<Look> steps = {
            {"90210", red, wide},
            {"90210", blue, wide},  // the same glyphs in another colour
            {"7", blue, wide},
            {"3418", green, QSize(301, 110)},  // an odd width: glyphs between pixels
            {"55555", red, challenge, 80},
            {"0123456789", red, QSize(620, 120)},
            {"88888", red, QSize(150, 120)},  // too narrow: the label cuts the glyphs
            {"計算中", red, wide},  // not digits
            {"", red, wide},
            {"12", red, wide, 20},  // another font: the kept pictures are of the last
            {"90210", red, wide},
            {"90210", red, wide, 80.25, true},  // slanted: the same places, other pictures
            {"8080", red, wide, 80.25, false, -24},  // glyphs inking the same pixels
        };
        NumberLabel label;
        for (const Look& step : steps) {
            QLabel plain;
            Label_Setup(plain, step);
            Label_Setup(label, step);
            const QImage want = Label_Picture(plain, ratio, at);
            for (int pass = 0; pass < 2; ++pass) {
                const QImage got = Label_Picture(label, ratio, at);
                QVERIFY2(got == want, qPrintable(QStringLiteral("\"%1\" in %7 at %2 pt%6, %3 wide, pass %4: %5 pixels differ")
                                                     .arg(step.caption).arg(step.points).arg(step.size.width())
                                                     .arg(pass).arg(Pixels_Differing(got, want)).arg(step.italic ? " italic" : "", step.colour.name())));
            }
        }
    }

    // On a screen of any pixel ratio the label draws as QLabel does, and
    // keeps pictures of that ratio's own, used again when it comes back.
    void scaledAsQLabel()
    {
        const Look look{"90210", Qt::red, QSize(300, 120)};
        QLabel plain;
        NumberLabel label;
        Label_Setup(plain, look);
        Label_Setup(label, look);
        const std::pair<qreal, int> ratios[] = {{1.5, 5}, {2.0, 10}, {3.0, 15}, {1.0, 20}, {1.5, 20}};
        for (const auto& [ratio, kept] : ratios) {
            QVERIFY2(Label_Picture(label, ratio, QPoint(3, 1)) == Label_Picture(plain, ratio, QPoint(3, 1)),
                     qPrintable(QString::number(ratio)));
            QCOMPARE(label.Glyphs_Kept(), kept);
        }
        // Scaled by the painter it is drawn with rather than by its device:
        // alike both ways, and not (drawn as QLabel draws, keeping nothing).
        const auto throughPainter = [](QWidget& w, qreal sx, qreal sy) {
            QImage picture(w.size() * 2, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QPainter p(&picture);
            p.translate(4, 2);
            p.scale(sx, sy);
            w.render(&p);
            return picture;
        };
        QVERIFY(throughPainter(label, 2, 2) == throughPainter(plain, 2, 2));
        const int before = label.Glyphs_Kept();
        QVERIFY(throughPainter(label, 2, 1.5) == throughPainter(plain, 2, 1.5));
        QCOMPARE(label.Glyphs_Kept(), before);
        // Partly off its device, and far into one.
        for (QPoint at : {QPoint(-40, -30), QPoint(NumberLabel::DeviceMax - 100, 2)})
            QVERIFY2(Label_Picture(label, 1, at) == Label_Picture(plain, 1, at), qPrintable(QStringLiteral("at %1,%2").arg(at.x()).arg(at.y())));
    }

    // A picture is kept for each glyph, place and colour, drawn once and
    // used again. A round of five-digit numbers in its two colours is kept
    // whole; the kept ones stay within bounds whatever comes.
    void keepsEachGlyphOnce()
    {
        NumberLabel label;
        Label_Setup(label, {"90210", Qt::red, QSize(300, 120)});
        Label_Picture(label);
        QCOMPARE(label.Glyphs_Kept(), 5);
        Label_Picture(label);
        label.setText("90211");
        Label_Picture(label);
        QCOMPARE(label.Glyphs_Kept(), 6);
        Art_SetColours(&label, Qt::blue, Qt::black);
        Label_Picture(label);
        QCOMPARE(label.Glyphs_Kept(), 11);
        // Every digit in every place of five, in both colours, twice over.
        for (int pass = 0; pass < 2; ++pass)
            for (QColor colour : {Qt::red, Qt::blue})
                for (int d = 0; d < 10; ++d) {
                    QString number;
                    for (int place = 0; place < 5; ++place)
                        number += QChar(u'0' + (d + place) % 10);
                    Art_SetColours(&label, colour, Qt::black);
                    label.setText(number);
                    Label_Picture(label);
                }
        QCOMPARE(label.Glyphs_Kept(), 100);
        for (int n = 0; n < 2000; ++n) {
            label.setText(QString::number(n * 7919 % 100000));
            Label_Picture(label);
            QVERIFY(label.Glyphs_Kept() <= NumberLabel::GlyphsMax);
        }
    }
};

KELVORA_TEST_MAIN(NumberLabelTest)
#include "test_numberlabel.moc"
