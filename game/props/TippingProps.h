#pragma once
// Furniture that tips over when the character touches it: a shelf that stays where its turn
// leaves it, and a chair that is handed to physics at the end of its tilt. Each tips once per
// activation; a RoomObjectResetter on the same object restores the pose.

#include "engine/physics/physics.h"
#include "engine/tween/tween.h"

namespace veggo {

class BreakRightMover : public eng::Component {
 public:
  float angleTurn = 0;  // final world rotation about z, degrees
  float timeAnim = 0;   // seconds of the turn
  void describe(auto& v) {
    v.field("angleTurn", angleTurn);
    v.field("timeAnim", timeAnim);
  }
  eng::Ref<eng::PhysicsBody> rBody;  // run-time: this object's body
  bool inRotate = false;             // run-time: tipping or tipped
  eng::TweenHandle tweener;          // run-time

  // Starts the tip-over, once until the next deactivation. The book calls it too.
  void DoRotation();
  static void operations(auto& o) {
    o.op("DoRotation", &BreakRightMover::DoRotation);
  }

  void onCreate() override;
  void onContactBegin(const eng::Contact& c) override;
  void onDeactivate() override;
};

class FaillingChair : public eng::Component {
 public:
  float rotation = 45;  // final world rotation about z, degrees
  float time = 1;       // seconds of the tilt
  void describe(auto& v) {
    v.field("rotation", rotation);
    v.field("time", time);
  }
  eng::Ref<eng::PhysicsBody> rBody;  // run-time: this object's body
  bool inRotate = false;             // run-time
  eng::TweenHandle tweener;          // run-time

  void DoRotation();
  static void operations(auto& o) {
    o.op("DoRotation", &FaillingChair::DoRotation);
  }

  void onCreate() override;
  void onContactBegin(const eng::Contact& c) override;
  void onDeactivate() override;
};

}  // namespace veggo
