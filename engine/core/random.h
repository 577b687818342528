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
  // The generator's whole state, to carry a run's random sequence into another run.
  struct State {
    uint64_t a = 0, b = 0;
  };
  State state() const { return {s_[0], s_[1]}; }
  // An all-zero state would repeat zeros for ever; it is refused (returns false).
  bool setState(State s) {
    if (s.a == 0 && s.b == 0) return false;
    s_[0] = s.a, s_[1] = s.b;
    return true;
  }

 private:
  uint64_t s_[2];
};

}  // namespace eng
