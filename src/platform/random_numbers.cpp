#include "platform/random_numbers.h"

#include <cmath>
#include <cstdint>

namespace {

std::uint64_t GeneratorState = 0x853C49E6748FEA9BULL;

}  // namespace

void SeedRandom(double clockSeconds) {
  // The reading in millionths of a second identifies it exactly at the clock's resolution.
  GeneratorState =
      static_cast<std::uint64_t>(std::llround(clockSeconds * 1e6)) * 0x9E3779B97F4A7C15ULL +
      0x853C49E6748FEA9BULL;
}

double RandomFraction() {
  // splitmix64: good enough statistics for drawing cells and questions.
  std::uint64_t z = (GeneratorState += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) / 9007199254740992.0;  // 53 bits into [0, 1)
}
