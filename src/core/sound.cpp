#include "core/sound.h"

#include "core/clock.h"
#include "core/module1.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QThreadPool>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Prime = void (*)(const QStringList*);
using Create = SoundDevice* (*)(const QStringList*);
using Report = bool (*)(SoundStreamReport*);
using Idle = void (*)(int);

class LazyDevice;

// The audio library, loaded once for the process. Loading it (Qt
// Multimedia and the sound system's client with it) takes several
// milliseconds, so it is loaded on a thread of the pool: the screen that
// asked goes on at once, and a round that runs while sound is switched on
// keeps its time. The output and the devices that asked meanwhile are told,
// on the main thread, when it is there.
struct Library {
    enum class State { Untried, Loading, Done };
    QString path;
    QLibrary library;
    State state = State::Untried;
    SoundLibraryTimes times;
    Prime prime = nullptr;
    Create create = nullptr;
    Report report = nullptr;
    Idle idle = nullptr;
    int idleMs = -1;          // asked for before the library was there
    bool primeAsked = false;  // the output was asked for before it was there
    std::vector<LazyDevice*> waiting;
};

Library& audio()
{
    static Library l;
    return l;
}

// The cue files, as the output reads them.
QStringList cueFiles()
{
    QStringList cues;
    for (const QString& name : SE_Names())
        cues << SE_Path(name);
    return cues;
}

void Library_Loaded();

// Starts loading the library unless it is loaded or loading.
void Library_Request()
{
    Library& l = audio();
    if (l.state != Library::State::Untried)
        return;
    l.state = Library::State::Loading;
    l.times.askedAt = Clock_Now();
    l.library.setFileName(l.path.isEmpty() ? Module1::LibraryDir_OfProgram(QCoreApplication::applicationDirPath()) +
                                                 QStringLiteral("/kelvora-audio")
                                           : l.path);
    // The pool's threads are waited for as the application ends, so a load
    // under way never outlives it.
    QThreadPool::globalInstance()->start([] {
        audio().library.load();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { Library_Loaded(); }, Qt::QueuedConnection);
    });
}

// Takes the commands as they come and hands them to the real device once
// there is one. Until then they concern a device with nothing open, but
// for the last cue asked for, which plays when the device comes. The real
// device comes with Prime or Ready (the screen loads, a round starts, sound
// is switched on), never with a cue: loading it inside a number's tick
// would delay the number.
class LazyDevice : public SoundDevice {
public:
    ~LazyDevice() override
    {
        auto& waiting = audio().waiting;
        waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
    }

    void Prepare() override { prepared = true; }

    void Prime() override
    {
        if (real)
            real->Prime();
        else
            Wait();
    }

    void Ready() override
    {
        if (real) {
            real->Ready();
            return;
        }
        readyAsked = true;
        Wait();
    }

    void SetFileName(const QString& path) override
    {
        file = path;
        if (real)
            real->SetFileName(path);
    }

    void SetDue(qint64 ns) override
    {
        due = ns;
        if (real)
            real->SetDue(ns);
    }

    void Command(const QString& command) override
    {
        if (real) {
            real->Command(command);
        } else if (command == QLatin1String("Close")) {
            pending.clear();
        } else if (command == QLatin1String("Open")) {
            opened = file;
        } else if (command == QLatin1String("Play")) {
            pending = opened;
            pendingDue = due;
        }
    }

    // The library is there (or could not be loaded): the real device is
    // made, gets ready as it was asked to, and plays the cue asked for
    // meanwhile.
    void Arrive()
    {
        Library& l = audio();
        if (real || !l.create)
            return;
        const QStringList cues = cueFiles();
        real.reset(l.create(&cues));
        real->Prepare();
        if (readyAsked)
            real->Ready();
        else
            real->Prime();
        if (!pending.isEmpty()) {
            real->SetFileName(pending);
            real->Command(QStringLiteral("Open"));
            real->SetDue(pendingDue);
            real->Command(QStringLiteral("Play"));
            pending.clear();
        }
        real->SetFileName(file);
    }

private:
    // Until the library is there.
    void Wait()
    {
        if (!prepared)
            return;
        Library& l = audio();
        if (l.state == Library::State::Done) {
            Arrive();
            return;
        }
        if (std::find(l.waiting.begin(), l.waiting.end(), this) == l.waiting.end())
            l.waiting.push_back(this);
        Library_Request();
    }

    bool prepared = false;
    bool readyAsked = false;
    QString file;
    QString opened;         // the file opened last, before the device came
    QString pending;        // the cue asked for meanwhile
    qint64 due = -1, pendingDue = -1;
    std::unique_ptr<SoundDevice> real;
};

void Library_Loaded()
{
    Library& l = audio();
    l.state = Library::State::Done;
    l.times.loadedAt = Clock_Now();
    l.prime = reinterpret_cast<Prime>(l.library.resolve("Kelvora_Prime"));
    l.create = reinterpret_cast<Create>(l.library.resolve("Kelvora_CreateSoundDevice"));
    l.report = reinterpret_cast<Report>(l.library.resolve("Kelvora_Output"));
    l.idle = reinterpret_cast<Idle>(l.library.resolve("Kelvora_SetIdleMs"));
    if (l.idle && l.idleMs >= 0)
        l.idle(l.idleMs);
    if (l.prime && l.primeAsked) {
        const QStringList cues = cueFiles();
        l.prime(&cues);
    }
    const std::vector<LazyDevice*> waiting = std::exchange(l.waiting, {});
    for (LazyDevice* device : waiting)
        device->Arrive();
}

} // namespace

std::unique_ptr<SoundDevice> Sound_CreateReal(const QString&)
{
    return std::make_unique<LazyDevice>();
}

void Sound_Prime()
{
    Library& l = audio();
    if (l.state != Library::State::Done) {
        l.primeAsked = true;
        Library_Request();
        return;
    }
    if (l.prime) {
        const QStringList cues = cueFiles();
        l.prime(&cues);
    }
}

void Sound_UseLibrary(const QString& path)
{
    audio().path = path;
}

bool Sound_Loaded()
{
    return audio().state == Library::State::Done && audio().library.isLoaded();
}

SoundLibraryTimes Sound_LibraryTimes()
{
    return audio().times;
}

bool Sound_Output(SoundStreamReport* into)
{
    const Library& l = audio();
    return l.state == Library::State::Done && l.report && l.report(into);
}

void Sound_SetIdle(int ms)
{
    Library& l = audio();
    l.idleMs = ms;
    if (l.idle)
        l.idle(ms);
}

const QStringList& SE_Names()
{
    static const QStringList names{QStringLiteral("clock"), QStringLiteral("hit"), QStringLiteral("miss")};
    return names;
}

QString SE_Path(const QString& name)
{
    return Module1::AppPath(QStringLiteral("SE/") + name + QStringLiteral(".wav"));
}
