// The stream on Windows, through Qt 6.4's Windows sink over the shared
// audio device (WASAPI):
//   - the device's own mix format, asked of the device itself: Qt 6.4's
//     preferredFormat() is a fixed 44.1 kHz stereo whatever the device does,
//     and it hands any other format than the device's to Media Foundation's
//     resampler, which under Wine failed on every few writes (the cues cut
//     or lost) and blocked for seconds on a write the device had no room for;
//   - the queue read from the device's buffer, since Qt's Windows sink
//     counts what was written as processed;
//   - a device that Qt's sink stopped with its buffer full started again.
#include "audio/port.h"

#include "audio/cuestream.h"

#include <QAudioDevice>
#include <QAudioSink>

#include <algorithm>

#include <qt_windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

namespace {

// A COM object, released when its owner goes.
template <class T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com()
    {
        if (object)
            object->Release();
    }
    T* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }
    // Where a call that hands out an object puts it.
    void** out() { return reinterpret_cast<void**>(&object); }
    T** typedOut() { return &object; }

private:
    T* object = nullptr;
};

// COM for this thread, for as long as it is needed here.
class ComThread {
public:
    ComThread()
        : result(CoInitializeEx(nullptr, COINIT_MULTITHREADED))
    {
    }
    ~ComThread()
    {
        if (SUCCEEDED(result))
            CoUninitialize();
    }

private:
    HRESULT result;
};

// The format a Windows device mixes in (its shared-mode format); invalid
// where it cannot be had.
QAudioFormat mixFormat(const QAudioDevice& output)
{
    const ComThread com;
    Com<IMMDeviceEnumerator> devices;
    Com<IMMDevice> device;
    Com<IAudioClient> client;
    QAudioFormat format;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                devices.out())))
        return format;
    const QString id = QString::fromUtf8(output.id());
    if (FAILED(devices->GetDevice(reinterpret_cast<LPCWSTR>(id.utf16()), device.typedOut()))
        && FAILED(devices->GetDefaultAudioEndpoint(eRender, eMultimedia, device.typedOut())))
        return format;
    if (FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client.out())))
        return format;
    WAVEFORMATEX* mix = nullptr;
    if (FAILED(client->GetMixFormat(&mix)) || !mix)
        return format;
    bool isFloat = mix->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    if (mix->wFormatTag == WAVE_FORMAT_EXTENSIBLE && mix->cbSize >= 22)
        // The sub-format's first field is the format tag it stands for.
        isFloat = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(mix)->SubFormat.Data1 == WAVE_FORMAT_IEEE_FLOAT;
    format.setSampleRate(int(mix->nSamplesPerSec));
    format.setChannelCount(mix->nChannels);
    format.setSampleFormat(isFloat ? QAudioFormat::Float
                           : mix->wBitsPerSample == 8  ? QAudioFormat::UInt8
                           : mix->wBitsPerSample == 16 ? QAudioFormat::Int16
                           : mix->wBitsPerSample == 32 ? QAudioFormat::Int32
                                                       : QAudioFormat::Unknown);
    CoTaskMemFree(mix);
    return format;
}

} // namespace

QAudioFormat Port_Format(const QAudioDevice& output)
{
    if (!output.isNull()) {
        const QAudioFormat own = mixFormat(output);
        if (own.isValid() && own.sampleFormat() != QAudioFormat::Unknown)
            return own;
    }
    QAudioFormat format;
    format.setSampleRate(CueStream::Rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

qint64 Port_Queued(const QueueReading& r)
{
    // What the device's buffer holds.
    return std::max<qint64>(0, r.buffer - r.free);
}

void Port_Kick(QAudioSink& sink)
{
    // Qt's Windows sink stops its device when no write has come for as long
    // as the device's buffer lasts, and only a write starts it again; with
    // the buffer full (a device slow to start, as Wine's is at times) no
    // write can come, and the stream would stay silent for good. Suspended
    // and resumed, it starts the device on what the buffer holds.
    if (sink.state() == QAudio::IdleState && sink.bytesFree() == 0) {
        sink.suspend();
        sink.resume();
    }
}
