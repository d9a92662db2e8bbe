#pragma once
// What every benchmark measures with: this process's resident memory and
// quantiles of a run of timings. Qt Core only, so that the bare window the
// timing benchmark compares with can use it and stay bare.
#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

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
