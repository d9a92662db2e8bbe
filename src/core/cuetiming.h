#pragma once
// How a number's tick is timed to the number: what the program's screens
// and its audio library (which sees only this layer) have to agree on.
//
// The sound's stream keeps a short queue ahead of what is being heard, so a
// tick can be placed on its number's deadline only if it is asked for at
// least that long before it: the playing screens ask for it at the lead of
// the number's tick (display/presenter), which is therefore never shorter
// than Cue_AheadMs.
#include <QtGlobal>

// The queue the stream asks of the sound server, in ms.
inline constexpr int Cue_QueueMs = 10;
#ifdef Q_OS_WIN
// On Windows the cue waits behind what the shared device's own buffer
// holds, 20-30 ms (30 under Wine) whatever the stream asks for, and behind
// one top-up of the stream's thread.
inline constexpr int Cue_AheadMs = 40;
#else
// Elsewhere what is queued is the stream's own queue.
inline constexpr int Cue_AheadMs = Cue_QueueMs;
#endif

// A tick that cannot be heard within this of its number's deadline (the
// stream does not play yet, the server holds it back, its queue is behind)
// is dropped: a tick heard after its number has gone marks nothing.
inline constexpr qint64 Cue_TickSlackNs = 5'000'000;
