#pragma once
// Screens to test layouts on: size in pixels and the safe area (origin bottom left).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/device.h"

namespace eng {

struct DeviceProfile {
  std::string name;
  int width = 0, height = 0;
  RectPx safeArea;
};

// "phone" 1080x1920, "phone-notch" 1080x2340 with the top 80 pixels unsafe, "phone-wide"
// 1440x2560, "tablet" 1536x2048; nothing for other names.
std::optional<DeviceProfile> deviceProfile(std::string_view name);
std::vector<std::string> deviceProfileNames();

// Sets the current device's screen and safe area to the profile's.
void applyDeviceProfile(const DeviceProfile& p);

}  // namespace eng
