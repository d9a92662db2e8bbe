#include "display/sound.h"

#include "core/module1.h"

namespace {

// Until the wave cues are wired to an audio back end the device accepts every
// command and stays silent, which is exactly what a machine without sound
// output gets.
class SilentDevice : public SoundDevice {
public:
    void Prepare() override {}
    void SetFileName(const QString& path) override { file = path; }
    void Command(const QString&) override {}

private:
    QString file;
};

} // namespace

std::unique_ptr<SoundDevice> Sound_CreateReal(const QString&)
{
    return std::make_unique<SilentDevice>();
}

QString SE_Path(const QString& name)
{
    return Module1::AppPath(QStringLiteral("SE/") + name + QStringLiteral(".wav"));
}
