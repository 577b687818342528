/*
 * Answers questions about the device from stored values, so a run can be given its own screen,
 * language and clock. Where no override is set, safeArea() falls back to the whole screen and
 * now() to the system clock. The vibration calls form a chain in which each takes the handle
 * returned before it, and only a "vibrator" handle reaches the pulse handler.
 */
#include "engine/device/device.h"

#include <cctype>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "engine/core/context.h"

namespace eng {

const char* systemLanguageName(SystemLanguage l) {
  switch (l) {
    case SystemLanguage::English: return "English";
    case SystemLanguage::Japanese: return "Japanese";
    case SystemLanguage::Chinese: return "Chinese";
    case SystemLanguage::ChineseSimplified: return "ChineseSimplified";
    case SystemLanguage::ChineseTraditional: return "ChineseTraditional";
    case SystemLanguage::Korean: return "Korean";
    case SystemLanguage::French: return "French";
    case SystemLanguage::German: return "German";
    case SystemLanguage::Spanish: return "Spanish";
    case SystemLanguage::Italian: return "Italian";
    case SystemLanguage::Portuguese: return "Portuguese";
    case SystemLanguage::Russian: return "Russian";
    case SystemLanguage::Unknown: return "Unknown";
  }
  // For values cast from outside the enum; with no default above, compilers can warn when an
  // enumerator is left out.
  return "Unknown";
}

SystemLanguage languageFromLocale(std::string_view locale) {
  std::string s;
  // tolower is undefined for negative values, hence the cast to unsigned char first.
  for (char c : locale) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto starts = [&](std::string_view p) { return s.rfind(p, 0) == 0; };
  // "c" is matched whole and "c." as a prefix, so "C.UTF-8" is English but "cs_CZ" goes on to
  // Unknown.
  if (s.empty() || s == "c" || s == "posix" || starts("c.")) return SystemLanguage::English;
  if (starts("ja")) return SystemLanguage::Japanese;
  if (starts("zh")) {
    // Traditional markers are tested first, so "zh_Hant_CN" is Traditional although it also
    // contains "cn".
    if (s.find("tw") != std::string::npos || s.find("hk") != std::string::npos || s.find("hant") != std::string::npos ||
        s.find("mo") != std::string::npos)
      return SystemLanguage::ChineseTraditional;
    if (s.find("cn") != std::string::npos || s.find("sg") != std::string::npos || s.find("hans") != std::string::npos)
      return SystemLanguage::ChineseSimplified;
    return SystemLanguage::Chinese;
  }
  if (starts("ko")) return SystemLanguage::Korean;
  if (starts("fr")) return SystemLanguage::French;
  if (starts("de")) return SystemLanguage::German;
  if (starts("es")) return SystemLanguage::Spanish;
  if (starts("it")) return SystemLanguage::Italian;
  if (starts("pt")) return SystemLanguage::Portuguese;
  if (starts("ru")) return SystemLanguage::Russian;
  if (starts("en")) return SystemLanguage::English;
  return SystemLanguage::Unknown;
}

BridgeObject VibrationBridge::findClass(std::string_view name) {
  ++lookups_;
  return {"class:" + std::string(name)};
}

BridgeObject VibrationBridge::getStaticObjectField(const BridgeObject& cls, std::string_view field) {
  ++lookups_;
  // The look-up is counted even when an empty handle ends the chain here.
  if (!cls) return {};
  return {std::string(field)};
}

BridgeObject VibrationBridge::callObjectMethod(const BridgeObject& obj, std::string_view method, std::string_view arg) {
  ++lookups_;
  if (!obj || method != "getSystemService") return {};
  // The service name becomes the handle's kind: asking for "vibrator" gives the handle
  // callVoidMethod accepts.
  return {std::string(arg)};
}

void VibrationBridge::callVoidMethod(const BridgeObject& obj, std::string_view method, int64_t arg) {
  // Does not count as a look-up; without a pulse handler the call does nothing.
  if (obj.kind == "vibrator" && method == "vibrate" && pulse_) pulse_(arg);
}

Device& Device::current() { return Context::current().state<Device>(); }

void Device::setScreen(int w, int h) {
  // Sizes stay at least one pixel, so a width of 0 is stored as 1.
  screenW_ = w > 0 ? w : 1;
  screenH_ = h > 0 ? h : 1;
}

RectPx Device::safeArea() const {
  if (safeArea_) return *safeArea_;
  return {0, 0, static_cast<float>(screenW_), static_cast<float>(screenH_)};
}

std::chrono::system_clock::time_point Device::now() const {
  return clock_ ? *clock_ : std::chrono::system_clock::now();
}

std::string Device::formatLocalTime(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  std::ostringstream os;
  os << std::put_time(&tm, "%Y/%m/%d %H:%M:%S");
  return os.str();
}

std::optional<std::chrono::system_clock::time_point> Device::parseLocalTime(std::string_view text) {
  std::tm tm{};
  std::istringstream is{std::string(text)};
  is >> std::get_time(&tm, "%Y/%m/%d %H:%M:%S");
  if (is.fail()) return std::nullopt;
  // Lets mktime work out daylight saving for that date; the zero from tm{} would declare standard
  // time and could shift summer times by an hour.
  tm.tm_isdst = -1;
  std::time_t tt = std::mktime(&tm);
  if (tt == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(tt);
}

void Device::reset() {
  screenW_ = 1080;
  screenH_ = 1920;
  safeArea_.reset();
  language_ = SystemLanguage::English;
  clock_.reset();
  reachable_ = true;
  // A fresh bridge has a look-up count of zero and no pulse handler, so the handler must be set
  // again after a reset.
  vibration_ = VibrationBridge();
}

}  // namespace eng
