/*
 * Keeps one fixed table of named screens, which the lookups read and hand out as copies; applying
 * one writes it into the current Device.
 */
#include "engine/platform/sdl/profiles.h"

namespace eng {
namespace {

const std::vector<DeviceProfile>& profiles() {
  // Built on the first call, then shared. Safe areas start at the bottom left, so a height of 2260
  // on a 2340 screen leaves the top 80 pixels out.
  static const std::vector<DeviceProfile> p = {
      {"phone", 1080, 1920, {0, 0, 1080, 1920}},
      {"phone-notch", 1080, 2340, {0, 0, 1080, 2260}},
      {"phone-wide", 1440, 2560, {0, 0, 1440, 2560}},
      {"tablet", 1536, 2048, {0, 0, 1536, 2048}},
  };
  return p;
}

}  // namespace

std::optional<DeviceProfile> deviceProfile(std::string_view name) {
  // The match is exact and case-sensitive.
  for (const auto& p : profiles())
    if (p.name == name) return p;
  return std::nullopt;
}

std::vector<std::string> deviceProfileNames() {
  std::vector<std::string> out;
  for (const auto& p : profiles()) out.push_back(p.name);
  return out;
}

void applyDeviceProfile(const DeviceProfile& p) {
  Device& d = Device::current();
  d.setScreen(p.width, p.height);
  d.setSafeArea(p.safeArea);
}

}  // namespace eng
