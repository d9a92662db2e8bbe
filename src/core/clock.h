#pragma once
// The program's one clock for anything timed to the screen or the sound: the
// monotonic clock, in ns. The flash timer keeps its deadlines on it, the
// sound's stream places its cues on it, and the audio library (which sees
// only this layer) reads it here too, so that a due time passed from one to
// the other means the same moment.
#include <QtGlobal>

#include <chrono>

inline qint64 Clock_Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
