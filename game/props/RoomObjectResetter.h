#pragma once
// Puts a prop back as it was made when it is deactivated: its local position and rotation,
// and the velocity of a body, each on its own flag.

#include "engine/physics/physics.h"

namespace veggo {

class RoomObjectResetter : public eng::Component {
 public:
  bool resetPosition = false;
  bool resetRotation = false;
  bool resetBody = false;
  eng::Ref<eng::PhysicsBody> thisBody;
  void describe(auto& v) {
    v.field("resetPosition", resetPosition);
    v.field("resetRotation", resetRotation);
    v.field("resetBody", resetBody);
    v.field("thisBody", thisBody);
  }
  eng::Vec3 initialPosition{};  // run-time: local position at creation
  eng::Quat initialRotation{};  // run-time: local rotation at creation

  void onCreate() override;
  void onDeactivate() override;
};

}  // namespace veggo
