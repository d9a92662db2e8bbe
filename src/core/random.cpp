/*
 * Serves fractions from one shared source, created on first use: queued values first, then a
 * 64-bit Mersenne Twister. Seeding touches only the generator, so fractions still queued are
 * served even after a reseed.
 */
#include "core/random.h"

#include <chrono>
#include <deque>
#include <random>

namespace {

struct Source {
    std::mt19937_64 engine{std::random_device{}()};
    std::deque<double> fed;
};

Source& source()
{
    static Source s;
    return s;
}

} // namespace

void Rnd_Reseed()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count()
        ^ std::chrono::system_clock::now().time_since_epoch().count();
    source().engine.seed(static_cast<quint64>(now));
}

double Rnd_Next()
{
    Source& s = source();
    if (!s.fed.empty()) {
        const double r = s.fed.front();
        s.fed.pop_front();
        return r;
    }
    // 53 random bits over 2^53: exactly uniform on [0, 1), never 1.
    return static_cast<double>(s.engine() >> 11) * 0x1.0p-53;
}

void Rnd_Seed(quint64 seed)
{
    source().engine.seed(seed);
}

void Rnd_Feed(const std::vector<double>& fractions)
{
    // Replaces whatever was still queued; an empty vector clears the queue. Values are served as
    // given, without a range check.
    source().fed.assign(fractions.begin(), fractions.end());
}

qsizetype Rnd_FedLeft()
{
    return static_cast<qsizetype>(source().fed.size());
}
