/*
 * Stands in for the desktop by answering from queues and recording what was asked. Message and
 * Color_Choose log the request and settle the reply first, then run whileShown, inside a real
 * modal box if modal is set. Sound devices write into the shared sound list unless realSound is
 * on. The free functions at the end build the log lines, so tests can compare against the same
 * text.
 */
#include "support/scripted.h"

#include "core/sound.h"

#include <QDialog>
#include <QTimer>

namespace {

// Writes through a pointer to the desktop's list, so the desktop must outlive each device it hands
// out.
class LoggedDevice : public SoundDevice {
public:
    LoggedDevice(QStringList* into, QString name) : log(into), owner(std::move(name)) {}
    void Prepare() override { *log << owner + QStringLiteral(" Prepare"); }
    // Logs nothing itself; the path appears in the line of a later Open command.
    void SetFileName(const QString& path) override { file = path; }
    void Command(const QString& command) override
    {
        *log << owner + u' ' + command + (command == QLatin1String("Open") ? u' ' + file : QString());
    }

private:
    QStringList* log;
    QString owner;
    QString file;
};

} // namespace

void ScriptedDesktop::Answer(std::initializer_list<bool> yes)
{
    for (bool y : yes)
        answers.enqueue(y ? Reply::Yes : Reply::No);
}

void ScriptedDesktop::ShowModal(const QString& title, const QString& text)
{
    QDialog box;
    box.setObjectName(QStringLiteral("scripted box"));
    box.setWindowTitle(title);
    box.setAccessibleDescription(text);
    // The zero timer fires only once exec runs its loop, so whileShown sees the box open. The
    // captured references stay valid because exec does not return before done ends it.
    QTimer::singleShot(0, &box, [this, &box, text] {
        if (whileShown)
            whileShown(text);
        box.done(0);
    });
    box.exec();
}

Desktop::Reply ScriptedDesktop::Message(const QString& text, const QString& title, Buttons buttons, Tone)
{
    // Logged and answered in the order asked, also when a question comes
    // while another is shown.
    Reply reply = Reply::OK;
    // A plain message takes nothing from the answers queue.
    if (buttons == Buttons::OK) {
        log << Ok(title, text);
    } else {
        log << YesNo(title, text);
        if (answers.isEmpty()) {
            unexpected << text;
            reply = Reply::No;
        } else {
            // Taken before whileShown runs, so a nested question gets the next reply: after
            // Answer({true, false}) the outer one gets Yes and the inner one No.
            reply = answers.dequeue();
        }
    }
    if (modal)
        ShowModal(title, text);
    else if (whileShown)
        whileShown(text);
    return reply;
}

Colour ScriptedDesktop::Color_Choose(Colour initial)
{
    log << Chooser(initial);
    // A scripted cancel and an empty queue both return the initial colour, but only the empty
    // queue is recorded as unexpected.
    Colour chosen = initial;
    if (colours.isEmpty())
        unexpected << Chooser(initial);
    else
        chosen = colours.dequeue().value_or(initial);
    if (modal)
        ShowModal(QStringLiteral("色の設定"), Chooser(initial));
    else if (whileShown)
        whileShown(Chooser(initial));
    return chosen;
}

void ScriptedDesktop::Shell_Open(const QString& target, const QString& directory)
{
    log << Shell(target, directory);
}

std::unique_ptr<SoundDevice> ScriptedDesktop::Sound_Create(const QString& owner)
{
    if (realSound)
        return Sound_CreateReal(owner);
    return std::make_unique<LoggedDevice>(&sound, owner);
}

void ScriptedDesktop::Sound_Prime()
{
    ++primes;
    // The leading colons pick the global function; without them the method would call itself.
    if (realSound)
        ::Sound_Prime();
}

QString Ok(const QString& title, const QString& text)
{
    return title + QStringLiteral(" | ") + text + QStringLiteral(" | OK");
}

QString YesNo(const QString& title, const QString& text)
{
    return title + QStringLiteral(" | ") + text + QStringLiteral(" | YesNo");
}

QString Chooser(Colour initial)
{
    return QStringLiteral("colour chooser | %1").arg(initial);
}

QString Shell(const QString& target, const QString& directory)
{
    return QStringLiteral("shell | ") + target + QStringLiteral(" | ") + directory;
}
