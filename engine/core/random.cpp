/*
 * Turns a seed into two state words and steps them with integer operations, from which both
 * range() forms draw.
 */
#include "engine/core/random.h"

namespace eng {

static uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void Random::setSeed(uint64_t seed) {
  uint64_t x = seed;
  // Each call advances x and the mixing is one-to-one, so the two words differ and cannot both be
  // zero.
  s_[0] = splitmix(x);
  s_[1] = splitmix(x);
}

uint32_t Random::next() {
  // xorshift128+
  uint64_t a = s_[0];
  const uint64_t b = s_[1];
  s_[0] = b;
  a ^= a << 23;
  s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
  return static_cast<uint32_t>((s_[1] + b) >> 32);
}

float Random::range(float a, float b) {
  // 24 bits fit a float exactly; dividing by the largest value makes 1 reachable.
  constexpr uint32_t kMax = (1u << 24) - 1;
  float u = static_cast<float>(next() >> 8) / static_cast<float>(kMax);
  return a + (b - a) * u;
}

int Random::range(int a, int b) {
  if (b <= a) return a;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  return static_cast<int>(a + static_cast<int64_t>(next() % span));
}

}  // namespace eng
