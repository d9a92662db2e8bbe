// What a thread has used, read from the kernel: its time on a processor,
// split into user space and the kernel, how long it waited runnable for one
// (taken by another thread of this machine), its switches away and its page
// faults. The timing benchmark prints what the main thread used in a tick
// that came late against a usual tick's; both sides of the Xvfb benchmark,
// the program and the bare Xlib client, measure each number's last stretch
// with it, so that the numbers whose thread lost its processor are counted
// on either side in the same way. The C library only, for the bare client's
// sake.
#pragma once

#include "clock.h"

#include <cstdio>

#include <sched.h>
#include <sys/resource.h>
#include <sys/time.h>

// Where a stretch of a thread's time went: on its processor, waiting
// runnable for one, or neither, which is time it slept or blocked itself,
// or time the host or an interrupt took the processor from under it (the
// kernel leaves stolen time out of a thread's run time).
struct Stretch {
    double offMs = 0;  // neither running nor waiting to
    double waitedMs = 0;
    long blocked = 0;  // switches away that the thread asked for
    long preempted = 0;
    int cpu = -1;  // the processor the stretch ended on

    // Off its processor for longer than this, neither asking to sleep nor
    // waiting for a turn, a thread had the processor taken from under it.
    static constexpr double LostProcessorMs = 0.1;
    // A thread that slept or blocked itself lost no processor: that time is
    // its own.
    bool taken() const { return offMs > LostProcessorMs && blocked == 0; }
};

// What the calling thread has used so far (now()), or between two such
// readings (their difference). The kernel's scheduler statistics may be
// missing: the wait is 0 then.
struct ThreadUse {
    long long wallNs = 0;  // the monotonic clock
    long long ranNs = 0;  // on a processor, by the thread's own clock
    long long userNs = 0, kernelNs = 0;  // the same as the kernel accounts it
    long long waitedNs = 0;  // runnable, waiting for a processor
    long voluntary = 0, involuntary = 0;  // switches away it asked for, and preemptions
    long faults = 0;  // page faults, minor and major
    int cpu = -1;  // the processor it was on when read

    static ThreadUse now()
    {
        ThreadUse u;
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        u.userNs = nanoseconds(r.ru_utime);
        u.kernelNs = nanoseconds(r.ru_stime);
        u.voluntary = r.ru_nvcsw;
        u.involuntary = r.ru_nivcsw;
        u.faults = r.ru_minflt + r.ru_majflt;
        // "<ns on a processor> <ns waiting runnable> <timeslices>": of a
        // thread that is running, the first figure stands as of the kernel's
        // last tick, so the time on the processor comes from the thread's
        // own clock.
        if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
            long long ran = 0;
            if (std::fscanf(f, "%lld %lld", &ran, &u.waitedNs) != 2)
                u.waitedNs = 0;
            std::fclose(f);
        }
        u.ranNs = Bench_ThreadCpuNs();
        u.wallNs = Bench_Now();
        u.cpu = sched_getcpu();
        return u;
    }

    // What was used from `earlier` until this reading; the processor is this
    // reading's.
    ThreadUse operator-(const ThreadUse& earlier) const
    {
        return {wallNs - earlier.wallNs,
                ranNs - earlier.ranNs,
                userNs - earlier.userNs,
                kernelNs - earlier.kernelNs,
                waitedNs - earlier.waitedNs,
                voluntary - earlier.voluntary,
                involuntary - earlier.involuntary,
                faults - earlier.faults,
                cpu};
    }

    // Where the time from `earlier` until this reading went.
    Stretch since(const ThreadUse& earlier) const
    {
        const ThreadUse d = *this - earlier;
        return {double(d.wallNs - d.ranNs - d.waitedNs) / 1e6, d.waitedMs(), d.voluntary, d.involuntary, cpu};
    }

    double userMs() const { return double(userNs) / 1e6; }
    double kernelMs() const { return double(kernelNs) / 1e6; }
    double cpuMs() const { return double(userNs + kernelNs) / 1e6; }
    double waitedMs() const { return double(waitedNs) / 1e6; }

private:
    static long long nanoseconds(const timeval& t) { return (long long)t.tv_sec * 1'000'000'000 + (long long)t.tv_usec * 1000; }
};
