#pragma once
// How the ad code reaches the engine's ad SDK.

#include "engine/adsdk/adsdk.h"
#include "engine/core/engine.h"

namespace veggo {

// The engine's ad SDK, or null (logged once) when the engine has none.
eng::ads::AdSdk* adSdk(eng::Engine& engine);

}  // namespace veggo
