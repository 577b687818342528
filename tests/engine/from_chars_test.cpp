#include "engine/core/from_chars.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Ours must read what the standard library's from_chars reads, where it has one: the same end,
// the same error, the same value (bit for bit), and an untouched value on an error.
template <class T>
void expectSameAsStandard(const std::string& text) {
  SCOPED_TRACE("'" + text + "' as " + (sizeof(T) == 4 ? "float" : "double"));
  const char* b = text.data();
  const char* e = b + text.size();
  T ours = T(-7), theirs = T(-7);
  auto r1 = eng::fromChars(b, e, ours);
  auto r2 = std::from_chars(b, e, theirs);
  EXPECT_EQ(r1.ptr - b, r2.ptr - b);
  EXPECT_EQ(r1.ec, r2.ec);
  if (std::isnan(theirs)) {
    EXPECT_TRUE(std::isnan(ours));
  } else {
    EXPECT_EQ(std::memcmp(&ours, &theirs, sizeof(T)), 0) << ours << " vs " << theirs;
  }
}

const char* const kTexts[] = {
    "0",       "1",        "-1",     "1.5",    "0.1",   "3.14159265358979323846", "1e10",  "1E-5",   "-0",
    ".5",      "5.",       "1e",     "1e+",    "2.5x",  "12 34",    "0x1A",    "-0x1",   "  1",     "+1",
    "",        "-",        ".",      "abc",    "inf",   "-inf",     "infinity", "nan",   "NaN",     "1e40",
    "1e400",   "-1e400",   "1e-50",  "0.016666", "7.400000095367432", "123456789012345678901234567890",
};

TEST(FromChars, ReadsFloatingPointAsTheStandardOneDoes) {
  for (const char* t : kTexts) {
    expectSameAsStandard<float>(t);
    expectSameAsStandard<double>(t);
  }
}

TEST(FromChars, IgnoresADecimalCommaLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  // Any installed locale with a comma will do; without one the check still runs in "C".
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) break;
  double v = 0;
  std::string t = "2.75";
  auto r = eng::fromChars(t.data(), t.data() + t.size(), v);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(r.ec, std::errc());
  EXPECT_EQ(v, 2.75);
}

TEST(FromChars, WholeNumbersAreTheStandardOnes) {
  int i = 0;
  std::string t = "-42z";
  auto r = eng::fromChars(t.data(), t.data() + t.size(), i);
  EXPECT_EQ(i, -42);
  EXPECT_EQ(r.ptr, t.data() + 3);
  uint64_t big = 0;
  std::string u = "18446744073709551616";
  EXPECT_EQ(eng::fromChars(u.data(), u.data() + u.size(), big).ec, std::errc::result_out_of_range);
}

}  // namespace
