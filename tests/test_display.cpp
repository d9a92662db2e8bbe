// The full-screen number display: the calibration's search, what catch_
// draws (and keeps while covered), what a number's hand-over sends to the
// window system, and a training round flashed on it. The
// test runs on two screens side by side, so that the display can be seen to
// cover the screen the playing screen is on.
#include "core/clock.h"
#include "core/module1.h"
#include "core/random.h"
#include "display/calibrate.h"
#include "display/flashtimer.h"
#include "display/handover.h"
#include "display/form7.h"
#include "display/presenter.h"
#include "game/form1.h"
#include "game/form5.h"
#include "support/fixture.h"
#include "support/pictures.h"

#include <QComboBox>
#include <QExposeEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

constexpr Colour Blue = 16711680, Red = 255, Grey = 8421504;

Ink inkOf(const QImage& image, Colour background)
{
    return Image_Ink(image, Colour_ToQColor(background).rgb());
}

bool hasColour(const Ink& ink, Colour c)
{
    return ink.colours.contains(Colour_ToQColor(c).rgb() | 0xFF000000);
}

// Draws MaxText on a fresh display as a round does: clear, show, catch.
Form7* drawn(const QString& maxText)
{
    Form7* display = Screen_Get<Form7>();
    Module1::MaxText = maxText;
    display->Display_Clear();
    display->Display_Show();
    display->catch_();
    return display;
}

// What the window holds, as the window system has been handed it.
QImage windowBuffer(Form7* display)
{
    return Window_Picture(display);
}

// What a screen shows of a window: only what the window has handed over.
struct ScreenModel {
    QImage shown;
    void take(const QImage& buffer, const QRect& part)
    {
        QPainter p(&shown);
        p.setClipRect(part);
        p.drawImage(0, 0, buffer);
    }
};

} // namespace

class DisplayTest : public QObject {
    Q_OBJECT
private slots:
    // The search against a measure the test controls: where it ends and how
    // many sizes it measured on the way, one each.
    void searchEnds_data()
    {
        QTest::addColumn<double>("perPoint");   // width of "55555" per point
        QTest::addColumn<int>("saneUpTo");      // metrics go wrong beyond this
        QTest::addColumn<double>("screenWidth");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("probes");
        QTest::newRow("wide enough at 10") << 200.0 << 32767 << 1920.0 << 10 << 1;
        QTest::newRow("exactly as wide ends it") << 10.0 << 32767 << 4600.0 << 460 << 46;
        QTest::newRow("just short goes one more") << 10.0 << 32767 << 4600.5 << 470 << 47;
        QTest::newRow("metrics go wrong first") << 0.001 << 13960 << 1920.0 << 13960 << 1397;
        QTest::newRow("never wide enough") << 0.001 << 40000 << 1.0e9 << 32760 << 3276;
    }
    void searchEnds()
    {
        QFETCH(double, perPoint);
        QFETCH(int, saneUpTo);
        QFETCH(double, screenWidth);
        QFETCH(int, size);
        QFETCH(int, probes);
        QList<int> asked;
        const qint16 found = Font_Search(
            [&](int points) {
                asked << points;
                return FontProbe{points * perPoint, points <= saneUpTo};
            },
            screenWidth);
        QCOMPARE(int(found), size);
        QCOMPARE(asked.size(), probes);
        for (int i = 0; i < asked.size(); ++i)
            QCOMPARE(asked[i], 10 * (i + 1));
    }

    // The real font on the second screen (1280 wide, in its device-independent
    // pixels at 100%): the smallest multiple of 10 that reaches its width,
    // whatever the primary screen is.
    void calibrateMeasuresTheActiveScreen()
    {
        AppFixture app;
        Form1* f = Open_Training(app);
        const QList<QScreen*> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        QScreen* second = screens[1];
        const int wide = second->geometry().width();
        f->move(second->geometry().topLeft() + QPoint(50, 50));
        QTRY_COMPARE(f->screen(), second);
        Module1::Settings.MaxDisplay = FlagTrue;
        Font_Calibrate();
        QCOMPARE(app.desktop.log, QStringList({Ok("計算中", "計算中です。"), Ok("終了報告", "計算終了です。")}));
        const int size = Module1::Settings.MaxFontSize;
        const QImage device = Display_Device(second);
        auto width = [&](int points) { return QFontMetricsF(Display_Font(points), &device).horizontalAdvance("55555"); };
        QVERIFY2(width(size) >= wide && width(size - 10) < wide, qPrintable(QString::number(size)));

        // The display then covers that screen, and five digits fill its width.
        Rnd_Feed({0.55555, 0.1});
        f->Combo1->setCurrentText("5");
        f->Command1->click();
        f->Timer1->Tick_Now();
        Form7* display = Screen_Find<Form7>();
        QVERIFY(display && display->isVisible());
        QCOMPARE(display->CoveredScreen(), second);
        QCOMPARE(display->geometry(), second->geometry());
        // A window manager that places windows itself still puts it there.
        QVERIFY(display->isFullScreen());
        const Ink ink = inkOf(display->Canvas(), 0);
        QVERIFY2(ink.box.width() > wide * 0.85, qPrintable(QString::number(ink.box.width())));
        Screen_Unload<Form7>();
        f->Timer1->stop();
    }

    // What a drawing shows: the digits without sign, centred, in the plus
    // colour only when the value is positive; the blank shows only ground.
    void catchDraws_data()
    {
        QTest::addColumn<QString>("maxText");
        QTest::addColumn<Colour>("colour");
        QTest::addColumn<QString>("same");  // a text drawn exactly alike
        QTest::newRow("negative, sign dropped") << "-42" << Red << "42";
        QTest::newRow("positive") << "42" << Blue << "42";
        QTest::newRow("zero takes the minus colour") << "0" << Red << "-0";
        QTest::newRow("five digits") << "-55555" << Red << "55555";
    }
    void catchDraws()
    {
        QFETCH(QString, maxText);
        QFETCH(Colour, colour);
        QFETCH(QString, same);
        AppFixture app;
        Module1::Settings = SettingsRecord{Blue, Red, Grey, FlagTrue, FlagFalse, 200};
        Form7* display = drawn(maxText);
        const Ink ink = inkOf(display->Canvas(), Grey);
        QVERIFY(!ink.box.isEmpty());
        QVERIFY(hasColour(ink, colour));
        QVERIFY(!hasColour(ink, colour == Red ? Blue : Red));
        // Centred by the text's advance, so the glyphs' side bearings may
        // shift the ink by a few pixels.
        const QRect screen = display->CoveredScreen()->geometry();
        const int slack = std::max(3, ink.box.width() / 25);
        QVERIFY2(std::abs(ink.box.center().x() - screen.width() / 2) <= slack
                     && std::abs(ink.box.center().y() - screen.height() / 2) <= ink.box.height() / 4,
                 qPrintable(QStringLiteral("%1,%2 on %3x%4").arg(ink.box.center().x()).arg(ink.box.center().y())
                                .arg(screen.width()).arg(screen.height())));
        QCOMPARE(display->DrawnPoints(), 200);

        // The same digits, however the sign was written.
        Screen_Unload<Form7>();
        Flush_Deletes();
        const Ink other = inkOf(drawn(same)->Canvas(), Grey);
        QCOMPARE(other.box, ink.box);

        // A blank after it leaves only the background.
        Module1::MaxText.clear();
        Form7* again = Screen_Find<Form7>();
        again->Display_Clear();
        again->catch_();
        QVERIFY(inkOf(again->Canvas(), Grey).box.isEmpty());
    }

    // Covered and uncovered, the window paints what was drawn.
    void drawingSurvivesARepaint()
    {
        AppFixture app;
        Module1::Settings = SettingsRecord{Blue, Red, 0, FlagTrue, FlagFalse, 120};
        Form7* display = drawn("-7");
        const QImage painted = display->grab().toImage();
        QVERIFY(hasColour(inkOf(painted, 0), Red));
        QCOMPARE(inkOf(painted, 0).box, inkOf(display->Canvas(), 0).box);
    }

    // A size from a hand-edited file that cannot be drawn: the layout's 72
    // points are drawn instead, and nothing hangs or crashes.
    void undrawableSizes_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("points");
        QTest::newRow("never calibrated") << 0 << 72;
        QTest::newRow("calibrated") << 460 << 460;
        QTest::newRow("beyond what metrics hold") << 32767 << 72;
    }
    void undrawableSizes()
    {
        QFETCH(int, stored);
        QFETCH(int, points);
        AppFixture app;
        Module1::Settings = SettingsRecord{Blue, Red, 0, FlagTrue, FlagFalse, qint16(stored)};
        Form7* display = drawn("12345");
        QCOMPARE(display->DrawnPoints(), points);
        QVERIFY(!inkOf(display->Canvas(), 0).box.isEmpty());
    }

    // A training round with the display on: each number on the display in
    // its sign's colour while the label keeps no caption, the blank, the
    // display gone before the answer entry opens, and a new one next round.
    void roundOnTheFullScreen()
    {
        AppFixture app;
        Form1* f = Open_Training(app);
        Module1::Settings = SettingsRecord{Blue, Red, Grey, FlagTrue, FlagFalse, 100};
        f->Combo2->setCurrentText("2");
        f->Command1->click();
        // Made when the round starts, but shown only by its first tick.
        QVERIFY(Screen_Find<Form7>() && !Screen_Find<Form7>()->isVisible());
        Rnd_Feed({0.35, 0.2, 0.75, 0.9, 0.55, 0.1, 0.1, 0.6});

        f->Timer1->Tick_Now();
        QPointer<Form7> display = Screen_Find<Form7>();
        QVERIFY(display && display->isVisible());
        QCOMPARE(Module1::MaxText, QStringLiteral("3"));
        QVERIFY(hasColour(inkOf(display->Canvas(), Grey), Blue));
        QCOMPARE(f->Label1->text(), QString());
        QCOMPARE(display->BackColor(), Grey);

        f->Timer1->Tick_Now();
        QCOMPARE(Module1::MaxText, QStringLiteral("-7"));
        const Ink seven = inkOf(display->Canvas(), Grey);
        QVERIFY(hasColour(seven, Red) && !hasColour(seven, Blue));
        QCOMPARE(f->Label1->text(), QString());
        QCOMPARE(f->Label1->palette().color(QPalette::WindowText), Colour_ToQColor(Red));

        f->Timer1->Tick_Now();
        QVERIFY(display->isVisible());
        QVERIFY(inkOf(display->Canvas(), Grey).box.isEmpty());

        bool displayGone = false;
        app.modal.Expect<Form5>([&](Form5* d) {
            displayGone = !Screen_IsLoaded(ScreenId::Form7);
            QTest::keyClicks(d->Text1, "-4");
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        f->Timer1->Tick_Now();
        QVERIFY(displayGone);
        QCOMPARE(app.desktop.log, QStringList({Ok("Kelvora", "正解!!")}));
        Flush_Deletes();
        QVERIFY(display.isNull());

        // The next round creates it anew, with the background of then.
        Module1::Settings.BackgroundColor = 0;
        f->Command1->click();
        f->Timer1->Tick_Now();
        QVERIFY(Screen_Find<Form7>() && Screen_Find<Form7>()->BackColor() == 0);
        f->Timer1->stop();
    }

    // The box a hand-over sends: the smallest one that holds every
    // differing pixel, none where the pictures agree.
    void changedBox_data()
    {
        QTest::addColumn<QList<QPoint>>("flipped");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QRect>("box");
        const auto none = QList<QPoint>{};
        const auto rgb = QImage::Format_RGB32;
        QTest::newRow("alike") << none << rgb << QRect();
        QTest::newRow("opaque, premultiplied") << none << QImage::Format_ARGB32_Premultiplied << QRect();
        QTest::newRow("one pixel") << QList<QPoint>{{33, 5}} << rgb << QRect(33, 5, 1, 1);
        QTest::newRow("corners") << QList<QPoint>{{0, 0}, {99, 69}} << rgb << QRect(0, 0, 100, 70);
        // Each row's ends widen the box, whichever row comes first.
        QTest::newRow("rows apart") << QList<QPoint>{{40, 3}, {41, 3}, {12, 30}, {90, 50}, {50, 60}}
                                    << rgb << QRect(QPoint(12, 3), QPoint(90, 60));
        QTest::newRow("right end first") << QList<QPoint>{{80, 10}, {20, 11}} << rgb << QRect(QPoint(20, 10), QPoint(80, 11));
        QTest::newRow("not comparable") << none << QImage::Format_RGB16 << QRect(0, 0, 100, 70);
    }
    void changedBox()
    {
        QFETCH(QList<QPoint>, flipped);
        QFETCH(QImage::Format, format);
        QFETCH(QRect, box);
        QImage before(100, 70, QImage::Format_RGB32);
        before.fill(QColor(10, 20, 30));
        QImage after = before.convertToFormat(format);
        for (const QPoint& at : flipped)
            after.setPixelColor(at, QColor(10, 20, 31));
        QCOMPARE(Pixels_ChangedBox(before, after), box);
    }

    // Only the box of the pixels that changed is handed over, and after every
    // number what has been handed over is exactly what was drawn. Also when
    // the window was uncovered, in part or whole, between making the number
    // ready and its deadline, whether the toolkit repainted that part or
    // handed its buffer over as it was, and whether the number was made
    // ready again or not: until the deadline the screen goes on showing the
    // number before.
    void handedOverBoxKeepsTheScreenRight()
    {
        AppFixture app;
        Module1::Settings = SettingsRecord{Blue, Red, 0, FlagTrue, FlagFalse, 300};
        Form7* display = drawn("");
        QVERIFY(QTest::qWaitForWindowExposed(display));
        ScreenModel screen{windowBuffer(display)};
        QCOMPARE(screen.shown, display->Canvas());
        const QRect all = display->rect();
        const QRect leftHalf(0, 0, all.width() / 2, all.height());
        // Odd edges across the number: at a ratio that is not whole, they
        // fall inside device pixels.
        const QRect odd(all.width() / 3 + 1, all.height() / 3 + 1, all.width() / 5 + 1, all.height() / 4 + 1);
        enum Uncover { None, Repaint, Expose };
        struct Step {
            QString text;
            Uncover how;
            QRect exposed;
            bool readyAgain;
        };
        const QList<Step> steps = {
            {"12345", None, {}, false},
            {"12345", None, {}, false},
            {"12395", None, {}, false},
            {"-12395", None, {}, false},
            {"8", Repaint, leftHalf, true},
            {"-47", Repaint, leftHalf, false},
            {"90210", Repaint, all, true},
            {"-3", Repaint, all, false},
            {"", None, {}, false},
            {"77777", Repaint, leftHalf, true},
            {"71717", None, {}, false},
            {"4321", Expose, leftHalf, true},
            {"-4321", Expose, all, false},
            {"56", Expose, all, true},
            {"", Expose, leftHalf, false},
            {"-99999", None, {}, false},
            {"6174", Repaint, odd, true},
            {"-6174", Expose, odd, false},
            {"61740", Repaint, odd, false},
        };
        // A timed tick's drawing, made ready ahead of its deadline.
        const auto ready = [display](const QString& text) {
            display->Display_Hold(true);
            Module1::MaxText = text;
            display->Display_Clear();
            display->catch_();
            display->Display_Ready();
        };
        for (const Step& step : steps) {
            const QString name = QStringLiteral("\"%1\" after \"%2\"").arg(step.text, Module1::MaxText);
            const QImage before = display->Canvas().copy();
            ready(step.text);
            if (step.how == Repaint) {
                display->repaint(step.exposed);
            } else if (step.how == Expose) {
                QExposeEvent exposure{QRegion(step.exposed)};
                QCoreApplication::sendEvent(display->windowHandle(), &exposure);
            }
            if (step.how != None) {
                screen.take(windowBuffer(display), step.exposed);
                QVERIFY2(screen.shown == before, qPrintable(name + " reached the screen before its deadline"));
                if (step.readyAgain)
                    QCoreApplication::processEvents();
            }
            display->Display_Present();
            const QRect handed = display->HandedOver();
            screen.take(windowBuffer(display), handed);
            QVERIFY2(screen.shown == display->Canvas(), qPrintable(name + " left other pixels on the screen"));
            if (step.how != None)
                continue;
            // Without an uncovering in between, exactly the changed pixels'
            // box, in the window's pixels on a scaled screen.
            const QRect changed = Pixels_ChangedBox(before, display->Canvas());
            const qreal dpr = display->Canvas().devicePixelRatio();
            QCOMPARE(handed, QRectF(QPointF(changed.topLeft()) / dpr, QSizeF(changed.size()) / dpr).toAlignedRect() & display->rect());
        }
        // The same number again changes nothing; one digit of five changes
        // little of the number's box.
        ready("90210");
        display->Display_Present();
        const QRect box = inkOf(display->Canvas(), 0).box;
        ready("90219");
        display->Display_Present();
        const QRect handed = display->HandedOver();
        QVERIFY(!handed.isEmpty());
        QVERIFY2(qint64(handed.width()) * handed.height() * 3 < qint64(box.width()) * box.height(),
                 qPrintable(QStringLiteral("%1 of %2 pixels").arg(handed.width() * handed.height()).arg(box.width() * box.height())));
        ready("90219");
        display->Display_Present();
        QVERIFY(display->HandedOver().isEmpty());
        display->Display_Hold(false);
    }

    // A real round on the precise timer: each number is held back from the
    // screen from its drawing to its deadline, and put into the window's
    // buffer ahead of the deadline, so that handing it over paints nothing,
    // the first number included (the window's first paint comes between
    // that tick and its deadline); and what the window holds at each
    // deadline is the number as drawn.
    void numbersAreReadyBeforeTheirDeadlines()
    {
        AppFixture app;
        Form1* f = Open_Training(app);
        Module1::Settings = SettingsRecord{Blue, Red, Grey, FlagTrue, FlagFalse, 100};
        f->Combo1->setCurrentText("3");
        f->Combo2->setCurrentText("3");
        f->Combo3->setCurrentText("0.1");
        // Counts the display's paints inside a deadline's hand-over, and
        // those between a tick's drawing and its deadline that are not held
        // back (which would show the number early).
        struct Spy : QObject {
            Form1* f = nullptr;
            bool inLead = false;
            int paintedAtDeadline = 0;
            int paintedEarly = 0;
            bool eventFilter(QObject* watched, QEvent* e) override
            {
                const qint64 deadline = f->Timer1->TickDeadline();
                if (e->type() == QEvent::Paint && deadline >= 0 && Clock_Now() >= deadline)
                    ++paintedAtDeadline;
                if (e->type() == QEvent::Paint && inLead && !static_cast<Form7*>(watched)->Display_Holding())
                    ++paintedEarly;
                return false;
            }
        } spy;
        spy.f = f;
        // Connected after the presenter's own steps: from the end of each
        // tick's drawing to its last stretch, the event loop runs.
        int leads = 0, held = 0;
        connect(f->Timer1, &FlashTimer::timeout, f, [&] {
            spy.inLead = true;
            ++leads;
            if (Form7* display = Screen_Find<Form7>())
                held += display->Display_Holding();
        });
        connect(f->Timer1, &FlashTimer::imminent, f, [&] { spy.inLead = false; });
        QStringList shown;
        QList<QImage> handed, drawn;
        connect(f->Numbers, &Presenter::Presented, f, [&] {
            Form7* display = Screen_Find<Form7>();
            if (!display || f->Round.Tick > f->Round.Count)
                return;
            shown << Module1::MaxText;
            handed << windowBuffer(display);
            drawn << display->Canvas().convertToFormat(QImage::Format_RGB32);
            if (shown.size() == 3)
                f->Timer1->stop();
        });
        f->Command1->click();
        QVERIFY(Screen_Find<Form7>());
        Screen_Find<Form7>()->installEventFilter(&spy);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 3, 3000);
        QCOMPARE(spy.paintedAtDeadline, 0);
        QCOMPARE(spy.paintedEarly, 0);
        QCOMPARE(held, leads);
        for (int k = 0; k < 3; ++k) {
            QVERIFY2(handed[k] == drawn[k], qPrintable(QStringLiteral("number %1 (%2) differs in the window").arg(k + 1).arg(shown[k])));
            QVERIFY(!inkOf(handed[k], Grey).box.isEmpty());
        }
    }
};

KELVORA_TEST_MAIN(DisplayTest)
#include "test_display.moc"
