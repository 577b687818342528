#pragma once
// Seedable random numbers with a fixed algorithm, so a seed gives the same run everywhere.

#include <cstdint>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { setSeed(seed); }
  void setSeed(uint64_t seed);
  uint32_t next();
  // Uniform float in [a, b], both ends included.
  float range(float a, float b);
  // Uniform whole number in [a, b); returns a when b <= a.
  int range(int a, int b);

 private:
  uint64_t s_[2];
};

}  // namespace eng
