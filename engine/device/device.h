#pragma once
// What the game may ask of the device it runs on: the screen and its safe area, the system
// language, the local clock, network reachability and the vibration bridge. One per engine
// context, like the phone's runtime; the window, the headless runner and tests set it up.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// Pixels, origin at the bottom left of the screen.
struct RectPx {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const RectPx&) const = default;
};

enum class SystemLanguage {
  English, Japanese, Chinese, ChineseSimplified, ChineseTraditional, Korean, French, German, Spanish,
  Italian, Portuguese, Russian, Unknown
};

const char* systemLanguageName(SystemLanguage l);
// "ja_JP.UTF-8" -> Japanese, "zh_CN" -> ChineseSimplified, "zh_TW"/"zh_HK" -> ChineseTraditional,
// "zh" -> Chinese, "ko" -> Korean ...; empty, "C" and "POSIX" -> English.
SystemLanguage languageFromLocale(std::string_view locale);

// Handle to an object on the far side of the bridge (a class, the activity, a service).
struct BridgeObject {
  std::string kind;  // what it stands for, e.g. "class:com.veggo.Player", "activity", "vibrator"
  explicit operator bool() const { return !kind.empty(); }
};

// Mirrors the phone runtime's calls the game makes to vibrate. Every look-up is counted so
// tests can see that the game does them once.
class VibrationBridge {
 public:
  BridgeObject findClass(std::string_view name);
  BridgeObject getStaticObjectField(const BridgeObject& cls, std::string_view field);
  BridgeObject callObjectMethod(const BridgeObject& obj, std::string_view method, std::string_view arg);
  void callVoidMethod(const BridgeObject& obj, std::string_view method, int64_t arg);

  int lookups() const { return lookups_; }
  // The pulse sink: game controller rumble in the window, a recorded pulse headless.
  void setPulseHandler(std::function<void(int64_t ms)> h) { pulse_ = std::move(h); }

 private:
  int lookups_ = 0;
  std::function<void(int64_t)> pulse_;
};

class Device {
 public:
  // The device of the current context (engine/core/context.h); an engine made after the
  // command line set the screen and language keeps them.
  static Device& current();
  static constexpr bool kInherited = true;

  int screenWidth() const { return screenW_; }
  int screenHeight() const { return screenH_; }
  // Resets the safe area to the full screen unless one was set explicitly.
  void setScreen(int w, int h);
  RectPx safeArea() const;
  void setSafeArea(std::optional<RectPx> area) { safeArea_ = area; }

  SystemLanguage systemLanguage() const { return language_; }
  void setSystemLanguage(SystemLanguage l) { language_ = l; }

  // Local wall clock; tests and the headless runner may pin it.
  std::chrono::system_clock::time_point now() const;
  void setClock(std::optional<std::chrono::system_clock::time_point> fixed) { clock_ = fixed; }
  void advanceClock(std::chrono::system_clock::duration d) {
    if (clock_) *clock_ += d;
  }
  // Local date and time as text in the regional format ("2026/12/23 03:05:26" style).
  static std::string formatLocalTime(std::chrono::system_clock::time_point t);
  static std::optional<std::chrono::system_clock::time_point> parseLocalTime(std::string_view text);

  bool networkReachable() const { return reachable_; }
  void setNetworkReachable(bool r) { reachable_ = r; }

  VibrationBridge& vibration() { return vibration_; }

  // Back to the defaults (tests).
  void reset();

 private:
  int screenW_ = 1080, screenH_ = 1920;
  std::optional<RectPx> safeArea_;
  SystemLanguage language_ = SystemLanguage::English;
  std::optional<std::chrono::system_clock::time_point> clock_;
  bool reachable_ = true;
  VibrationBridge vibration_;
};

}  // namespace eng
