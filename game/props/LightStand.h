#pragma once
// A light stand that takes the character along with its animation while the two touch.

#include "engine/anim/animator.h"
#include "engine/physics/physics.h"

namespace veggo {

class LightStand : public eng::Component {
 public:
  eng::Ref<eng::Animator> _animator;
  eng::Ref<eng::Transform> lightStandTransform;  // the node that carries the character
  void describe(auto& v) {
    v.field("_animator", _animator);
    v.field("lightStandTransform", lightStandTransform);
  }

  void onContactBegin(const eng::Contact& c) override;
  void onContactEnd(const eng::Contact& c) override;
};

}  // namespace veggo
