// The pseudo-random number source: uniform fractions from a generator seeded with a clock
// reading.
#pragma once

// Seeds the generator from a clock reading (seconds since midnight with its fraction); equal
// readings give equal sequences.
void SeedRandom(double clockSeconds);
// The next uniform value in [0, 1).
double RandomFraction();
