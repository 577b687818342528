/*
 * Drives the player character through kicks, flight and landings. KickInput launches the body
 * through Kick, which also fixes the duration and angle of the spin; each physics step then
 * applies gravity and turns the body along that plan until onContactBegin accepts a landing and
 * clears the jump state. Height comes from velocity and forces, while rotation is set directly
 * from a timer. A landing on a losing surface goes on to Miss, which switches screens and blocks
 * further kicks.
 */
#include "game/character/BottleControl.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/render/render.h"
#include "game/base/NumberFormat.h"
#include "game/base/UI.h"
#include "game/character/CharacterLooks.h"
#include "game/services/AndroidVibration.h"
#include "game/services/AudioManager.h"
#include "game/world/WorldControl.h"

namespace veggo {

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kGroundPull = 9.8f;      // downward acceleration while grounded, units/s^2
constexpr float kDustLifetime = 2.f;     // seconds
// A kick on frame 100 makes contacts on frames 100 to 102 no landing, so the surface being left
// cannot end the jump at once; frame 103 counts again.
constexpr int kKickLandingGuardFrames = 3;
}  // namespace

void BottleControl::onCreate() {
  Instance = this;
  groundLayer_ = eng::Physics::layerFromName("Ground");
}

int BottleControl::frameNumber() const { return static_cast<int>(engine().time().frameCount()); }

void BottleControl::playSound(const char* key) {
  if (AudioManager::Instance) AudioManager::Instance->PlaySound(key);
}

void BottleControl::spawnDust(float dy) {
  if (!JumpParticle) return;
  eng::Vec3 p = transform().position();
  if (eng::Object* dust = engine().instantiate(JumpParticle, {p.x, p.y + dy, p.z}))
    engine().destroy(dust, kDustLifetime);
}

// ---------------------------------------------------------------- kicks

void BottleControl::KickInput() {
  // One extra kick is allowed per flight; count is cleared by a landing.
  if (isInAir) {
    if (count == 0) {
      Kick();
      count = 1;
    }
    return;
  }
  if (VegAnim) VegAnim->setBool("Jump", true);
  Kick();
}

void BottleControl::Kick() {
  if (NoJumpFlag) return;
  spawnDust(-0.9f);
  // jumps is raised further down, so + 1 names the kick being made: 1 takes the first-kick vector,
  // later ones the second.
  eng::Vec3 v = GetVelocity(jumps + 1);
  if (body) {
    body->resetInertiaTensor();
    body->setVelocity(v);
    // A negative limit (the default) caps at its absolute value.
    body->setMaxAngularVelocity(torqPower * kDegToRad);
  } else {
    eng::Log::warning("BottleControl: no physics body to kick", object().name());
  }
  // Speed over gravity is the time to the top of the arc: 10 up against a gravity of 20 gives 0.5
  // seconds, then scaled by the overshoot factor. The whole spin is fitted into this time.
  jumpHalfTime = std::fabs(v.y / gravity) * overshootTimeKoeff;
  jumpTimer = 0;
  startAngle = NormBodyAngle();
  // This is the amount to turn, not the end angle: from 30 degrees it is 330, which ends upright
  // at 360. A turn under 90 degrees, or a kick in mid-air, gets a full extra turn, so starting at
  // 300 gives 60 + 360 = 420.
  finishAngle = 360.f - NormBodyAngle();
  if (finishAngle < 90.f || isInAir) finishAngle += 360.f;
  // Must follow the finishAngle test, which needs to know whether the character was airborne
  // before this kick.
  isInAir = true;
  jumps += 1;
  lastKickFrame = frameNumber();
  playSound("jump");
}

eng::Vec3 BottleControl::GetVelocity(int jumpNumber) const {
  if (jumpNumber == 1) return (onVirticalJump ? firstKickVectorVirtical : firstKickVector) * firstKickPower;
  return secondKickVector * secondKickPower;
}

float BottleControl::NormBodyAngle() const {
  const eng::Transform& t = body ? body->transform() : transform();
  // The z angle is negated here and negated back when SmartPathUpdate writes the rotation.
  return eng::normalizeAngle(-t.eulerAngles().z);
}

// ---------------------------------------------------------------- flight

void BottleControl::onFrame() {
  auto& in = engine().input();
  constexpr eng::KeyId kSlow = eng::keyId("LShift");
  // Normal speed is restored only on the release frame, so while the key is untouched a time scale
  // set elsewhere stays as it is.
  if (in.held(kSlow))
    engine().time().setTimeScale(0.01f);
  else if (in.releasedThisFrame(kSlow))
    engine().time().setTimeScale(1.f);
}

void BottleControl::onPhysicsStep() {
  if (body) {
    if (isInAir) {
      body->addForce({0, -gravity, 0}, eng::ForceMode::Acceleration);
      eng::Vec3 v = body->velocity();
      // The launch speed of the latest kick is the ceiling for upward speed, so a collision cannot
      // throw the character up faster than its kick did.
      float cap = GetVelocity(jumps).y;
      if (v.y > cap) {
        eng::Log::warning("Catched vy as " + formatFloat(v.y), object().name());
        v.y = cap;
      }
      body->setVelocity(v);
    } else {
      body->addForce({0, -kGroundPull, 0}, eng::ForceMode::Acceleration);
    }
  }
  SmartPathUpdate();
}

void BottleControl::SmartPathUpdate() {
  if (!isInAir) return;
  // A floor of 1 keeps the exponent below between 0 and 1, so the turn starts fast and eases out:
  // with 2, a quarter of the time already gives half of the turn.
  if (speedKoeff <= 1.f) speedKoeff = 1.f;
  // A flight without a kick (airborne from the scene) has no duration: hold the end angle.
  float p = jumpHalfTime > 0.f ? eng::fmath::pow(jumpTimer / jumpHalfTime, 1.f / speedKoeff) : 1.f;
  float turned = eng::lerp(0.f, finishAngle, p);
  jumpTimer += engine().time().physicsStep();
  // Holding the timer at the end keeps p at 1, so the final angle is held until a landing.
  if (jumpTimer > jumpHalfTime) jumpTimer = jumpHalfTime;
  if (body) body->moveRotation(eng::Quat::euler(0, 0, -(startAngle + turned)));
}

// ---------------------------------------------------------------- contacts

void BottleControl::onContactBegin(const eng::Contact& c) {
  eng::Object* other = c.other;
  // The contact may name no object of its own; the collider's owner then stands in.
  if (!other && c.otherCollider) other = &c.otherCollider->object();
  const std::string otherName = other ? other->name() : std::string();
  eng::Log::info(otherName, object().name());
  playSound("chakuchi");  // no clip of that name: landings are silent

  // Runs before the landing tests, so a wall touched in flight also gives dust and vibration
  // without ending the flight.
  if (isInAir) {
    spawnDust(-1.f);
    if (VegAnim) VegAnim->setBool("Jump", false);
    Vibrate(6);
  }

  const int frame = frameNumber();
  if (std::abs(lastKickFrame - frame) < kKickLandingGuardFrames) return;
  if (c.points.empty()) return;
  const eng::Vec3 n = c.points.front().normal;
  const float angle = eng::fmath::atan2(n.y, n.x) * kRadToDeg;
  // Only surfaces facing up, at most 75 degrees from level, are landings.
  if (angle <= 15.f || angle >= 165.f) return;
  // Touching several colliders in one frame counts as a single landing.
  if (lastCollideFrame == frame) return;

  if (body) {
    eng::Vec3 v = body->velocity();
    body->resetInertiaTensor();
    body->setInertiaTensorRotation(eng::Quat::identity());
    // Sideways speed is dropped so the character does not slide on; vertical speed is kept.
    body->setVelocity({0, v.y, v.z});
    body->setAngularVelocity(0);
  }
  jumps = 0;
  isInAir = false;
  lastCollideFrame = frame;
  count = 0;

  if (!other) return;
  if (otherName.find("Floor") != std::string::npos && !isGarterMode) Miss();
  // A negative layer number is kept from matching anything.
  if (groundLayer_ >= 0 && other->layer() == groundLayer_ && !isGarterMode) Miss();
  // A landing on the catch plate takes the character out of the level: the attempt is over.
  if (otherName.find("UkeZara") != std::string::npos) {
    Miss();
    // Comes after Miss, which still reads this object's position for the checkpoint and the trace.
    engine().destroy(&object());
  }
}

// ---------------------------------------------------------------- miss and services

void BottleControl::Miss() {
  // Once the level complete screen is up the level is won; the finish hops may still end on a
  // floor, and that must not open the fail screens over it.
  if (UI* ui = UI::instance.get(); ui && ui->levelComplete && ui->levelComplete->activeSelf()) {
    eng::Log::info("BottleControl: the level is complete; a floor touch does not fail it", object().name());
    return;
  }
  WorldControl* world = WorldControl::Instance.get();
  if (world)
    world->LastCheckpoint = transform().position();
  else
    eng::Log::warning("BottleControl: no WorldControl in the scene; showing the fail screen", object().name());
  if (UI* ui = UI::instance.get()) {
    setRootActive(ui->inGame, false);
    // Only random levels offer to continue; other scene types, or a scene without a WorldControl,
    // show the fail screen.
    if (world && world->CurrentSceneType == WorldControl::SceneType::Random)
      setRootActive(ui->continueLevel, true);
    else
      setRootActive(ui->levelFail, true);
  } else {
    eng::Log::warning("BottleControl: no UI in the scene; no screen to show", object().name());
  }
  playSound("gameover");
  // Kick returns at once while this is set, so input after a miss launches nothing.
  NoJumpFlag = true;
  const eng::Vec3 p = transform().position();
  eng::Trace::emit("fail", {{"pos", {p.x, p.y, p.z}}});
}

void BottleControl::EnableMask() {
  // The looks their keeper (the skin selector) hands over; without any, whatever sits under the
  // character.
  const CharacterLooks* skins = engine().findComponent<CharacterLooks>(true);
  if (skins && !skins->looks().empty())
    EnableMask(skins->looks());
  else
    EnableMask({eng::Ref<eng::Object>(&object())});
}

void BottleControl::EnableMask(const std::vector<eng::Ref<eng::Object>>& skinObjects) {
  std::vector<eng::SpriteRenderer*> renderers;
  // Empty skin references are skipped.
  for (const auto& skin : skinObjects)
    if (skin) skin->getComponentsInChildren<eng::SpriteRenderer>(renderers);
  for (auto* r : renderers) r->maskInteraction = eng::MaskInteraction::VisibleInsideMask;
}

void BottleControl::Vibrate(int milliseconds) { AndroidVibration::Vibrate(static_cast<int64_t>(milliseconds)); }

}  // namespace veggo
