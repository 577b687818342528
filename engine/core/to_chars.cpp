#include "engine/core/to_chars.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace eng {

namespace {

// "-d.ddde+XX" with the fewest digits that read back as v: printf rounds correctly, so the
// first precision that comes back whole is the shortest.
std::string scientific(float v) {
  char buf[48];
  for (int p = 0; p <= 8; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

}  // namespace

std::string shortestScientific(float v) {
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  return scientific(v);
}

std::string shortestText(float v) {
  if (std::isnan(v) || std::isinf(v)) return shortestScientific(v);
  std::string sci = scientific(v);
  std::string sign = sci[0] == '-' ? "-" : "";
  size_t e = sci.find('e');
  std::string digits;
  for (size_t i = sign.size(); i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  int exp10 = std::atoi(sci.c_str() + e + 1);
  std::string plain;
  if (exp10 >= 0) {
    size_t whole = static_cast<size_t>(exp10) + 1;
    if (digits.size() <= whole) {
      // A whole number is written out exactly, as to_chars does, not padded with zeros.
      char buf[48];
      std::snprintf(buf, sizeof buf, "%.0f", std::fabs(static_cast<double>(v)));
      plain = buf;
    } else {
      plain = digits.substr(0, whole) + "." + digits.substr(whole);
    }
  } else {
    plain = "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + digits;
  }
  plain = sign + plain;
  return plain.size() <= sci.size() ? plain : sci;
}

}  // namespace eng
