#pragma once
// What a screen that shows settings lets Config_Apply set, without the
// settings store knowing any widget: the colours of its number display and
// the check marks of its menu. A screen without one of them ignores it.
#include "core/module1.h"

class SettingsScreen {
public:
    virtual ~SettingsScreen() = default;
    // Text colour and ground of the number display.
    virtual void Settings_ShowColours(Colour fore, Colour back) = 0;
    // The check marks of IDMMax and IDMSound.
    virtual void Settings_ShowChecks(bool maxDisplay, bool soundOff) = 0;
};
