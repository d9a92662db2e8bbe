#include "display/sound.h"

#include "core/module1.h"

#include <QFileInfo>
#include <QHash>
#include <QSoundEffect>
#include <QUrl>

namespace {

// Speaks the device's commands over QSoundEffect: "Open" takes the file set
// last, "Play" starts it without waiting, "Close" stops whatever sounds.
// Each file is decoded once and kept, so that a cue starts with its number
// rather than after the file has been read again.
class EffectDevice : public SoundDevice {
public:
    ~EffectDevice() override { qDeleteAll(effects); }

    void Prepare() override
    {
        // Wave audio, no notification, no waiting, not shared: what
        // QSoundEffect does anyway. The cues are read now, before the first
        // round needs them.
        for (const QString& name : SE_Names())
            effectFor(SE_Path(name));
    }

    void SetFileName(const QString& path) override { file = path; }

    void Command(const QString& command) override
    {
        if (command == QLatin1String("Close")) {
            if (open)
                open->stop();
            open = nullptr;
        } else if (command == QLatin1String("Open")) {
            open = effectFor(file);
        } else if (command == QLatin1String("Play")) {
            if (open)
                open->play();
        }
    }

private:
    // The effect of a file, or nullptr when there is no such file: it would
    // only report an error nobody reads.
    QSoundEffect* effectFor(const QString& path)
    {
        if (QSoundEffect* known = effects.value(path))
            return known;
        if (!QFileInfo(path).isFile())
            return nullptr;
        auto* effect = new QSoundEffect;
        effect->setSource(QUrl::fromLocalFile(path));
        effects.insert(path, effect);
        return effect;
    }

    QHash<QString, QSoundEffect*> effects;
    QSoundEffect* open = nullptr;
    QString file;
};

} // namespace

std::unique_ptr<SoundDevice> Sound_CreateReal(const QString&)
{
    return std::make_unique<EffectDevice>();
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
