#pragma once
// The real desktop: Qt's message boxes with Japanese button texts, Qt's
// colour dialog, the desktop's default handlers, the wave device, and the
// end of the event loop.
#include "core/desktop.h"

class QtDesktop : public Desktop {
public:
    Reply Message(const QString& text, const QString& title, Buttons buttons, Tone tone) override;
    Colour Color_Choose(Colour initial) override;
    void Shell_Open(const QString& target, const QString& directory) override;
    std::unique_ptr<SoundDevice> Sound_Create(const QString& owner) override;
    void Sound_Prime() override;
    void Quit() override;
};
