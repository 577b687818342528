/*
 * Turns the player's entry into a trigger volume into the level-complete sequence. onTriggerEnter
 * does the instant steps in one pass, from the trace event to the sound, and starts two routines,
 * Vib and FinishJump, which then run side by side in scaled time. Scene objects are tested before
 * use, so a missing one costs its own step and the rest still happen.
 */
#include "game/flow/FinishTrigger.h"

#include <nlohmann/json.hpp>

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "game/character/BottleControl.h"
#include "game/character/CameraFollow.h"
#include "game/base/UI.h"
#include "game/services/AndroidVibration.h"
#include "game/services/AudioManager.h"
#include "game/world/WorldControl.h"

namespace veggo {

namespace {
constexpr eng::Vec3 kFinishKick{4.f, 9.f, 0.f};
constexpr int kPulseMs = 6;
}  // namespace

void FinishTrigger::onTriggerEnter(const eng::TriggerEvent& e) {
  eng::Object* other = e.otherObject();
  if (!other || !other->compareTag("Player")) return;

  eng::Log::info("Bottle was reached the finish point");
  nlohmann::json fields = {{"object", other->name()}};
  // The level number is added only when a WorldControl exists, so a finish event can lack it.
  if (WorldControl::Instance) fields["currentLevel"] = WorldControl::Instance->currentLevel;
  eng::Trace::emit("finish", fields);

  if (confettis) {
    confettis->play();
    confettis->emit(confettisAmount);
  } else {
    eng::Log::warning("FinishTrigger: confettis is not set; no burst", object().name());
  }

  if (UI* ui = UI::instance.get()) {
    setRootActive(ui->inGame, false);
    setRootActive(ui->levelComplete, true);
  } else {
    eng::Log::warning("FinishTrigger: no UI in the scene; screens unchanged", object().name());
  }

  if (BottleControl::Instance) BottleControl::Instance->EnableMask();

  if (CameraFollow::Instance && CameraFollow::Instance->InGameCamera)
    CameraFollow::Instance->InGameCamera->follow.reset();

  startRoutine(Vib());

  if (AudioManager::Instance) AudioManager::Instance->PlaySound("clear");

  startRoutine(FinishJump(other));
}

eng::Object* FinishTrigger::roomRightWall() const {
  // A finish copied into a room cannot point at the room's objects from its template.
  eng::Object* room = object().parent();
  if (!room) return nullptr;
  for (const char* name : {"WallRight", "RightWall"})
    if (eng::Object* w = room->find(name)) return w;
  return nullptr;
}

eng::Routine FinishTrigger::Vib() {
  co_await eng::waitSeconds(0.3);
  for (int i = 0; i < 4; ++i) {
    if (BottleControl::Instance)
      BottleControl::Instance->Vibrate(kPulseMs);
    else
      AndroidVibration::Vibrate(kPulseMs);  // the character may be gone; the buzz is not its own
    co_await eng::waitSeconds(0.1);
  }
}

// The reference is taken by value because the routine outlives the call that started it.
eng::Routine FinishTrigger::FinishJump(eng::Ref<eng::Object> jumpObject) {
  if (!jumpObject) co_return;
  eng::Transform& t = jumpObject->transform();
  const eng::Vec3 p = t.position();
  const float finishY = transform().position().y;
  // Height is only ever raised: with the finish at y 2, a character at 1.5 moves to 2 and one at 3
  // stays. x and z are kept.
  if (p.y < finishY) t.setPosition({p.x, finishY, p.z});

  // A wall found by name is stored in the field, so a later entry reuses it without searching
  // again.
  if (!rightWall) rightWall = roomRightWall();
  if (rightWall)
    rightWall->setActive(false);
  else
    eng::Log::warning("FinishTrigger: rightWall is not set; the room stays closed", object().name());

  eng::Ref<BottleControl> bottle = jumpObject->getComponent<BottleControl>();
  // The tagged collider may sit on a child of the character, so its parents are searched too.
  if (!bottle) bottle = jumpObject->getComponentInParent<BottleControl>();
  if (!bottle) {
    eng::Log::warning("FinishTrigger: '" + jumpObject->name() + "' has no BottleControl; no finish hops",
                      object().name());
    co_return;
  }
  bottle->firstKickVector = kFinishKick;
  bottle->secondKickVector = kFinishKick;

  co_await eng::waitSeconds(0.3);
  // The character can be destroyed during a wait, so the reference is tested again after each one
  // before it is used.
  if (!bottle) co_return;
  bottle->KickInput();
  co_await eng::waitSeconds(0.6);
  if (!bottle) co_return;
  bottle->KickInput();
}

}  // namespace veggo
