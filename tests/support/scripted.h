#pragma once
// The test desktop: answers questions from a queue, logs every message as
// "title | text | buttons" in order, logs every command sent to a sound
// device, and counts the requests to end the program. A question that no
// test scripted is answered No and recorded as unexpected.
#include "core/desktop.h"
#include "core/sounddevice.h"

#include <QQueue>
#include <QStringList>

class ScriptedDesktop : public Desktop {
public:
    QStringList log;         // "title | text | OK" or "... | YesNo"
    QStringList sound;       // "Form1 Close", "Form1 Open .../SE/clock.wav", ...
    QStringList unexpected;  // questions nobody scripted
    QQueue<Reply> answers;
    int quits = 0;

    // Queues the replies to the next questions, in order.
    void Answer(std::initializer_list<bool> yes);

    Reply Message(const QString& text, const QString& title, Buttons buttons, Tone tone) override;
    std::unique_ptr<SoundDevice> Sound_Create(const QString& owner) override;
    void Quit() override { ++quits; }
};

// One log line as the scripted desktop writes it.
QString Ok(const QString& title, const QString& text);
QString YesNo(const QString& title, const QString& text);
