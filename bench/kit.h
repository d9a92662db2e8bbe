#pragma once
// What the benchmarks that drive the program share: their set-up, and a
// desktop that shows nothing.
#include "app/program.h"
#include "core/desktop.h"
#include "core/module1.h"
#include "display/sound.h"

#include <QApplication>
#include <QTemporaryDir>

// After the QApplication is made: the program's own set-up, the sound
// library of this build, and `folder` as the program's folder. The
// benchmark ends the program itself.
inline void Bench_Prepare(const QTemporaryDir& folder)
{
    App_Setup();
    Sound_UseLibrary(QStringLiteral(KELVORA_APP_DIR "/kelvora-audio"));
    QApplication::setQuitOnLastWindowClosed(false);
    Module1::AppDir_Set(folder.path());
}

// Nothing is shown, every question gets the same answer, the colour chooser
// keeps the colour, and the sound device is the real one.
class QuietDesktop : public Desktop {
public:
    explicit QuietDesktop(Reply reply)
        : answer(reply)
    {
    }
    Reply Message(const QString&, const QString&, Buttons, Tone) override { return answer; }
    Colour Color_Choose(Colour initial) override { return initial; }
    void Shell_Open(const QString&, const QString&) override {}
    std::unique_ptr<SoundDevice> Sound_Create(const QString& owner) override { return Sound_CreateReal(owner); }
    void Quit() override {}

private:
    Reply answer;
};
