#include "display/sound.h"

#include "core/module1.h"

#include <QCoreApplication>
#include <QLibrary>

namespace {

using Create = SoundDevice* (*)(const QStringList*);

struct Library {
    QString path;
    QLibrary library;
    Create create = nullptr;
    bool tried = false;
};

Library& audio()
{
    static Library l;
    return l;
}

// The library's entry point, loaded on the first call; nullptr when it is
// not there or not usable, which means silence.
Create creator()
{
    Library& l = audio();
    if (!l.tried) {
        l.tried = true;
        l.library.setFileName(l.path.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/kelvora-audio")
                                               : l.path);
        l.create = reinterpret_cast<Create>(l.library.resolve("Kelvora_CreateSoundDevice"));
    }
    return l.create;
}

// Takes the commands as they come and hands them to the real device once
// there is one; until then they concern a device with nothing open. The
// real device comes with Warm (a round starts, or sound is switched on),
// never with a cue: loading it inside a number's tick would delay the
// number.
class LazyDevice : public SoundDevice {
public:
    void Prepare() override { prepared = true; }

    void Warm() override
    {
        load();
        if (real)
            real->Warm();
    }

    void SetFileName(const QString& path) override
    {
        file = path;
        if (real)
            real->SetFileName(path);
    }

    void SetDue(qint64 ns) override
    {
        if (real)
            real->SetDue(ns);
    }

    void Command(const QString& command) override
    {
        if (real)
            real->Command(command);
    }

private:
    void load()
    {
        if (real || !prepared)
            return;
        if (Create create = creator()) {
            QStringList cues;
            for (const QString& name : SE_Names())
                cues << SE_Path(name);
            real.reset(create(&cues));
            real->Prepare();
            real->SetFileName(file);
        }
    }

    bool prepared = false;
    QString file;
    std::unique_ptr<SoundDevice> real;
};

} // namespace

std::unique_ptr<SoundDevice> Sound_CreateReal(const QString&)
{
    return std::make_unique<LazyDevice>();
}

void Sound_UseLibrary(const QString& path)
{
    audio().path = path;
}

bool Sound_Loaded()
{
    return audio().library.isLoaded();
}

bool Sound_LastStream(SoundStreamReport* into)
{
    using Report = bool (*)(SoundStreamReport*);
    const auto report = Sound_Loaded() ? reinterpret_cast<Report>(audio().library.resolve("Kelvora_LastStream")) : nullptr;
    return report && report(into);
}

void Sound_SetIdle(int ms)
{
    using Idle = void (*)(int);
    if (const auto idle = creator() ? reinterpret_cast<Idle>(audio().library.resolve("Kelvora_SetIdleMs")) : nullptr)
        idle(ms);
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
