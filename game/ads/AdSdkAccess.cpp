/*
 * Looks up the engine's ad SDK and warns at most once per context when there is none; callers must
 * check the result for null.
 */
#include "game/ads/AdSdkAccess.h"

#include "engine/core/context.h"
#include "engine/core/log.h"

namespace veggo {

eng::ads::AdSdk* adSdk(eng::Engine& engine) {
  auto* sdk = eng::ads::AdSdk::of(engine);
  // Said once per engine.
  struct Told {
    bool done = false;
  };
  bool& told = eng::Context::current().state<Told>().done;
  if (!sdk && !told) {
    told = true;
    eng::Log::warning("advertising: this engine has no ad SDK; ad calls do nothing");
  }
  return sdk;
}

}  // namespace veggo
