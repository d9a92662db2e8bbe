#pragma once
// A PulseAudio server of a test's or benchmark's own, with one null sink
// ("bench") as its only sink, and a recording of that sink's monitor: what
// the program's sound device really sent out, sample by sample, against the
// monotonic clock. Needs Debian's pulseaudio (and its parec).
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

class SoundServer {
public:
    // Starts the server and points this process and its children at it
    // (PULSE_SERVER); false without pulseaudio, or when it did not come up.
    // With `suspendWhenIdle` the sink is suspended once no stream plays on
    // it for 5 s, as a desktop's sound server does (module-suspend-on-idle).
    bool Start(bool suspendWhenIdle = false);
    // Holds every stream back, as a sink that has to wake first does (a
    // suspended sound card, a Bluetooth headset), until released: the sink
    // is suspended, and so is the recording of its monitor. (The server the
    // environment names: this process's, or its parent's.)
    static void Hold(bool held);
    // Kills it at once, as a server that goes away does.
    void Kill();
    ~SoundServer();

private:
    std::unique_ptr<QTemporaryDir> runtime;
    QString socket;
    QProcess server;
};

// Each read of the recorder's output is timed on arrival: the last sample
// of a read was at the sink at least that long before. The line below those
// points, time = t0 + index / rate, is where each sample was at the sink,
// plus the least delay a read had.
class MonitorRecording {
public:
    static constexpr int Rate = 44100;

    // Starts recording; false when no samples come.
    bool Start();
    ~MonitorRecording();
    qint64 Size() const;

    // The time of sample `index` on the monotonic clock: the line through
    // the reads of the second from it on that none of them lies below.
    // Fitted near each sample rather than once, since a sink that falls
    // behind catches up and moves the line.
    qint64 TimeOf(qint64 index) const;
    // How steady that line is: the median of how far it moves from one
    // second of the recording to the next, in ms.
    double Steadiness() const;
    // The median of how long after the line a read arrived, in ms.
    double ReadDelay() const;

    // A sound in the recording: its first and last loud sample.
    struct Sound {
        qint64 first, last;
    };
    // The sounds about between two times: loud samples (beyond 1000) after
    // at least 20 ms of quiet start one.
    std::vector<Sound> Sounds(qint64 fromNs, qint64 toNs) const;
    // The longest run of exact zeros (digital silence, which only an empty
    // queue gives) inside a sound.
    qint64 LongestZeros(const Sound& s) const;

private:
    struct Read {
        qint64 end, at;
    };
    qint64 lineAt(qint64 index) const;

    pid_t recorder = 0;
    int pipeFd = -1;
    std::thread reader;
    mutable std::mutex lock;
    std::vector<qint16> samples;
    std::vector<Read> reads;
};
