#pragma once
// The full-screen number display: a borderless window over the whole screen
// that draws one number at a time, centred, coloured by its sign. What is
// drawn stays on the window until it is cleared.
#include "core/look.h"
#include "core/module1.h"
#include "core/screens.h"
#include "core/settingsscreen.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

class Form7 : public QWidget, public SettingsScreen {
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::Form7;
    Form7();
    void Load();

    // Set by the settings: the text colour (the plus colour until a number
    // says otherwise) and the background the window is cleared to.
    void SetForeColor(Colour colour);
    void SetBackColor(Colour colour);
    Colour ForeColor() const { return fore; }
    // The settings show as the text colour and the ground; there is no menu.
    void Settings_ShowColours(Colour foreColour, Colour backColour) override
    {
        SetForeColor(foreColour);
        SetBackColor(backColour);
    }
    void Settings_ShowChecks(bool, bool) override {}
    Colour BackColor() const { return back; }

    // Erases the drawing to the background colour.
    void Cls();
    // Shows the window over the whole screen without taking the focus.
    void ShowFull();
    // Draws MaxText: its absolute value, centred, in the plus colour when the
    // value is positive and the minus colour otherwise; nothing when empty.
    // (The name is a keyword in C++, hence the underscore.)
    void catch_();

    const QPixmap& Canvas() const { return canvas; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap canvas;
    Colour fore = Layout_Green;  // until the settings are applied
    Colour back = Layout_Black;
};
