#pragma once
// The desktop platform in one include: window loop, offscreen screenshots, device profiles,
// fonts. The same names are offered as eng::sdl::... for callers that prefer the qualifier.

#include "engine/platform/sdl/fonts.h"
#include "engine/platform/sdl/profiles.h"
#include "engine/platform/sdl/window.h"

namespace eng::sdl {
using eng::applyDeviceProfile;
using eng::DeviceProfile;
using eng::deviceProfile;
using eng::deviceProfileNames;
using eng::displayProblem;
using eng::installFontMeasurer;
using eng::renderScreenshot;
using eng::runWindow;
using eng::WindowOptions;
}  // namespace eng::sdl
