#pragma once
// Everything that waits on a person or leaves the program goes through here:
// message boxes and questions, the colour chooser, documents and links opened
// by the desktop, the sound devices, the end of the process. The
// real desktop (at the top of the program) uses Qt's dialogs; tests install a
// scripted one that answers from a queue and logs every message in order.
#include "core/module1.h"

#include <QString>
#include <memory>

class SoundDevice;

class Desktop {
public:
    enum class Buttons { OK, YesNo };
    enum class Reply { OK, Yes, No };
    // Only chooses the icon; the log of a scripted desktop ignores it.
    enum class Tone { Info, Question, Warning };

    virtual ~Desktop() = default;

    // Shows a modal message box and returns the button pressed. A Yes/No box
    // closed any other way answers No.
    virtual Reply Message(const QString& text, const QString& title, Buttons buttons, Tone tone) = 0;
    // The colour chooser, opened on `initial` with its custom colours shown;
    // the colour chosen, or `initial` when it was cancelled.
    virtual Colour Color_Choose(Colour initial) = 0;
    // Opens a document (relative to `directory`) or a link with the desktop's
    // default handler, without waiting; the outcome is not examined.
    virtual void Shell_Open(const QString& target, const QString& directory) = 0;
    // A new sound device for a playing screen (its owner's name, for logs).
    virtual std::unique_ptr<SoundDevice> Sound_Create(const QString& owner) = 0;
    // Sound is on: the program's sound output is got ready in the
    // background, so that it plays in real time by the time a round starts.
    // Returns at once.
    virtual void Sound_Prime() {}
    // Asked once every screen is unloaded: end the process.
    virtual void Quit() = 0;
};

// The desktop in use; main() installs the real one, tests a scripted one.
Desktop& Desktop_Current();
void Desktop_Install(Desktop* desktop);

// A report with an OK button.
void Msg_Show(const QString& text, const QString& title);
// A report of something that went wrong (OK button, warning icon).
void Msg_Fail(const QString& text, const QString& title);
// A Yes/No question; true only on Yes.
bool Msg_Ask(const QString& text, const QString& title);
