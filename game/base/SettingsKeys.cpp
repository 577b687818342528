/*
 * Finds the type of a settings key by exact, case-sensitive comparison with a fixed table.
 */
#include "game/base/SettingsKeys.h"

#include <array>
#include <utility>

namespace veggo {

std::optional<SettingType> settingTypeOf(std::string_view key) {
  // Keep the size equal to the number of rows: a row too many does not compile, one too few leaves
  // a blank entry.
  static constexpr std::array<std::pair<std::string_view, SettingType>, 10> kKeys{{
      {"currentlevel", SettingType::Int},
      {"spawnPosX", SettingType::Float},
      {"coin", SettingType::Int},
      {"gachaCostIndex", SettingType::Int},
      {"skinNum", SettingType::Int},
      {"unlockedData", SettingType::String},
      {"lastTapTime", SettingType::String},
      {"pendingCoin", SettingType::Int},
      {keys::kSoundOn, SettingType::Int},
      {keys::kVibrationOn, SettingType::Int},
  }};
  for (auto& [k, t] : kKeys)
    if (k == key) return t;
  return std::nullopt;
}

}  // namespace veggo
