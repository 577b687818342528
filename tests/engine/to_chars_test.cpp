#include "engine/core/to_chars.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

// Ours must write what the standard library's to_chars writes, where it has one.
void expectSameAsStandard(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  EXPECT_EQ(eng::shortestText(v), std::string(buf, r.ptr)) << "bits " << std::bit_cast<uint32_t>(v);
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  EXPECT_EQ(eng::shortestScientific(v), std::string(buf, r.ptr)) << "bits " << std::bit_cast<uint32_t>(v);
}

TEST(ToChars, WritesFloatsAsTheStandardOneDoes) {
  const float kValues[] = {0.f, -0.f, 1.f, -1.f, 0.1f, 1.5f, 7.4f, 100.f, 1e7f, 1e8f, 123456789.f, 1e10f,
                           1e-4f, 1e-5f, 0.000123f, 3.4028235e38f, 1.1754944e-38f, 1e-45f, 2.f / 3.f,
                           20.f, 630.f, 1800.f, 0.016666668f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
  for (float v : kValues) expectSameAsStandard(v);
  // And a spread of every kind of float: bit patterns drawn at random.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    float v = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    if (!std::isnan(v)) expectSameAsStandard(v);
  }
}

}  // namespace
