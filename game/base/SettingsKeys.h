#pragma once
// The persisted keys and their types; `--set KEY=VALUE` uses this table to type a value.

#include <optional>
#include <string_view>

namespace veggo {

enum class SettingType { Int, Float, String };

namespace keys {
// The title's switches: 1 (or absent) on, 0 off.
inline constexpr const char* kSoundOn = "soundOn";
inline constexpr const char* kVibrationOn = "vibrationOn";
}  // namespace keys

// Type of a known key; nullopt for keys the game does not define.
std::optional<SettingType> settingTypeOf(std::string_view key);

}  // namespace veggo
