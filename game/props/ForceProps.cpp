/*
 * Moves the character's body from trigger and contact callbacks that act on the player tag. On
 * entry the fan just remembers whom it caught; the push is added on later physics steps until the
 * body is out of range. The slope and the running machine overwrite the velocity instead of adding
 * to it, and the last prop flips a flag on BottleControl.
 */
#include "game/props/ForceProps.h"

#include <cmath>

#include "engine/core/log.h"
#include "game/character/BottleControl.h"
#include "game/base/NumberFormat.h"
#include "game/props/PropSupport.h"

namespace veggo {

// ---------------------------------------------------------------- DeskFanBlow

void DeskFanBlow::onActivate() {
  if (windBlowParticles) windBlowParticles->play();
}

void DeskFanBlow::onDeactivate() {
  // Only the wind stops: a character caught before keeps being blown.
  if (windBlowParticles) windBlowParticles->stop();
}

void DeskFanBlow::onTriggerEnter(const eng::TriggerEvent& e) {
  eng::Object* o = shapeObject(e);
  if (!o) return;
  eng::Log::info("Enter tro trigger: " + o->name(), object().name());
  if (!o->compareTag(kPlayerTag)) return;
  eng::Log::info("Fan catched player bottle...", object().name());
  trackingBottle = &o->transform();
  bodyBottle = bodyOf(o);
}

// Falls off linearly along x; height plays no part. With the fan at x = 3 and maxDistance 2, a
// body at x = 4 gets 0.5, at 5 gets 0 and at 6 gets -0.5, which ends the tracking.
float DeskFanBlow::powerAt(float x) const { return 1.f - (x - transform().position().x) / maxDistance; }

void DeskFanBlow::onPhysicsStep() {
  if (!trackingBottle) return;
  const float power = powerAt(trackingBottle->position().x);
  // A zero maxDistance from the scene gives an infinite push; let go rather than fling the body.
  if (power >= 0.f && std::isfinite(power)) {
    if (bodyBottle) bodyBottle->addForce({blowPower * power, 0, 0}, eng::ForceMode::Acceleration);
  } else {
    eng::Log::info("Lost tracking bottle for power " + formatFloat(power), object().name());
    // Stops the blow until the character enters the trigger again.
    trackingBottle = nullptr;
  }
}

// ---------------------------------------------------------------- DownSlope

void DownSlope::onTriggerStay(const eng::TriggerEvent& e) {
  if (!shapeTagged(e, kPlayerTag)) return;
  eng::PhysicsBody* b = bodyOf(shapeObject(e));
  if (!b) return;
  playerBody = b;
  // Replaced on every stay callback, so gravity or a kick cannot build up speed on the slope.
  b->setVelocity(slipVelocity);
}

// ---------------------------------------------------------------- RunningMachine

void RunningMachine::onContactBegin(const eng::Contact& c) {
  if (!contactTagged(c, kPlayerTag)) return;
  eng::PhysicsBody* b = c.otherBody ? c.otherBody : bodyOf(c.other);
  if (!b) return;
  playerBody = b;
  // Set once as the touch begins; other forces may change it afterwards.
  b->setVelocity(runnerVelocity);
}

// ---------------------------------------------------------------- ChangeJumpDirectionTrriger

void ChangeJumpDirectionTrriger::onTriggerEnter(const eng::TriggerEvent& e) {
  if (!shapeTagged(e, kPlayerTag)) return;
  if (auto* bottle = shapeObject(e)->getComponentInChildren<BottleControl>()) bottle->onVirticalJump = true;
}

void ChangeJumpDirectionTrriger::onTriggerExit(const eng::TriggerEvent& e) {
  if (!shapeTagged(e, kPlayerTag)) return;
  if (auto* bottle = shapeObject(e)->getComponentInChildren<BottleControl>()) bottle->onVirticalJump = false;
}

}  // namespace veggo
