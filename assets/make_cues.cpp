// Writes the three sound cues of the game as 16-bit mono PCM wave files:
//   clock.wav  a short, dry tick for every flashed number (45 ms, so that it
//              is over well before the next number even at 100 ms)
//   hit.wav    a bright rising chime for a right answer
//   miss.wav   a low falling pair of tones for a wrong answer
// Everything is computed here, so that no sound of unknown origin ships
// with the program. Usage: make_cues <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 44100;

struct Partial {
    double frequency;
    double level;
};

// One struck note: partials under a fast attack and an exponential decay.
struct Note {
    double start;    // seconds
    double length;   // seconds
    double attack;   // seconds
    double decay;    // time constant, seconds
    double level;
    std::vector<Partial> partials;
};

std::vector<double> render(const std::vector<Note>& notes, double seconds)
{
    std::vector<double> out(static_cast<std::size_t>(seconds * Rate), 0.0);
    for (const Note& n : notes) {
        const auto first = static_cast<std::size_t>(n.start * Rate);
        const auto count = static_cast<std::size_t>(n.length * Rate);
        for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double t = double(i) / Rate;
            double envelope = t < n.attack ? t / n.attack : std::exp(-(t - n.attack) / n.decay);
            // The last 4 ms of every note fade to silence: no click at its end.
            const double left = n.length - t;
            if (left < 0.004)
                envelope *= left / 0.004;
            double v = 0;
            for (const Partial& p : n.partials)
                v += p.level * std::sin(2 * std::numbers::pi * p.frequency * t);
            out[first + i] += n.level * envelope * v;
        }
    }
    return out;
}

void put16(std::string& s, std::uint16_t v)
{
    s += char(v & 0xFF);
    s += char(v >> 8);
}

void put32(std::string& s, std::uint32_t v)
{
    put16(s, std::uint16_t(v & 0xFFFF));
    put16(s, std::uint16_t(v >> 16));
}

bool write(const std::string& path, const std::vector<double>& samples)
{
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string s = "RIFF";
    put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);         // PCM
    put16(s, 1);         // mono
    put32(s, Rate);
    put32(s, Rate * 2);  // bytes per second
    put16(s, 2);         // bytes per frame
    put16(s, 16);        // bits per sample
    s += "data";
    put32(s, dataBytes);
    for (double v : samples) {
        const double clipped = std::fmax(-1.0, std::fmin(1.0, v));
        put16(s, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clipped * 32767))));
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(s.data(), static_cast<std::streamsize>(s.size()));
    return bool(f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];

    // A woodblock-like tick: a high fundamental with two quieter overtones,
    // struck and gone within 45 ms.
    const auto clock = render({{0.0, 0.045, 0.0015, 0.009, 0.62, {{1250, 1.0}, {2500, 0.4}, {3760, 0.15}}}}, 0.045);

    // C6 then G6, bell-like, the second ringing on.
    const std::vector<Partial> bell{{1.0, 1.0}, {2.0, 0.3}, {3.0, 0.1}};
    auto pitched = [](const std::vector<Partial>& shape, double f) {
        std::vector<Partial> out;
        for (const Partial& p : shape)
            out.push_back({p.frequency * f, p.level});
        return out;
    };
    const auto hit = render({{0.0, 0.16, 0.003, 0.09, 0.42, pitched(bell, 1046.5)},
                             {0.09, 0.36, 0.003, 0.12, 0.42, pitched(bell, 1568.0)}},
                            0.45);

    // A3 falling to E3, round and soft, with odd overtones.
    const std::vector<Partial> reed{{1.0, 1.0}, {3.0, 0.25}, {5.0, 0.08}};
    const auto miss = render({{0.0, 0.22, 0.008, 0.16, 0.5, pitched(reed, 220.0)},
                              {0.18, 0.37, 0.008, 0.2, 0.5, pitched(reed, 164.8)}},
                             0.55);

    bool ok = write(folder + "/clock.wav", clock);
    ok = write(folder + "/hit.wav", hit) && ok;
    ok = write(folder + "/miss.wav", miss) && ok;
    if (!ok)
        std::fprintf(stderr, "could not write the cues into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
