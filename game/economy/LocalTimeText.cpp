/*
 * Writes a moment as local date and time text and reads such text back, with one pattern per
 * display language driving both directions. The pattern is cut into tokens by the same helper in
 * the formatter and the parser, so a new token has to be handled in both. Text written under one
 * language generally does not parse under another, and the parser answers nullopt instead of
 * guessing.
 */
#include "game/economy/LocalTimeText.h"

#include <cctype>
#include <ctime>

namespace veggo {

namespace {

// The pattern's next token: a run of one letter, or one literal character.
std::string_view token(std::string_view pattern, size_t& i) {
  // "yyyy/MM" yields "yyyy", "/" and "MM" on successive calls. i must be inside the pattern on
  // entry and ends just past the token, which is what moves the callers' loops on.
  size_t start = i;
  char c = pattern[i];
  if (std::isalpha(static_cast<unsigned char>(c)))
    while (i < pattern.size() && pattern[i] == c) ++i;
  else
    ++i;
  return pattern.substr(start, i - start);
}

std::string number(int v, size_t width) {
  // Pads on the left and does not cut: 7 at width 2 gives "07", 12 at width 1 stays "12".
  std::string s = std::to_string(v);
  while (s.size() < width) s.insert(s.begin(), '0');
  return s;
}

// Reads between minDigits and maxDigits digits.
bool readNumber(std::string_view text, size_t& pos, size_t minDigits, size_t maxDigits, int& out) {
  size_t n = 0;
  int v = 0;
  while (pos + n < text.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos + n]))) {
    v = v * 10 + (text[pos + n] - '0');
    ++n;
  }
  // Too few digits leave pos and out untouched. The maxDigits cap keeps v far from overflow.
  if (n < minDigits) return false;
  pos += n;
  out = v;
  return true;
}

}  // namespace

const char* LocalTimePattern(DisplayLanguage language) {
  switch (language) {
    case DisplayLanguage::Japanese: return "yyyy/MM/dd HH:mm:ss";
    case DisplayLanguage::Chinese: return "yyyy/M/d H:mm:ss";
    case DisplayLanguage::English: break;
  }
  return "M/d/yyyy h:mm:ss tt";
}

std::string FormatLocalTime(std::chrono::system_clock::time_point t, DisplayLanguage language) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  std::string_view p = LocalTimePattern(language);
  std::string out;
  for (size_t i = 0; i < p.size();) {
    std::string_view tok = token(p, i);
    // Midnight and noon both read 12 on a 12-hour clock: hour 0 gives 12, 12 gives 12, 15 gives 3.
    int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    if (tok == "yyyy") out += number(tm.tm_year + 1900, 4);
    else if (tok == "MM" || tok == "M") out += number(tm.tm_mon + 1, tok.size());
    else if (tok == "dd" || tok == "d") out += number(tm.tm_mday, tok.size());
    else if (tok == "HH" || tok == "H") out += number(tm.tm_hour, tok.size());
    else if (tok == "hh" || tok == "h") out += number(hour12, tok.size());
    else if (tok == "mm") out += number(tm.tm_min, 2);
    else if (tok == "ss") out += number(tm.tm_sec, 2);
    else if (tok == "tt") out += tm.tm_hour < 12 ? "AM" : "PM";
    else out += tok;
  }
  return out;
}

std::optional<std::chrono::system_clock::time_point> ParseLocalTime(std::string_view text,
                                                                    DisplayLanguage language) {
  std::string_view p = LocalTimePattern(language);
  int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
  int pm = -1;  // -1: a 24-hour field, 0: AM, 1: PM
  bool twelve = false;
  size_t pos = 0;
  for (size_t i = 0; i < p.size();) {
    std::string_view tok = token(p, i);
    bool ok = true;
    // The token's length is the least number of digits: "MM" insists on two, while "M" takes one
    // or two, so both "7" and "12" are read.
    if (tok == "yyyy") ok = readNumber(text, pos, 4, 4, year);
    else if (tok == "MM" || tok == "M") ok = readNumber(text, pos, tok.size(), 2, month);
    else if (tok == "dd" || tok == "d") ok = readNumber(text, pos, tok.size(), 2, day);
    else if (tok == "HH" || tok == "H") ok = readNumber(text, pos, tok.size(), 2, hour);
    else if (tok == "hh" || tok == "h") {
      ok = readNumber(text, pos, tok.size(), 2, hour);
      twelve = true;
    } else if (tok == "mm") ok = readNumber(text, pos, 2, 2, minute);
    else if (tok == "ss") ok = readNumber(text, pos, 2, 2, second);
    else if (tok == "tt") {
      // A failed token returns at the end of its pass, so pos is at most text.size() here and
      // substr cannot throw; at the very end it gives an empty rest.
      std::string_view rest = text.substr(pos);
      if (rest.substr(0, 2) == "AM") pm = 0;
      else if (rest.substr(0, 2) == "PM") pm = 1;
      else ok = false;
      pos += 2;
    } else {
      ok = text.substr(pos, tok.size()) == tok;
      pos += tok.size();
    }
    if (!ok) return std::nullopt;
  }
  // Leftover text after the last token makes the whole text invalid.
  if (pos != text.size()) return std::nullopt;
  if (twelve) {
    if (hour < 1 || hour > 12 || pm < 0) return std::nullopt;
    // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15; the modulo has to come before the 12 is
    // added.
    hour = hour % 12 + (pm == 1 ? 12 : 0);
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 lets mktime work out whether daylight saving time applies on that date.
  tm.tm_isdst = -1;
  // mktime normalizes tm in place, so the requested day and month are kept aside for the
  // comparison below.
  std::tm asked = tm;
  std::time_t tt = std::mktime(&tm);
  if (tt == static_cast<std::time_t>(-1)) return std::nullopt;
  // mktime rolls 31 April into May; such a day does not exist.
  if (tm.tm_mday != asked.tm_mday || tm.tm_mon != asked.tm_mon) return std::nullopt;
  return std::chrono::system_clock::from_time_t(tt);
}

}  // namespace veggo
