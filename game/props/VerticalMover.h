#pragma once
// A platform that bobs up and down on the vertical line through its parent's position, back
// and forth without end, taking a slightly different time per activation.

#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "game/props/GenericInteractive.h"

namespace veggo {

class VerticalMover : public GenericInteractive {
 public:
  float minY = -0.5f;            // lowest offset from the parent, world units
  float maxY = 0.5f;             // highest offset
  float timeAnim = 3.0f;         // seconds for one way
  float timeAnimRndBias = 0.5f;  // largest random change of timeAnim, either way
  void describe(auto& v) {
    v.field("minY", minY);
    v.field("maxY", maxY);
    v.field("timeAnim", timeAnim);
    v.field("timeAnimRndBias", timeAnimRndBias);
  }

  eng::Ref<eng::PhysicsBody> body;  // run-time: moved by the tween
  eng::Vec3 initLocalPos{};         // run-time, unused
  eng::Vec3 initGlobalPos{};        // run-time, unused
  float localY = 0;                 // run-time: the tweened offset
  eng::TweenHandle mover;           // run-time

  // Records the start state, then starts bobbing.
  void Init();
  // (Re)starts the bobbing from minY with a freshly drawn duration.
  void Run();
  static void operations(auto& o) {
    o.op("Init", &VerticalMover::Init);
    o.op("Run", &VerticalMover::Run);
  }

  void onActivate() override;
  void onDeactivate() override;

 private:
  void follow();
};

}  // namespace veggo
