#pragma once
// The test desktop: answers questions and the colour chooser from queues,
// logs every message as "title | text | buttons", every chooser as
// "colour chooser | <colour it opened on>" and every document or link opened
// as "shell | <target> | <folder>" in order, logs every command sent
// to a sound device, and counts the requests to end the program. A question
// or a chooser that no test scripted is answered No or cancelled, and
// recorded as unexpected.
#include "core/desktop.h"
#include "core/sounddevice.h"

#include <QQueue>
#include <QStringList>
#include <functional>
#include <optional>

class ScriptedDesktop : public Desktop {
public:
    QStringList log;         // "title | text | OK" or "... | YesNo"
    QStringList sound;       // "Form1 Close", "Form1 Open .../SE/clock.wav", ...
    QStringList unexpected;  // questions nobody scripted
    QQueue<Reply> answers;
    QQueue<std::optional<Colour>> colours;  // nullopt: the chooser is cancelled
    // Runs as each message or question is shown, before it is answered: what
    // the player sees behind it.
    std::function<void(const QString& text)> whileShown;
    int quits = 0;
    // Hands out the program's real sound devices instead of logged ones.
    bool realSound = false;
    // Shows each message, question and chooser as a real modal window for as
    // long as whileShown runs in it, so that the screens behind are blocked
    // as the player finds them; it then closes with the scripted answer.
    bool modal = false;

    // Queues the replies to the next questions, in order.
    void Answer(std::initializer_list<bool> yes);
    // Queues what the next colour chooser returns (nullopt: cancelled).
    void Choose(std::optional<Colour> colour) { colours.enqueue(colour); }

    Reply Message(const QString& text, const QString& title, Buttons buttons, Tone tone) override;
    // The modal window of `modal`, titled like the box it stands for.
    void ShowModal(const QString& title, const QString& text);
    Colour Color_Choose(Colour initial) override;
    // Logs "shell | <target> | <directory>".
    void Shell_Open(const QString& target, const QString& directory) override;
    std::unique_ptr<SoundDevice> Sound_Create(const QString& owner) override;
    // Counts the requests to get the sound output ready (and, with
    // realSound, gets the real one ready).
    void Sound_Prime() override;
    int primes = 0;
    void Quit() override { ++quits; }
};

// One log line as the scripted desktop writes it.
QString Ok(const QString& title, const QString& text);
QString YesNo(const QString& title, const QString& text);
QString Chooser(Colour initial);
QString Shell(const QString& target, const QString& directory);
