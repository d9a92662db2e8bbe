// The sound device, in a library of its own that the program loads, in the
// background, only when a playing screen with sound on opens (or sound is
// switched on): until then neither Qt Multimedia nor the sound system's
// client is in memory, and the program starts, and shows its selection
// screen, without them.
//
// It keeps one audio stream, fed from a thread of its own (audio/cuestream):
// silence, and each cue from the moment it is due. A stream per cue
// (QSoundEffect) lost many of the short ticks at the shortest intervals, and
// an effect played again after a stop lost most of them; one open stream
// fed by the program loses none.
#include "audio/cuestream.h"
#include "core/sounddevice.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QStringList>
#include <QThread>

namespace {

std::atomic<CueStream*> lastStream{nullptr};

class CueDevice : public SoundDevice {
public:
    explicit CueDevice(const QStringList& cues)
        : stream(new CueStream(cues))
    {
        // The sound system's client is made here, on the main thread, whose
        // event loop lives as long as the program: its timers (reconnecting
        // to a server that went away) must not belong to a stream's thread,
        // which ends with its screen.
        static const bool client = [] {
            QMediaDevices::defaultAudioOutput();
            return true;
        }();
        Q_UNUSED(client);
        thread.setObjectName(QStringLiteral("kelvora-audio"));
        stream->moveToThread(&thread);
        thread.start(QThread::TimeCriticalPriority);
        lastStream = stream;
    }

    ~CueDevice() override
    {
        CueStream* self = stream;
        lastStream.compare_exchange_strong(self, nullptr);
        stream->Shut();
        thread.quit();
        thread.wait();
        delete stream;
    }

    // Wave audio, no notification, no waiting, not shared: one stream of
    // this device's own, opened by Ready.
    void Prepare() override {}

    void Ready() override { stream->Ready(); }

    void SetFileName(const QString& path) override { file = path; }

    void SetDue(qint64 ns) override { due = ns; }

    void Command(const QString& command) override
    {
        if (command == QLatin1String("Close")) {
            current.clear();
            stream->Play(QString(), -1);
        } else if (command == QLatin1String("Open")) {
            current = file;
        } else if (command == QLatin1String("Play")) {
            if (!current.isEmpty())
                stream->Play(current, due);
            due = -1;
        }
    }

private:
    QThread thread;
    CueStream* stream;
    QString file;
    QString current;  // the file opened last
    qint64 due = -1;
};

} // namespace

// The library's entry points: a new device (the caller's to delete); for
// tests and the benchmark, what the device made last did, and how long an
// idle stream plays on before it pauses.
extern "C" Q_DECL_EXPORT SoundDevice* Kelvora_CreateSoundDevice(const QStringList* cues)
{
    return new CueDevice(cues ? *cues : QStringList());
}

extern "C" Q_DECL_EXPORT bool Kelvora_LastStream(SoundStreamReport* into)
{
    CueStream* stream = lastStream;
    if (!stream || !into)
        return false;
    const CueStream::Report r = stream->Report_Now();
    *into = {r.open, r.ready, r.paused, r.opened, r.pauses, r.due, r.heardAt, r.writtenAt, r.resumeNs};
    return true;
}

extern "C" Q_DECL_EXPORT void Kelvora_SetIdleMs(int ms)
{
    CueStream::Idle_Set(ms);
}
