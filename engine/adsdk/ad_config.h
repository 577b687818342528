#pragma once
// Settings of the ad SDK and its local test ad network: the SDK key, one ad unit per format,
// and how the network answers (fill, latency, display failures, a forced run of outcomes).
// Read from content/config/ads.json; "--ads KEY=VALUE,..." overrides single values.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng::ads {

enum class AdFormat { Banner = 0, MRec = 1, Interstitial = 2, Rewarded = 3 };
constexpr int kFormatCount = 4;
// "banner", "mrec", "interstitial", "rewarded" (the trace and the configuration use these).
const char* formatName(AdFormat f);
std::optional<AdFormat> formatFromName(std::string_view name);

// Longest wait before an interstitial's close button, and longest rewarded ad, in seconds.
inline constexpr float kMaxAdSeconds = 30.f;

struct AdConfig {
  std::string sdkKey;                            // 86 of [A-Za-z0-9_-]
  std::array<std::string, kFormatCount> units;   // 16 lowercase hex digits each, all different
  std::array<float, kFormatCount> fill{1, 1, 1, 1};  // share of loads that get an ad, 0..1
  float latency = 1.f;         // seconds from a load request to its answer (real time)
  float displayFail = 0.f;     // share of shows that fail to display, 0..1
  // Forced answers, used up in order before the random source is asked: "fill" / "nofill"
  // for loads of the full-screen formats, "ok" / "fail" for their shows.
  std::vector<std::string> forcedLoads, forcedShows;
  uint64_t seed = 1;
  bool watchAuto = false;      // every full-screen ad closes itself at its end
  float closeDelay = 2.f;      // seconds before an interstitial's close button appears
  float rewardLength = 5.f;    // seconds a rewarded ad must run to pay
  float bannerRefresh = 30.f;  // seconds between banner reloads

  const std::string& unit(AdFormat f) const { return units[static_cast<int>(f)]; }
};

// Form checks shared by the file and the overrides.
bool isValidSdkKey(std::string_view key);
bool isValidUnitId(std::string_view id);

// Parses the file's JSON. On a fault returns nullopt with `error` naming the field.
std::optional<AdConfig> parseAdConfig(const nlohmann::json& j, std::string& error);
// Reads and parses a file; `error` starts with the file's path.
std::optional<AdConfig> loadAdConfig(const std::filesystem::path& file, std::string& error);
// Applies "KEY=VALUE,..." (keys: fill, fill.<format>, latency, displayFail, loads, shows,
// seed, watch, closeDelay, rewardLength; list values are separated by '/'). Nothing changes
// when any part is bad; `error` names it.
bool applyAdOverrides(AdConfig& config, std::string_view text, std::string& error);

}  // namespace eng::ads
