#pragma once
// The program's one source of chance. Rounds reseed it from the clock; tests
// seed it or feed it the exact fractions a scenario needs.
#include <QtGlobal>
#include <vector>

// Reseeds the shared generator from the clock.
void Rnd_Reseed();
// The next fraction in [0, 1): a fed fraction if any are queued, else the generator's.
double Rnd_Next();

// For tests: a fixed seed, and a queue of fractions served before the generator.
void Rnd_Seed(quint64 seed);
void Rnd_Feed(const std::vector<double>& fractions);
qsizetype Rnd_FedLeft();
