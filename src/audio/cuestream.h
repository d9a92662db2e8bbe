#pragma once
// The audio stream of one sound device, fed from a thread of its own.
//
// The main thread only says which cue to play and when it is due; the
// stream's thread writes the cue where it will be heard at that moment,
// after as much silence as the stream's measured queue leaves, and tops the
// stream up with silence in between. Nothing the main thread does (a
// window's first paint, a message box being made) can leave a gap in a cue.
// The queue is kept short, so that a cue asked for a few milliseconds ahead
// can still be placed.
//
// The stream is opened when asked (as each round starts) and closes itself
// once no cue has sounded for a few seconds: an idle program is not woken by
// its sound. A stream the sound server dropped (the server gone) closes too,
// and the next opening tries again. The cue files are read in the stream's
// thread, at each opening and after each cue, and read again only when their
// size or time changed.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

class QAudioSink;
class QIODevice;
class QTimer;

// A cue's samples: 16-bit mono at the stream's rate.
using Cue = std::shared_ptr<const QByteArray>;

class CueStream : public QObject {
    Q_OBJECT
public:
    static constexpr int Rate = 44100;

    // Made on the main thread and then moved to its own.
    explicit CueStream(const QStringList& files);
    ~CueStream() override;

    // ---- called on the main thread
    // Opens the stream unless it is open, and reads the cue files that
    // changed; returns at once.
    void Open();
    // Waits until the stream plays in real time (a fresh stream of some
    // servers is held back at first), at most `maxMs`; false when there is
    // no stream to wait for (no sound output) or the time ran out.
    bool Wait_Ready(int maxMs) const;
    // The cue of a file as last read; nullptr when it cannot be played.
    Cue Cue_Of(const QString& path) const;
    // Plays `cue` (cutting off the one sounding) so that it is heard at
    // `dueNs` on the monotonic clock, or at once when that has passed;
    // nullptr only stops what sounds.
    void Play(Cue cue, qint64 dueNs);
    // Closes the stream and stops the feeding, before the thread ends.
    void Shut();

    // How long without a cue before the stream closes.
    static void Idle_Set(int ms);

    // What the stream did, for tests and the benchmark.
    struct Report {
        bool open = false;        // a stream is open now
        bool ready = false;       // and plays in real time
        int opened = 0;           // how many times a stream was opened
        qint64 due = -1;          // the last cue's due time
        qint64 heardAt = -1;      // when its first sample was to be heard, as written
        qint64 writtenAt = -1;    // when its first sample was written
    };
    Report Report_Now() const;

    // The monotonic clock in ns, the flash timer's.
    static qint64 Now();

private:
    // ---- on the stream's thread
    void open();
    void close();
    void feed();
    void readFiles();
    qint64 writeSilence(qint64 bytes);

    struct File {
        Cue cue;
        qint64 size = -1;
        QDateTime modified;
    };

    const QStringList files;

    // Shared between the threads.
    mutable std::mutex lock;
    QHash<QString, File> read;  // the cues as last read, by path
    Cue wanted;                 // the cue asked for last
    qint64 wantedDue = -1;
    quint64 asked = 0;          // counts the requests
    Report report;
    std::atomic<bool> isOpen{false};
    std::atomic<bool> isReady{false};
    std::atomic<int> opensAsked{0};
    std::atomic<int> opensDone{0};

    // The stream's thread only.
    QAudioSink* sink = nullptr;
    QIODevice* out = nullptr;  // the sink's, gone with it
    QTimer* feeder = nullptr;
    quint64 taken = 0;         // the last request taken
    Cue playing;
    qint64 due = -1;
    qint64 position = 0;       // of `playing`, in bytes
    bool started = false;      // its first sample is written
    qint64 written = 0;        // bytes written since the stream opened
    qint64 bufferUs = 0;
    qint64 lastSound = 0;      // when a cue last ended, or the stream opened
    QByteArray silence;
};
