#pragma once
// Props that act on the character's motion: a desk fan that blows it towards +x, a slope and
// a running machine that impose a velocity, and a volume that turns the ground kick upwards.

#include "engine/anim/particles.h"
#include "engine/physics/physics.h"

namespace veggo {

class DeskFanBlow : public eng::Component {
 public:
  float maxDistance = 2;   // world units right of the fan at which the blow is zero
  float blowPower = 10;    // world units/s^2 at full power
  eng::Ref<eng::Transform> trackingBottle;  // run-time: the character being blown
  eng::Ref<eng::PhysicsBody> bodyBottle;    // run-time: its body
  eng::Ref<eng::ParticleSystem> windBlowParticles;
  void describe(auto& v) {
    v.field("maxDistance", maxDistance);
    v.field("blowPower", blowPower);
    v.field("windBlowParticles", windBlowParticles);
  }

  // Share of blowPower at world x `x`: 1 at the fan, 0 at maxDistance to its right,
  // above 1 to its left.
  float powerAt(float x) const;

  void onActivate() override;
  void onDeactivate() override;
  void onTriggerEnter(const eng::TriggerEvent& e) override;
  void onPhysicsStep() override;
};

class DownSlope : public eng::Component {
 public:
  eng::Ref<eng::PhysicsBody> playerBody;  // run-time: last body slid
  eng::Vec3 slipVelocity{};
  void describe(auto& v) { v.field("slipVelocity", slipVelocity); }

  void onTriggerStay(const eng::TriggerEvent& e) override;
};

class RunningMachine : public eng::Component {
 public:
  eng::Ref<eng::PhysicsBody> playerBody;  // run-time: last body set running
  eng::Vec3 runnerVelocity{};
  void describe(auto& v) { v.field("runnerVelocity", runnerVelocity); }

  void onContactBegin(const eng::Contact& c) override;
};

class ChangeJumpDirectionTrriger : public eng::Component {
 public:
  void onTriggerEnter(const eng::TriggerEvent& e) override;
  void onTriggerExit(const eng::TriggerEvent& e) override;
};

}  // namespace veggo
