#include "display/sound.h"

#include "core/module1.h"

#include <QFileInfo>
#include <QHash>
#include <QMediaDevices>
#include <QAudioDevice>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace {

// Speaks the device's commands over QSoundEffect: "Open" takes the file set
// last, "Play" starts it without waiting, "Close" stops whatever sounds.
//
// Each cue plays on an effect of its own, made at "Open" and gone at
// "Close": an effect played again after it was stopped (Qt 6.4, PulseAudio)
// now and then stays silent, which would lose ticks. The decoded files stay
// in Qt's sample cache for as long as one effect per file holds them, so a
// new effect is ready at once.
//
// Starting an effect opens an audio stream, which takes a millisecond or
// two. "Play" therefore returns at once and the effect starts as soon as the
// tick that asked for it has ended, so that the number is on screen first;
// the sound system's own latency is ten times longer than that wait.
class EffectDevice : public SoundDevice {
public:
    ~EffectDevice() override
    {
        delete open;
        qDeleteAll(held);
    }

    void Prepare() override
    {
        // Wave audio, no notification, no waiting, not shared: what
        // QSoundEffect does anyway. The cues are decoded now, before the
        // first round needs them.
        for (const QString& name : SE_Names())
            hold(SE_Path(name));
    }

    void SetFileName(const QString& path) override { file = path; }

    void Command(const QString& command) override
    {
        if (command == QLatin1String("Close")) {
            if (open)
                open->stop();
            delete open;
            open = nullptr;
        } else if (command == QLatin1String("Open")) {
            delete open;
            open = nullptr;
            // No file or no sound output, no effect: it would only report an
            // error nobody reads, once per cue.
            if (hold(file) && !QMediaDevices::defaultAudioOutput().isNull()) {
                open = new QSoundEffect;
                open->setSource(QUrl::fromLocalFile(file));
            }
        } else if (command == QLatin1String("Play")) {
            if (!open)
                return;
            // Started later only if it is still the open one then.
            QMetaObject::invokeMethod(
                &starter, [this, effect = QPointer<QSoundEffect>(open)] {
                    if (effect && effect == open)
                        effect->play();
                },
                Qt::QueuedConnection);
        }
    }

private:
    // Keeps a file's decoded sound at hand; false when there is no such file.
    bool hold(const QString& path)
    {
        if (held.contains(path))
            return true;
        if (!QFileInfo(path).isFile())
            return false;
        auto* holder = new QSoundEffect;
        holder->setSource(QUrl::fromLocalFile(path));
        held.insert(path, holder);
        return true;
    }

    QHash<QString, QSoundEffect*> held;
    QSoundEffect* open = nullptr;
    QString file;
    QObject starter;  // runs the deferred starts; gone with the device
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
