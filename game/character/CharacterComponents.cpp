/*
 * Makes the character, camera, sound and haptic components known to the global registry by name.
 */
#include "game/character/BottleControl.h"

#include <string>

#include "engine/core/registry.h"
#include "game/character/CameraFollow.h"
#include "game/character/CameraViewManager.h"
#include "game/services/AudioManager.h"
#include "game/services/HapticFeedback.h"

namespace veggo {

void registerCharacterComponents() {
  auto& r = eng::ComponentRegistry::global();
  // BottleControl stands for the group: it is added first, so finding it means the rest were
  // handled.
  if (r.has<BottleControl>()) return;

  r.add<BottleControl>("BottleControl");
  r.add<CameraFollow>("CameraFollow");
  r.add<CameraViewManager>("CameraViewManager");
  r.add<AudioManager>("AudioManager");
  r.add<HapticFeedback>("HapticFeedback");
}

}  // namespace veggo
