// The pictures drawn ahead: every picture a screen shows comes from the
// build, is exactly what drawing it would give, and anything else is still
// drawn; the graphical buttons' panels look as the style draws them; the
// style's deferred icons still draw; the Windows faces the layouts name are
// the installed Japanese fonts.
#include "core/button.h"
#include "core/look.h"
#include "core/picturelist.h"
#include "core/pictures.h"
#include "core/screens.h"
#include "core/stored.h"
#include "core/style.h"
#include "core/window.h"
#include "support/fixture.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionToolButton>
#include <cstring>
#include <functional>
#include <memory>

namespace {

QImage premultiplied(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestArt : public QObject {
    Q_OBJECT

private slots:
    void everyScreenShowsBakedPictures()
    {
        // Each screen loaded the way the program loads it, on top of the
        // files a first start makes, and shown: any picture it asks for
        // that the build did not draw is drawn here, and counted.
        AppFixture app;
        app.writeDefaults();
        const int before = Art_DrawnHere();
        std::vector<ArtRecipe> asked;
        Art_Record(&asked);
        for (int id = 0; id < int(ScreenId::Count); ++id) {
            QWidget* screen = Screen_Load(ScreenId(id));
            if (id != int(ScreenId::Form7))
                screen->show();
        }
        Art_AppIcon().pixmap(QSize(32, 32));
        Art_Record(nullptr);
        Forms_UnloadAll();
        Flush_Deletes();
        // The selection screen's title and buttons, the captions and buttons
        // of the playing screens, the ranking's places...
        QVERIFY(asked.size() >= 30);
        QCOMPARE(Art_DrawnHere(), before);
    }

    void bakedPicturesAreTheDrawnOnes()
    {
        AppFixture app;
        int compared = 0;
        for (const ArtRecipe& recipe : Art_RecordScreens()) {
            for (qreal ratio : {1.0, 2.0}) {
                if (!recipe.scales && ratio != 1.0)
                    continue;
                const QImage baked = Art_Baked(recipe, ratio);
                QVERIFY2(!baked.isNull(), Art_BakedKey(recipe, ratio).constData());
                const QImage drawn = Art_Draw(recipe, ratio);
                QCOMPARE(baked.size(), recipe.size * ratio);
                QCOMPARE(baked.devicePixelRatio(), ratio);
                QVERIFY2(premultiplied(baked) == premultiplied(drawn), Art_BakedKey(recipe, ratio).constData());
                ++compared;
            }
        }
        QVERIFY(compared > 0);
    }

    // A stored picture is read in place where its pixels are aligned for
    // 32-bit rows, and copied where they are not; either way it holds the
    // stored pixels.
    void storedPixelsAlignedOrNot()
    {
        const QSize size(5, 3);
        QByteArray store(size.width() * size.height() * 4 + 8, '\0');
        const uchar* base = reinterpret_cast<const uchar*>(store.constData());
        const qsizetype aligned = (4 - qsizetype(reinterpret_cast<quintptr>(base) % 4)) % 4;
        for (qsizetype skip : {aligned, aligned + 1, aligned + 2}) {
            auto* pixels = reinterpret_cast<uchar*>(store.data()) + skip;
            QImage expected(size, QImage::Format_ARGB32_Premultiplied);
            for (int i = 0; i < size.width() * size.height(); ++i) {
                const QRgb p = qRgba(10 * i, 255 - 7 * i, 3 * i, 255);
                expected.setPixel(i % size.width(), i / size.width(), p);
                std::memcpy(pixels + i * 4, &p, 4);
            }
            const QImage image = Art_StoredImage(pixels, size);
            const QByteArray name = "at offset " + QByteArray::number(skip - aligned);
            QVERIFY2(image == expected, name.constData());
            QCOMPARE(image.constBits() == pixels, skip == aligned);
        }
        QVERIFY(Art_StoredImage(nullptr, size).isNull());
        QVERIFY(Art_StoredImage(base, QSize(0, 3)).isNull());
    }

    void anotherPictureIsDrawnHere()
    {
        const int before = Art_DrawnHere();
        const QColor accent(0x12, 0x34, 0x56);
        const QImage tile = Art_Glyph(QStringLiteral("算"), QSize(37, 29), accent).toImage();
        QCOMPARE(Art_DrawnHere(), before + 1);
        QCOMPARE(tile.deviceIndependentSize(), QSizeF(37, 29));
        // The tile's own colour at its middle, white ink of the kanji somewhere.
        bool ink = false;
        for (int y = 0; y < tile.height() && !ink; ++y)
            for (int x = 0; x < tile.width() && !ink; ++x)
                ink = tile.pixelColor(x, y) == QColor(Qt::white);
        QVERIFY(ink);
    }

    // A graphical button's panel comes from the stored pictures in the
    // states a screen first shows it in, and looks exactly as the style
    // draws it in every state, stored or not.
    void buttonPanelsAsTheStyleDrawsThem_data()
    {
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("removed");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("stored");
        const int keyboard = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        QTest::newRow("as first shown") << 0 << 0 << 1.0 << true;
        QTest::newRow("as first shown, at 200%") << 0 << 0 << 2.0 << true;
        QTest::newRow("focused by the program") << int(QStyle::State_HasFocus) << 0 << 1.0 << true;
        QTest::newRow("in the active window") << int(QStyle::State_Active) << 0 << 1.0 << true;
        QTest::newRow("disabled, during a round") << 0 << int(QStyle::State_Enabled) << 1.0 << true;
        QTest::newRow("disabled, at 200%") << 0 << int(QStyle::State_Enabled) << 2.0 << true;
        QTest::newRow("under the pointer") << int(QStyle::State_MouseOver) << 0 << 1.0 << false;
        QTest::newRow("pressed") << int(QStyle::State_Sunken) << 0 << 1.0 << false;
        QTest::newRow("focused from the keyboard") << keyboard << 0 << 1.0 << false;
        QTest::newRow("at 150%") << 0 << 0 << 1.5 << false;
    }

    void buttonPanelsAsTheStyleDrawsThem()
    {
        QFETCH(int, added);
        QFETCH(int, removed);
        QFETCH(qreal, ratio);
        QFETCH(bool, stored);
        AppFixture app;
        // The selection screen's training button, on its black screen.
        struct Probe : PictureButton {
            using PictureButton::PictureButton;
            using QToolButton::initStyleOption;
        };
        QWidget screen;
        Art_DressWindow(&screen, QStringLiteral("Kelvora-選択-"), Qt::black);
        auto* button = new Probe(&screen);
        button->setText(QStringLiteral("Training Mode"));
        button->setFixedSize(140, 76);
        button->setEnabled(!(removed & QStyle::State_Enabled));
        QStyleOptionToolButton option;
        button->initStyleOption(&option);
        option.state = (option.state | QStyle::State(added)) & ~QStyle::State(removed);
        if (added & QStyle::State_Active)
            option.palette.setCurrentColorGroup(QPalette::Active);

        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const auto drawn = [&](const std::function<void(QPainter&)>& paint) {
            QImage canvas((QSizeF(button->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            canvas.setDevicePixelRatio(ratio);
            canvas.fill(Qt::black);
            QPainter p(&canvas);
            paint(p);
            return canvas;
        };
        const QImage program = drawn([&](QPainter& p) {
            QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &p, button);
        });
        const QImage style = drawn([&](QPainter& p) {
            fusion->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &p, button);
        });
        QVERIFY(program == style);
        bool fromStore = false;
        drawn([&](QPainter& p) { fromStore = Art_DrawStoredPanel(&p, option, fusion.get()); });
        QCOMPARE(fromStore, stored);
        // The whole button too, as its window paints it.
        const QImage whole = button->grab().toImage();
        button->setStyle(fusion.get());
        QVERIFY(whole == button->grab().toImage());
        button->setStyle(nullptr);
    }

    void deferredIconsStillDraw()
    {
        std::unique_ptr<QStyle> look(Look_Style());
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        for (QStyle::StandardPixmap which :
             {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QImage deferred = look->standardIcon(which).pixmap(QSize(16, 16)).toImage();
            QVERIFY(!deferred.isNull());
            QCOMPARE(deferred, fusion->standardIcon(which).pixmap(QSize(16, 16)).toImage());
        }
    }

    void windowsFacesAreTheInstalledFonts()
    {
        for (Face face : {Face::PGothic, Face::Gothic}) {
            QVERIFY2(QFontDatabase::hasFamily(Face_Family(face)), qPrintable(Face_Family(face)));
            QCOMPARE(QFontInfo(QFont(Face_Name(face))).family(), Face_Family(face));
            QCOMPARE(QFontInfo(Face_Font(face, 12)).family(), Face_Family(face));
            // An installed face has no substitute: one would make the toolkit
            // ask fontconfig for its fallback fonts the first time each
            // script is drawn, which start-up would wait for.
            QCOMPARE(QFont::substitutes(Face_Family(face)), QStringList());
        }
    }
};

KELVORA_TEST_MAIN(TestArt)
#include "test_art.moc"
