// The sound devices, in a library of their own that the program loads, in
// the background, once it knows that sound is on (or when it is switched
// on): until then neither Qt Multimedia nor the sound system's client is in
// memory, and the program starts, and shows its selection screen, without
// them.
//
// The process has one sound output (audio/cuestream): one audio stream fed
// from a thread of its own with silence, and each cue from the moment it is
// due. It is got ready as soon as the program knows sound is on, and lives
// until the program ends, so that a playing screen finds it playing in real
// time however soon its START is pressed. Each playing screen's device
// speaks to it in the screen's commands. A stream per cue (QSoundEffect)
// lost many of the short ticks at the shortest intervals, and an effect
// played again after a stop lost most of them; one open stream fed by the
// program loses none.
#include "audio/cuestream.h"
#include "core/sounddevice.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QStringList>
#include <QThread>


namespace {

// The process's output: the stream and its thread.
class Output {
public:
    Output()
        : stream(new CueStream)
    {
        // The sound system's client is made here, on the main thread, whose
        // event loop lives as long as the program: its timers (reconnecting
        // to a server that went away) belong there.
        QMediaDevices::defaultAudioOutput();
        thread.setObjectName(QStringLiteral("kelvora-audio"));
        stream->moveToThread(&thread);
        thread.start(QThread::TimeCriticalPriority);
    }

    ~Output()
    {
        stream->Shut();
        thread.quit();
        thread.wait();
        delete stream;
    }

    CueStream& Stream() { return *stream; }

private:
    QThread thread;
    CueStream* stream;
};

Output* theOutput = nullptr;

// Shut before the application goes, with the event loops and the sound
// system's client still there.
void Output_End()
{
    delete theOutput;
    theOutput = nullptr;
}

// The process's output, made on its first use (on the main thread).
CueStream& Output_Get(const QStringList* cues)
{
    if (!theOutput) {
        theOutput = new Output;
        qAddPostRoutine(Output_End);
    }
    if (cues)
        theOutput->Stream().Know(*cues);
    return theOutput->Stream();
}

class CueDevice : public SoundDevice {
public:
    explicit CueDevice(CueStream& output)
        : stream(output)
    {
    }

    // Wave audio, no notification, no waiting, not shared: the output is
    // the program's own stream.
    void Prepare() override {}

    void Prime() override { stream.Prime(); }

    void Ready() override { stream.Ready(); }

    void SetFileName(const QString& path) override { file = path; }

    void SetDue(qint64 ns) override { due = ns; }

    void Command(const QString& command) override
    {
        if (command == QLatin1String("Close")) {
            current.clear();
            stream.Play(QString(), -1);
        } else if (command == QLatin1String("Open")) {
            current = file;
        } else if (command == QLatin1String("Play")) {
            if (!current.isEmpty())
                stream.Play(current, due);
            due = -1;
        }
    }

private:
    CueStream& stream;
    QString file;
    QString current;  // the file opened last
    qint64 due = -1;
};

} // namespace

// The library's entry points, all on the main thread: the output got ready
// (opened and paused once it plays); a new device on it (the caller's to
// delete); for tests and the benchmark, what the output is doing, and how
// long it plays on without a cue before it pauses. `cues` are the cue files'
// paths, read by the output's thread.
extern "C" Q_DECL_EXPORT void Kelvora_Prime(const QStringList* cues)
{
    Output_Get(cues).Prime();
}

extern "C" Q_DECL_EXPORT SoundDevice* Kelvora_CreateSoundDevice(const QStringList* cues)
{
    return new CueDevice(Output_Get(cues));
}

extern "C" Q_DECL_EXPORT bool Kelvora_Output(SoundStreamReport* into)
{
    if (!theOutput || !into)
        return false;
    *into = theOutput->Stream().Report_Now();
    return true;
}

extern "C" Q_DECL_EXPORT void Kelvora_SetIdleMs(int ms)
{
    CueStream::Idle_Set(ms);
}
