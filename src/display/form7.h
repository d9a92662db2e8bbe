#pragma once
// The full-screen number display: a borderless window over the whole screen
// that draws one number at a time, centred, coloured by its sign. What is
// drawn stays on the window until it is cleared, also while the window is
// covered.
#include "core/look.h"
#include "core/module1.h"
#include "core/screens.h"
#include "core/settingsscreen.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <QScreen>

class QPainter;

class Form7 : public QWidget, public SettingsScreen {
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::Form7;
    Form7();
    ~Form7() override;
    void Load();

    // Set by the settings: the text colour (the plus colour until a number
    // says otherwise) and the background the window is cleared to.
    void SetForeColor(Colour colour);
    void SetBackColor(Colour colour);
    Colour ForeColor() const { return fore; }
    Colour BackColor() const { return back; }
    void Settings_ShowColours(Colour foreColour, Colour backColour) override
    {
        SetForeColor(foreColour);
        SetBackColor(backColour);
    }
    void Settings_ShowChecks(bool, bool) override {}

    // What the round does with the window (the full-screen display's
    // operations of display/fulldisplay.h, under the same names).
    // Erases the drawing to the background colour.
    void Display_Clear();
    // Shows the window over its screen without taking the focus.
    void Display_Show();
    // Draws MaxText: its absolute value, centred on the screen, in the plus
    // colour when the value is positive and the minus colour otherwise;
    // nothing when it is empty. ("catch" is a keyword in C++.)
    void catch_();

    // How a tick's drawing reaches the screen on its deadline. While held
    // (from the tick's lead to its deadline), what is drawn stays off the
    // screen until Display_Present; otherwise it shows at once.
    void Display_Hold(bool hold);
    bool Display_Holding() const { return handOver.holding; }
    // Makes the hand-over of what was drawn ready, ahead of the deadline, so
    // that Display_Present has only to hand it to the window system.
    void Display_Ready();
    // Hands what was drawn since the last time to the window system now.
    void Display_Present();

    // What the window shows, in the covered screen's pixels.
    const QImage& Canvas() const { return canvas; }
    // The screen the window covers: the one the active screen was on when
    // the round created it.
    QScreen* CoveredScreen() const { return covered; }
    // The point size of the last drawing.
    int DrawnPoints() const { return drawnPoints; }
    // What the last Display_Present handed to the window system: the box
    // of the pixels that changed, or all it had drawn when it had to repaint.
    QRect HandedOver() const { return handOver.handedOver; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One number as catch_ drew it.
    struct Lettering {
        QString text;
        QFont font;
        QColor colour;
        QPointF baseline;
    };
    // What a canvas holds: its ground and what was drawn on it since.
    struct Scene {
        Colour ground = -1;
        QList<Lettering> letters;
    };

    // Where and how large the covered screen is, in its own pixels.
    QRect screenRect() const;
    // Has `paint` draw on the device pixels that part covers on the canvas,
    // with `p` laying them one to one; nothing when it covers none.
    void paintPixels(QPainter& p, const QRect& part, const std::function<void(QPainter&, const QRect&)>& paint) const;
    // Copies that part of the canvas into what `p` paints on.
    void drawCanvas(QPainter& p, const QRect& part) const;
    // Paints that part as the screen shows it while a drawing is held.
    void drawShown(QPainter& p, const QRect& part) const;
    // Called before the canvas changes: the first change of a hold keeps
    // what the screen goes on showing until Display_Present.
    void Shown_Keep();
    // Makes the held drawing ready again once the event loop gets to it,
    // after a paint or an exposure took back what was made ready.
    void Prepare_Again();

    QPointer<QScreen> covered;
    QImage canvas;
    QRect inked;                 // the part of the canvas the last drawing touched
    Scene drawn;                 // what the canvas holds
    // How the canvas reaches the screen: all of the hand-over's state.
    struct HandOver {
        bool holding = false;
        QRect unshown;           // drawn or erased, not yet handed to the window system
        QRect prepared;          // the part of unshown already in the window's buffer
        QRect toFlush;           // where that buffer differs from what the screen shows
        bool prepareQueued = false;
        Scene shown;             // what the screen shows where unshown, during a hold
        QRect handedOver;        // what the last hand-over gave the window system
    } handOver;
    Colour fore = Layout_Green;  // until the settings are applied
    Colour back = Layout_Black;
    int drawnPoints = 0;
};
