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
  if (r.has<BottleControl>()) return;

  r.add<BottleControl>("BottleControl")
      .op("KickInput", &BottleControl::KickInput)
      .op("Kick", &BottleControl::Kick)
      .op("ResetJumps", &BottleControl::ResetJumps)
      .op("Miss", &BottleControl::Miss)
      .op("EnableMask", static_cast<void (BottleControl::*)()>(&BottleControl::EnableMask));

  r.add<CameraFollow>("CameraFollow");

  r.add<CameraViewManager>("CameraViewManager")
      .op("AdjustFieldOfViewByScreenAspect", &CameraViewManager::AdjustFieldOfViewByScreenAspect);

  r.add<AudioManager>("AudioManager")
      .opWithArg("PlaySound", [](AudioManager& c, std::string_view key) { c.PlaySound(key); });

  r.add<HapticFeedback>("HapticFeedback")
      .op("DoNotificationHapticError", &HapticFeedback::DoNotificationHapticError)
      .op("DoNotificationHapticSuccess", &HapticFeedback::DoNotificationHapticSuccess)
      .op("DoNotificationHapticWarning", &HapticFeedback::DoNotificationHapticWarning)
      .op("DoSelectionHaptic", &HapticFeedback::DoSelectionHaptic)
      .op("DoLightImapactHaptic", &HapticFeedback::DoLightImapactHaptic)
      .op("DoMediumImapactHaptic", &HapticFeedback::DoMediumImapactHaptic)
      .op("DoHeavyImapactHaptic", &HapticFeedback::DoHeavyImapactHaptic)
      .opWithArg("DoHaptic", [](HapticFeedback&, std::string_view) { HapticFeedback::DoHaptic(); })
      .opWithArg("DoFallbackHapticNope", [](HapticFeedback&, std::string_view) { HapticFeedback::DoFallbackHapticNope(); });
}

}  // namespace veggo
