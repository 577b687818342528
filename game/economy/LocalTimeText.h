#pragma once
// Local date and time as the device writes it for its display language: its short date
// pattern, a blank and its long time pattern, and read back by the same rules.
//   Japanese "yyyy/MM/dd HH:mm:ss"   Chinese "yyyy/M/d H:mm:ss"   English "M/d/yyyy h:mm:ss tt"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "game/services/DisplayLanguage.h"

namespace veggo {

const char* LocalTimePattern(DisplayLanguage language);
std::string FormatLocalTime(std::chrono::system_clock::time_point t, DisplayLanguage language);
// nullopt when the text does not follow the pattern or names no real local time.
std::optional<std::chrono::system_clock::time_point> ParseLocalTime(std::string_view text,
                                                                    DisplayLanguage language);

}  // namespace veggo
