#pragma once
// What every benchmark measures with: the clock (clock.h), this process's
// resident memory, quantiles of a run of timings, the onset errors of a
// round, the processor time the machine's host took, and how a
// configuration that missed while the machine was disturbed is measured
// again. Qt Core only, so that the bare window the timing benchmark compares
// with can use it and stay bare.
#include "clock.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

// Resident memory of this process in KiB, -1 when it cannot be read.
inline long Bench_RssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The value a fraction q of the timings lie below; NaN when there are none.
inline double Bench_Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size())))];
}

// The same of the errors' sizes, early or late alike.
inline double Bench_AbsQuantile(const std::vector<double>& v, double q)
{
    std::vector<double> a;
    for (double e : v)
        a.push_back(std::fabs(e));
    return Bench_Quantile(a, q);
}

// The largest error's size; 0 when there are none.
inline double Bench_AbsMax(const std::vector<double>& v)
{
    double m = 0;
    for (double e : v)
        m = std::max(m, std::fabs(e));
    return m;
}

// The onset errors of a round's numbers after the first, in ms: number k's
// is (onset_k - onset_1) - (k - 1) x interval, the onsets in ns on one
// clock. They are taken against the round's first number, not against the
// deadlines, so a late first number shows as the rest of its round early.
inline std::vector<double> Bench_OnsetErrors(const std::vector<long long>& onsets, int periodMs)
{
    std::vector<double> errors;
    for (std::size_t k = 1; k < onsets.size(); ++k)
        errors.push_back(double((onsets[k] - onsets[0]) - (long long)k * periodMs * 1'000'000) / 1e6);
    return errors;
}

// The processor time the machine's host has taken from this machine, all
// processors together (the "steal" of /proc/stat), in ms; 0 where it is not
// told. A virtual machine's processor can be stopped while a thread runs on
// it, and the thread then comes late through no doing of its own.
inline double Bench_StealMs()
{
    double ms = 0;
    if (FILE* f = std::fopen("/proc/stat", "r")) {
        unsigned long long user, nice, system, idle, iowait, irq, softirq, steal;
        if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait, &irq,
                        &softirq, &steal) == 8)
            ms = double(steal) * 1e3 / double(sysconf(_SC_CLK_TCK));
        std::fclose(f);
    }
    return ms;
}

// The onset benchmarks measure a configuration again, at most this often in
// all, where it missed while the machine was disturbed: among other signs,
// its host took more than this much processor time (ms) from it during the
// configuration's rounds (docs/benchmarks.md has what a quiet hour gives).
constexpr int Bench_MeasureAttempts = 3;
constexpr double Bench_StealDisturbedMs = 100;

// One attempt at a configuration: what it measured, the processor time the
// host took from the machine meanwhile (ms), how long it took (s), and which
// attempt it was, from 1.
template <class Measured>
struct Bench_Attempt {
    Measured measured;
    double stolenMs = 0, seconds = 0;
    int number = 1;
};

// Measures a configuration with `measure()` until an attempt decides it. An
// attempt that missed its targets (`met(measured)` false) while the machine
// was disturbed (`disturbance(attempt)` says how, as a std::string, empty
// when nothing shows it) is measured again, at most Bench_MeasureAttempts
// times in all: such a miss tells of the machine, not of the program, but
// the last attempt decides whatever it gave. `shown(attempt, decides)`
// prints each attempt as it comes; the deciding one is returned.
template <class Measure, class Met, class Disturbance, class Shown>
auto Bench_MeasureUntilDecided(Measure measure, Met met, Disturbance disturbance, Shown shown)
{
    using Measured = decltype(measure());
    for (int number = 1;; ++number) {
        const double steal0 = Bench_StealMs();
        const long long t0 = Bench_Now();
        Bench_Attempt<Measured> attempt{measure(), 0, 0, number};
        attempt.stolenMs = Bench_StealMs() - steal0;
        attempt.seconds = double(Bench_Now() - t0) / 1e9;
        const std::string why = met(attempt.measured) ? std::string() : std::string(disturbance(attempt));
        const bool again = !why.empty() && number < Bench_MeasureAttempts;
        shown(attempt, !again);
        if (!again)
            return attempt;
        std::printf("   the machine was disturbed in these seconds (%s): measuring again (attempt %d of %d)\n", why.c_str(),
                    number + 1, Bench_MeasureAttempts);
    }
}
