#pragma once
// The program's sound output: one audio stream, fed from a thread of its own.
//
// The main thread only says which cue to play and when it is due; the
// stream's thread writes the cue where it will be heard at that moment,
// after as much silence as the stream's measured queue leaves, and tops the
// stream up with silence in between. Nothing the main thread does (a
// window's first paint, a message box being made) can leave a gap in a cue.
// The queue is kept short (core/cuetiming.h), so that a tick asked for a few
// milliseconds ahead can still be placed.
//
// A number's tick is heard at its number or not at all: one that cannot
// sound within Cue_TickSlackNs of its due time (the stream does not play in
// real time yet, or plays again only after a pause; its queue is behind) is
// dropped. A cue asked for at once (the answer's) plays as soon as it can,
// unless no stream could be had for StaleNs.
//
// The main thread never waits for the stream. It is opened on its own
// thread as the program starts (Prime), so that it plays in real time by
// the time a round needs it (a fresh stream of some servers is held back at
// first), and paused as soon as it does, since nothing needs it yet; a round
// about to start (Ready) resumes it, and once no cue has sounded for a few
// seconds it is paused again, not closed: an idle program is not woken by
// its sound, and a cue asked for later (the answer's, however long the
// player took) resumes it within milliseconds, where a new stream could be
// held back again. A stream the sound server dropped (the server gone)
// closes; the next cue or round opens one again. The cue files are read in
// the stream's thread, at each opening and after each cue, and read again
// only when their size or time changed.
#include "core/sounddevice.h"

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
    // A cue asked for at once that could not start this long after it was
    // asked for (no stream could be had meanwhile) is given up: it belongs
    // to a moment that has passed, a round gone by.
    static constexpr qint64 StaleNs = 1'000'000'000;

    // Made on the main thread and then moved to its own.
    CueStream();
    ~CueStream() override;

    // ---- called on the main thread; none of them waits for the stream
    // The cue files the screens play, read ahead on the stream's thread.
    void Know(const QStringList& cueFiles);
    // Opens the stream unless it is open, and reads the cue files that
    // changed. A stream opened for this pauses as soon as it plays in real
    // time, unless a cue or a round wants it by then.
    void Prime();
    // A round is about to start: as Prime, and a paused stream resumes (it
    // plays in real time again within milliseconds, before the round's
    // first tick).
    void Ready();
    // Plays the cue of the file at `path` (cutting off the one sounding) so
    // that it is heard at `dueNs` on the monotonic clock, or not at all; at
    // once when `dueNs` is -1. An empty path only stops what sounds. The
    // file is the one the stream's thread last read: no file is read here.
    // A paused or closed stream is resumed or opened for it.
    void Play(const QString& path, qint64 dueNs);
    // Closes the stream and stops the feeding, before the thread ends.
    void Shut();

    // How long without a cue before the stream pauses.
    static void Idle_Set(int ms);

    // What the stream did, for tests and the benchmark.
    SoundStreamReport Report_Now() const;

private:
    // ---- on the stream's thread
    // Opens the stream, or resumes it when `resuming` and it is paused.
    void open(bool resuming);
    void close();
    void pause();
    void resume();
    // Tops the stream up: what it has queued measured, the latest request
    // taken, the cue or silence written, an idle stream paused.
    void feed();
    // The stream the server dropped: closed, to be opened again by the next
    // cue or round. True when it was.
    bool closedByServer();
    // What is queued ahead of a sample written now, in ns; it also notes
    // when the stream begins to play in real time.
    qint64 measureQueue(qint64 now);
    // The bytes written that are still to be heard.
    qint64 queuedBytes() const;
    // Takes the request the main thread made last, if it is new.
    void takeRequest(qint64 now);
    // The tick under way cannot sound on time: it is given up, counted.
    void dropTick();
    // Writes the silence before the cue and the cue into `room` bytes, the
    // first sample heard after `queuedNs`; false when the stream takes no
    // more now.
    bool writeCue(qint64 now, qint64& queuedNs, qint64& room);
    // Pauses the stream when nothing has sounded for the idle time, or at
    // once when it was only got ready.
    void pauseWhenIdle(qint64 now);
    void readFiles();
    // Takes `format` for the stream from now on, and the silence and the
    // cues with it.
    void useFormat(const QAudioFormat& format);
    qint64 bytesToNs(qint64 bytes) const;
    qint64 nsToBytes(qint64 ns) const;
    // Whole frames of `bytes`.
    qint64 frames(qint64 bytes) const;
    // A file's cue as last read (read now if it never was); nullptr when it
    // cannot be played.
    Cue cueOf(const QString& path);
    qint64 writeSilence(qint64 bytes);
    // Whether the stream takes requests by itself (open and playing), as
    // the main thread sees it (under `lock`).
    void setRunning(bool running);
    // Records a time of the stream's opening, once.
    void stamp(qint64 SoundStreamReport::*field, qint64 at);

    struct File {
        Cue cue;
        qint64 size = -1;
        QDateTime modified;
    };

    // Shared between the threads, under `lock`.
    mutable std::mutex lock;
    QString wantedPath;         // the cue asked for last; empty: a stop
    qint64 wantedDue = -1;
    qint64 wantedAt = 0;        // when it was asked for
    quint64 asked = 0;          // counts the requests
    bool running = false;       // a stream is open and not paused: it takes requests by itself
    bool wakePosted = false;    // the stream's thread has been asked to open or resume
    bool onlyPrimed = true;     // nothing but Prime has asked for the stream since it opened
    SoundStreamReport report;
    std::atomic<bool> isOpen{false};
    std::atomic<bool> isReady{false};
    std::atomic<bool> isPaused{false};

    // The stream's thread only.
    QAudioFormat format;
    qint64 frameBytes = 2;
    qint64 bytesPerSecond = Rate * 2;
    QStringList files;          // the cue files known, read at each opening and after each cue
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
    qint64 bufferNs = 0;
    // What had been processed when the stream began, or resumed, to play:
    // it plays in real time once more than a queue has gone since.
    qint64 processedFrom = 0;
    qint64 lastSound = 0;      // when a cue last ended, or the stream began to play
    QByteArray silence;
};
