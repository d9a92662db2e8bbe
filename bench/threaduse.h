// Where a stretch of the calling thread's time went, read from the kernel:
// on its processor, waiting runnable for one (taken by another thread of
// this machine), or neither, which is time it slept or blocked itself, or
// time the host or an interrupt took the processor from under it (the
// kernel leaves stolen time out of a thread's run time). Both sides of the
// Xvfb benchmark, the program and the bare Xlib client, measure each
// number's last stretch with it, so that the numbers whose thread lost its
// processor are counted on either side in the same way.
#pragma once

#include <cstdio>
#include <ctime>

#include <sched.h>
#include <sys/resource.h>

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

struct ThreadUse {
    long long wallNs = 0, ranNs = 0, waitedNs = 0;
    long voluntary = 0, involuntary = 0;
    int cpu = -1;

    static ThreadUse now()
    {
        ThreadUse u;
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        u.voluntary = r.ru_nvcsw;
        u.involuntary = r.ru_nivcsw;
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
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        u.ranNs = (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec;
        clock_gettime(CLOCK_MONOTONIC, &t);
        u.wallNs = (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec;
        u.cpu = sched_getcpu();
        return u;
    }

    Stretch since(const ThreadUse& o) const
    {
        return {double((wallNs - o.wallNs) - (ranNs - o.ranNs) - (waitedNs - o.waitedNs)) / 1e6,
                double(waitedNs - o.waitedNs) / 1e6, voluntary - o.voluntary, involuntary - o.involuntary, cpu};
    }
};
