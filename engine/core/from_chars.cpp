#include "engine/core/from_chars.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace eng::detail {

namespace {

// The "C" locale, so a decimal comma locale never changes what a number means.
locale_t cLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

template <class T, class Parse>
std::from_chars_result parse(const char* first, const char* last, T& out, Parse strto) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  // What from_chars takes: digits, a point, or inf/nan; strtod would also skip space, take '+'
  // and read "0x" as hexadecimal.
  if (p == last || !(isDigit(*p) || *p == '.' || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N'))
    return {first, std::errc::invalid_argument};
  std::string text(first, last);  // strtod wants a terminated string
  if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) text.resize(static_cast<size_t>(p + 1 - first));
  char* end = nullptr;
  errno = 0;
  T v = strto(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  out = v;
  return {stop, std::errc()};
}

}  // namespace

std::from_chars_result fromCharsFloat(const char* first, const char* last, float& out) {
  return parse(first, last, out, [](const char* s, char** e) { return strtof_l(s, e, cLocale()); });
}

std::from_chars_result fromCharsFloat(const char* first, const char* last, double& out) {
  return parse(first, last, out, [](const char* s, char** e) { return strtod_l(s, e, cLocale()); });
}

}  // namespace eng::detail
