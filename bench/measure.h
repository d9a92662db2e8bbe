#pragma once
// What every benchmark measures with: this process's resident memory,
// quantiles of a run of timings, and the processor time the machine's host
// took. Qt Core only, so that the bare window the timing benchmark compares
// with can use it and stay bare.
#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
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
