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
      .fields([](BottleControl& c, eng::FieldVisitor& v) {
        v.field("firstKickPower", c.firstKickPower);
        v.field("firstKickVector", c.firstKickVector);
        v.field("firstKickVectorVirtical", c.firstKickVectorVirtical);
        v.field("secondKickPower", c.secondKickPower);
        v.field("secondKickVector", c.secondKickVector);
        v.field("torqPower", c.torqPower);
        v.field("overshootTimeKoeff", c.overshootTimeKoeff);
        v.field("gravity", c.gravity);
        v.field("speedKoeff", c.speedKoeff);
        v.field("body", c.body);
        v.field("isInAir", c.isInAir);
        v.field("JumpParticle", c.JumpParticle);
        v.field("VegAnim", c.VegAnim);
        v.field("isGarterMode", c.isGarterMode);
        v.field("onVirticalJump", c.onVirticalJump);
        v.field("count", c.count);
      })
      .op("KickInput", &BottleControl::KickInput)
      .op("Kick", &BottleControl::Kick)
      .op("ResetJumps", &BottleControl::ResetJumps)
      .op("Miss", &BottleControl::Miss)
      .op("EnableMask", static_cast<void (BottleControl::*)()>(&BottleControl::EnableMask));

  r.add<CameraFollow>("CameraFollow").fields([](CameraFollow& c, eng::FieldVisitor& v) {
    v.field("trackingObject", c.trackingObject);
    v.field("offset", c.offset);
    v.field("speed", c.speed);
    v.field("NoTrackFlag", c.NoTrackFlag);
    v.field("InGameCamera", c.InGameCamera);
  });

  r.add<CameraViewManager>("CameraViewManager")
      .fields([](CameraViewManager& c, eng::FieldVisitor& v) {
        v.field("viewAdjustCameras", c.viewAdjustCameras);
        v.field("setOrthographicSizeNum", c.setOrthographicSizeNum);
      })
      .op("AdjustFieldOfViewByScreenAspect", &CameraViewManager::AdjustFieldOfViewByScreenAspect);

  r.add<AudioManager>("AudioManager")
      .fields([](AudioManager& c, eng::FieldVisitor& v) {
        v.field("jump", c.jump);
        v.field("gameover", c.gameover);
        v.field("clear", c.clear);
        v.field("clear2", c.clear2);
        v.field("drumroll", c.drumroll);
        v.field("people", c.people);
        v.field("btn", c.btn);
      })
      .opWithArg("PlaySound", [](AudioManager& c, std::string_view key) { c.PlaySound(key); });

  r.add<HapticFeedback>("HapticFeedback")
      .fields([](HapticFeedback&, eng::FieldVisitor&) {})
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
