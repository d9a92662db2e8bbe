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
// The main thread never waits for the stream. It is opened on its own
// thread as its screen gets ready, so that it plays in real time by the
// time a round needs it (a fresh stream of some servers is held back at
// first). Once no cue has sounded for a few seconds it is paused, not
// closed: an idle program is not woken by its sound, and a cue asked for
// later (the answer's, however long the player took) resumes it within
// milliseconds, where a new stream could be held back again. A stream the
// sound server dropped (the server gone) closes; the next cue or round
// opens one again, and a cue asked for meanwhile plays once it can, unless
// its moment is long gone. The cue files are read in the stream's thread,
// at each opening and after each cue, and read again only when their size
// or time changed.
#include <QAudioFormat>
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

// A cue's samples, in the stream's format.
using Cue = std::shared_ptr<const QByteArray>;

class CueStream : public QObject {
    Q_OBJECT
public:
    // The rate of the stream where the format is the program's choice.
    static constexpr int Rate = 44100;
    // A cue that could not start this long after it was asked for (no
    // stream could be had meanwhile) is given up: it belongs to a moment
    // that has passed, a round gone by.
    static constexpr qint64 StaleNs = 1'000'000'000;

    // Made on the main thread and then moved to its own.
    explicit CueStream(const QStringList& files);
    ~CueStream() override;

    // ---- called on the main thread; none of them waits for the stream
    // Gets the stream ready to play: opens it unless it is open, resumes it
    // if it is paused, and reads the cue files that changed. Returns at
    // once; the work is done on the stream's thread.
    void Ready();
    // Plays the cue of the file at `path` (cutting off the one sounding) so
    // that it is heard at `dueNs` on the monotonic clock, or at once when
    // that has passed; an empty path only stops what sounds. The file is
    // the one the stream's thread last read: no file is read here. A paused
    // or closed stream is resumed or opened for it.
    void Play(const QString& path, qint64 dueNs);
    // Closes the stream and stops the feeding, before the thread ends.
    void Shut();

    // How long without a cue before the stream pauses.
    static void Idle_Set(int ms);

    // What the stream did, for tests and the benchmark.
    struct Report {
        bool open = false;        // a stream is open now
        bool ready = false;       // and plays in real time
        bool paused = false;      // and is paused, idle
        int opened = 0;           // how many times a stream was opened
        int pauses = 0;           // how many times it was paused
        qint64 due = -1;          // the last cue's due time
        qint64 heardAt = -1;      // when its first sample was to be heard, as written
        qint64 writtenAt = -1;    // when its first sample was written
        qint64 resumeNs = -1;     // how long the last resume took on the stream's thread
    };
    Report Report_Now() const;

    // The monotonic clock in ns, the flash timer's.
    static qint64 Now();

private:
    // ---- on the stream's thread
    void open();
    void close();
    void pause();
    void resume();
    void feed();
    void readFiles();
    // Takes `format` for the stream from now on, and the silence and the
    // cues with it.
    void useFormat(const QAudioFormat& format);
    qint64 bytesToNs(qint64 bytes) const;
    // Whole frames of `bytes`.
    qint64 frames(qint64 bytes) const;
    // A file's cue as last read (read now if it never was); nullptr when it
    // cannot be played.
    Cue cueOf(const QString& path);
    qint64 writeSilence(qint64 bytes);
    // Whether the stream plays, or pauses, or is closed, as the main thread
    // sees it (under `lock`).
    void setRunning(bool running);

    struct File {
        Cue cue;
        qint64 size = -1;
        QDateTime modified;
    };

    const QStringList files;

    // Shared between the threads, under `lock`.
    mutable std::mutex lock;
    QString wantedPath;         // the cue asked for last; empty: a stop
    qint64 wantedDue = -1;
    qint64 wantedAt = 0;        // when it was asked for
    quint64 asked = 0;          // counts the requests
    bool running = false;       // a stream is open and not paused: it takes requests by itself
    bool wakePosted = false;    // the stream's thread has been asked to open or resume
    Report report;
    std::atomic<bool> isOpen{false};
    std::atomic<bool> isReady{false};
    std::atomic<bool> isPaused{false};

    // The stream's thread only.
    QAudioFormat format;
    qint64 frameBytes = 2;
    qint64 bytesPerSecond = Rate * 2;
    QHash<QString, File> read;  // the cues as last read, by path, in the format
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
    qint64 lastSound = 0;      // when a cue last ended, or the stream began to play
    QByteArray silence;
};
