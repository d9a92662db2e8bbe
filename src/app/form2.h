#pragma once
// The mode selection screen, the first screen of the program. Its first load
// runs the one-time start-up: the settings file, the settings, the ranking.
#include "core/menu.h"
#include "core/screens.h"
#include "core/settingsscreen.h"

#include <QWidget>

class QLabel;
class PictureButton;

class Form2 : public QWidget, public SettingsScreen {
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::Form2;
    Form2();
    void Load();

    QLabel* Image1 = nullptr;
    PictureButton* Command1 = nullptr;  // Training Mode
    PictureButton* Command2 = nullptr;  // Challenge Mode
    SharedMenu Menus;

    void Command1_Click();
    void Command2_Click();

    // No number label here: only the check marks show settings.
    void Settings_ShowColours(Colour, Colour) override {}
    void Settings_ShowChecks(bool maxDisplay, bool soundOff) override { Menu_ShowChecks(Menus, maxDisplay, soundOff); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The program has just started with sound on: its sound output is got
    // ready once this screen has first painted.
    bool primeOnPaint = false;
};
