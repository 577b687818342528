/*
 * Turns trigger entries into launches. The scale and the toaster kick share propKick, but the
 * scale waits for its animation to call AddForcePlayer, while ToasterKick fires at once when a
 * shape tagged "Toaster" enters. RoomToaster throws two bodies after a short delay, and
 * CanCollapse pushes one with an impulse.
 */
#include "game/props/LaunchProps.h"

#include "game/character/BottleControl.h"
#include "game/props/PropSupport.h"

namespace veggo {

namespace {
constexpr std::string_view kToasterTag = "Toaster";
constexpr eng::Vec3 kToastVelocity{0, 5, 0};

// Jumps are reset first so that the kick counts as a fresh one. A null bottle is ignored, which
// lets callers pass a failed lookup straight in.
void propKick(BottleControl* bottle) {
  if (!bottle) return;
  bottle->ResetJumps();
  bottle->Kick();
}
}  // namespace

// ---------------------------------------------------------------- Hakari

void Hakari::onTriggerEnter(const eng::TriggerEvent& e) {
  if (!shapeTagged(e, kPlayerTag)) return;
  if (_animator) _animator->setTrigger("anim");
  player = e.other;
  isStay = true;
}

void Hakari::onTriggerExit(const eng::TriggerEvent& e) {
  if (shapeTagged(e, kPlayerTag)) isStay = false;
}

void Hakari::AddForcePlayer() {
  // The character may have left since the animation started; player stays set after an exit, so
  // isStay decides.
  if (!isStay || !player) return;
  propKick(player->object().getComponent<BottleControl>());
}

// ---------------------------------------------------------------- RoomToaster

void RoomToaster::onTriggerEnter(const eng::TriggerEvent& e) {
  if (shapeTagged(e, kPlayerTag)) startRoutine(popToasts());
}

eng::Routine RoomToaster::popToasts() {
  // The toasts are freed from kinematic mode before the wait, so they are ordinary dynamic bodies
  // when the velocity is set.
  if (firstToast) firstToast->setKinematic(false);
  if (secondToast) secondToast->setKinematic(false);
  co_await eng::waitSeconds(animDelay);
  if (firstToast) firstToast->setVelocity(kToastVelocity);
  if (secondToast) secondToast->setVelocity(kToastVelocity);
}

void RoomToaster::onDeactivate() {
  if (firstToast) firstToast->setKinematic(true);
  if (secondToast) secondToast->setKinematic(true);
}

// ---------------------------------------------------------------- ToasterKick

void ToasterKick::onTriggerEnter(const eng::TriggerEvent& e) {
  if (!shapeTagged(e, kToasterTag)) return;
  propKick(bottle ? bottle.get() : BottleControl::Instance.get());
}

// ---------------------------------------------------------------- CanCollapse

void CanCollapse::onTriggerEnter(const eng::TriggerEvent& e) {
  if (!shapeTagged(e, kPlayerTag) || !JumpOutCan) return;
  if (auto* b = JumpOutCan->getComponent<eng::PhysicsBody>()) b->addForce(jumpVector3, eng::ForceMode::Impulse);
}

}  // namespace veggo
