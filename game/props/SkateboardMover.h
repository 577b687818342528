#pragma once
// A skateboard that rides once per activation to its destination (just left of what stands
// there) and carries the character while it is inside the board's trigger volume.

#include "engine/physics/physics.h"
#include "engine/tween/tween.h"

namespace veggo {

class SkateboardMover : public eng::Component {
 public:
  eng::Ref<eng::Transform> thisTransform;  // the board
  eng::Ref<eng::Transform> destination;
  float difPosX = -1;     // added to the left edge of the destination's renderer
  float duration = 0;     // seconds of the ride
  void describe(auto& v) {
    v.field("thisTransform", thisTransform);
    v.field("destination", destination);
    v.field("difPosX", difPosX);
    v.field("duration", duration);
  }
  bool moving = false;    // run-time: ridden since the last activation
  float startTime = 0;    // run-time, unused
  eng::Vec3 startPosition{};    // run-time, unused
  eng::Vec3 currentPosition{};  // run-time, unused
  eng::TweenHandle tweener;     // run-time

  // Where the ride ends along x (world units).
  float targetX() const;

  void onCreate() override;
  void onTriggerEnter(const eng::TriggerEvent& e) override;
  void onTriggerExit(const eng::TriggerEvent& e) override;
  void onDeactivate() override;
};

}  // namespace veggo
