#pragma once
// The kicked, flipping character. A kick replaces the body's velocity with a fixed launch
// velocity; while airborne the component pulls the body down itself, caps the upward speed at
// the launch speed and turns the body along a timed curve so that the turn completes (upright)
// at a fixed time after the kick. Contacts decide landings and the failed attempt.

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace veggo {

class BottleControl : public eng::Component {
 public:
  // The one character of the loaded scene; set on creation (a later one replaces it).
  static inline eng::ContextRef<BottleControl> Instance;

  // Tuning (the scene may set these).
  float firstKickPower = 1;
  eng::Vec3 firstKickVector{2.615f, 11.138f, 0};
  eng::Vec3 firstKickVectorVirtical{0.1f, 11.138f, 0};
  float secondKickPower = 1;
  eng::Vec3 secondKickVector{2.615f, 11.138f, 0};
  float torqPower = -720;           // angular speed limit, degrees per second
  float overshootTimeKoeff = 1.6f;  // flip duration per time to the top of the arc
  float gravity = 25.082f;          // downward acceleration while airborne, units/s^2
  float speedKoeff = 1;             // flip curve shape; values not above 1 act as 1

  eng::Ref<eng::PhysicsBody> body;
  bool isInAir = false;

 private:
  int jumps = 0;             // kicks since the last counted landing
  float jumpTimer = 0;       // flip time elapsed, seconds, clamped to jumpHalfTime
  float jumpHalfTime = 0;    // flip duration of this flight, seconds
  float startAngle = 0;      // flip angle at the kick, degrees in [0, 360)
  float finishAngle = 0;     // degrees to turn during this flip
  int lastKickFrame = 0;
  int lastCollideFrame = 0;  // frame of the last counted landing
  bool NoJumpFlag = false;   // set by a miss; kicks do nothing until the scene reloads

 public:
  eng::TemplateRef JumpParticle;   // dust, made at kicks and at contacts begun in the air
  eng::Ref<eng::Animator> VegAnim; // the worn skin's controller (bool "Jump")
  bool isGarterMode = false;       // floor contacts don't fail
  bool onVirticalJump = false;     // inside a jump-direction trigger volume
  int count = 0;                   // air kicks since the last counted landing (0 or 1)
  void describe(auto& v) {
    v.field("firstKickPower", firstKickPower);
    v.field("firstKickVector", firstKickVector);
    v.field("firstKickVectorVirtical", firstKickVectorVirtical);
    v.field("secondKickPower", secondKickPower);
    v.field("secondKickVector", secondKickVector);
    v.field("torqPower", torqPower);
    v.field("overshootTimeKoeff", overshootTimeKoeff);
    v.field("gravity", gravity);
    v.field("speedKoeff", speedKoeff);
    v.field("body", body);
    v.field("isInAir", isInAir);
    v.field("JumpParticle", JumpParticle);
    v.field("VegAnim", VegAnim);
    v.field("isGarterMode", isGarterMode);
    v.field("onVirticalJump", onVirticalJump);
    v.field("count", count);
  }

  // Kick button: a ground kick, or the one air kick of a flight.
  void KickInput();
  // Launches and starts a flip. Props call it directly (after ResetJumps).
  void Kick();
  void ResetJumps() { jumps = 0; }
  // Launch velocity of kick number `jumpNumber` (1 = from the ground).
  eng::Vec3 GetVelocity(int jumpNumber) const;
  // Flip angle of the body: minus its rotation about z, degrees in [0, 360).
  float NormBodyAngle() const;
  // One step of the flip curve; only while airborne.
  void SmartPathUpdate();
  // Ends the attempt: records the position, opens the continue offer or the fail screen.
  void Miss();
  // Makes the worn skin render only inside sprite masks (the finish uses it).
  void EnableMask();
  // Sets every active sprite renderer under these objects to render inside masks only.
  // The skin selector hands its skin objects here once skins exist.
  static void EnableMask(const std::vector<eng::Ref<eng::Object>>& skinObjects);
  static void operations(auto& o) {
    o.op("KickInput", &BottleControl::KickInput);
    o.op("Kick", &BottleControl::Kick);
    o.op("ResetJumps", &BottleControl::ResetJumps);
    o.op("Miss", &BottleControl::Miss);
    o.op("EnableMask", &BottleControl::EnableMask);
  }
  // Vibrates the device for `milliseconds`.
  void Vibrate(int milliseconds);

  // Read-only views of the private state, for the run trace and tests.
  int getJumps() const { return jumps; }
  float getJumpTimer() const { return jumpTimer; }
  float getJumpHalfTime() const { return jumpHalfTime; }
  float getStartAngle() const { return startAngle; }
  float getFinishAngle() const { return finishAngle; }
  int getLastKickFrame() const { return lastKickFrame; }
  int getLastCollideFrame() const { return lastCollideFrame; }
  bool getNoJumpFlag() const { return NoJumpFlag; }

  void onCreate() override;
  void onFrame() override;
  void onPhysicsStep() override;
  void onContactBegin(const eng::Contact& c) override;

 private:
  int frameNumber() const;
  void spawnDust(float dy);
  void playSound(const char* key);
  int groundLayer_ = -1;  // the "Ground" layer, looked up when the character is made
};

// Registers BottleControl, CameraFollow, CameraViewManager, AudioManager and HapticFeedback
// with their scene fields and operations. Safe to call more than once.
void registerCharacterComponents();

}  // namespace veggo
