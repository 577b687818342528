#pragma once
// A robot cleaner that drives back and forth along x and carries the character while it is
// inside the cleaner's trigger volume.

#include "engine/physics/physics.h"
#include "game/props/GenericInteractive.h"

namespace veggo {

class CleanerMover : public GenericInteractive {
 public:
  eng::Ref<eng::Transform> cleaner;  // the moving node; it carries the character
  float maxX = 0;                    // world units of one way along x
  float PathTime = 0;                // seconds for one way
  void describe(auto& v) {
    v.field("cleaner", cleaner);
    v.field("maxX", maxX);
    v.field("PathTime", PathTime);
  }

  void onFirstFrame() override;
  void onTriggerEnter(const eng::TriggerEvent& e) override;
  void onTriggerExit(const eng::TriggerEvent& e) override;
};

}  // namespace veggo
