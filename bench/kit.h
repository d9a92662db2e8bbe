#pragma once
// What the benchmarks that drive the program share: their set-up, the
// training screen opened as a player opens it, and a desktop that shows
// nothing.
#include "app/program.h"
#include "core/desktop.h"
#include "core/module1.h"
#include "core/sound.h"

#include <QApplication>
#include <QTemporaryDir>

class Form1;
class QScreen;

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
    void Sound_Prime() override { ::Sound_Prime(); }
    void Quit() override {}

private:
    Reply answer;
};

// The files start-up would create, in the program's folder `path`, so that
// it asks nothing, and the sound cues of this build beside them.
void Bench_Folder(const QString& path);

// Opens the training screen from the selection screen, as a player does,
// and lets it settle.
Form1* Bench_OpenTraining();

// After a round the benchmark has stopped: the full-screen display closed
// and the training screen set back for the next round, as the end of a
// round leaves them.
void Bench_EndRound(Form1* f);

// The full-screen display's size, calibrated as switching it on does, on
// the screen it covers (returned).
const QScreen* Bench_CalibrateDisplay();
