#pragma once
// The clocks the benchmarks read, in ns. The C library only, so that the
// bare Xlib client, which links no Qt, reads the same ones as the rest.
#include <ctime>

// A clock's time in ns.
inline long long Bench_ClockNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

// The monotonic clock. It is the one the program's flash timer keeps its
// deadlines on (Clock_Now of core/clock.h reads it through std::chrono::steady_clock),
// the one the bare Xlib client sleeps to, and the one the Xvfb benchmark
// stamps the server's reports with, so times from any of them compare.
inline long long Bench_Now()
{
    return Bench_ClockNs(CLOCK_MONOTONIC);
}

// The time the calling thread has run on a processor, by its own CPU
// clock.
inline long long Bench_ThreadCpuNs()
{
    return Bench_ClockNs(CLOCK_THREAD_CPUTIME_ID);
}
