/*
 * Takes the shortest scientific digits of a float apart and lays them out again as plain or
 * exponent text.
 */
#include "game/base/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/core/to_chars.h"

namespace veggo {

std::string formatFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";

  // Shortest round-trip digits, in scientific form: "-1.2345e+08".
  const std::string text = eng::shortestScientific(value);
  std::string_view sci(text);

  bool negative = !sci.empty() && sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  int exp10 = std::atoi(std::string(sci.substr(e + 1)).c_str());

  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  // Negative zero keeps its sign and comes out as "-0".
  if (digits == "0") return out + "0";

  // value = 0.d1d2d3... x 10^scale
  int scale = exp10 + 1;
  int maxDigits = std::max(static_cast<int>(digits.size()), 9);
  // 1e8 has scale 9 and stays plain, 1e9 has scale 10 and becomes "1E+09"; 0.0001 has scale -3 and
  // stays plain, 0.000015 has scale -4 and becomes "1.5E-05".
  if (scale > maxDigits || scale < -3) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    int ex = scale - 1;
    out += ex < 0 ? "E-" : "E+";
    int a = std::abs(ex);
    if (a < 10) out += '0';
    out += std::to_string(a);
    return out;
  }
  if (scale <= 0) {
    out += "0.";
    // 0.0123 has digits "123" and scale -1, so one zero goes in after the point.
    out.append(static_cast<size_t>(-scale), '0');
    out += digits;
    return out;
  }
  // Whole numbers: 1200 has digits "12" and scale 4, so two zeros are appended.
  if (static_cast<int>(digits.size()) <= scale) {
    out += digits;
    out.append(static_cast<size_t>(scale) - digits.size(), '0');
    return out;
  }
  // 12.5 has digits "125" and scale 2, which splits into "12" and "5".
  out += digits.substr(0, static_cast<size_t>(scale));
  out += '.';
  out += digits.substr(static_cast<size_t>(scale));
  return out;
}

}  // namespace veggo
