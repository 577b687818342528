#pragma once
// Decorations that answer the character's touch with an animation or a visual change; none of
// them affects its motion. Every qualifying touch fires again; nothing resets them.

#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"

namespace veggo {

// Fires "anim" on its animator when the character enters its trigger volume.
class TriggerAnimatedDecoration : public eng::Component {
 public:
  eng::Ref<eng::Animator> _animator;
  void describe(auto& v) { v.field("_animator", _animator); }
  void onTriggerEnter(const eng::TriggerEvent& e) override;
};

class Clock : public TriggerAnimatedDecoration {};
class WaterServer : public TriggerAnimatedDecoration {};
class Renji : public TriggerAnimatedDecoration {};
class RoomLoudspeaker : public TriggerAnimatedDecoration {};

// Fires "anim" when a contact with the character begins.
class RoomLight : public eng::Component {
 public:
  eng::Ref<eng::Animator> _animator;
  void describe(auto& v) { v.field("_animator", _animator); }
  void onContactBegin(const eng::Contact& c) override;
};

class HorseToy : public eng::Component {
 public:
  eng::Ref<eng::Animator> _animator;
  bool isReverse = false;  // rock the other way ("animReverse")
  void describe(auto& v) {
    v.field("_animator", _animator);
    v.field("isReverse", isReverse);
  }
  void onContactBegin(const eng::Contact& c) override;
};

class TV : public eng::Component {
 public:
  eng::Ref<eng::Object> screenSprite;  // the lit screen; switched on for good
  void describe(auto& v) { v.field("screenSprite", screenSprite); }
  void onTriggerEnter(const eng::TriggerEvent& e) override;
};

// Shows its switched-on material while the character touches it. Swaps the renderer's shared
// material, so every renderer using the same material follows.
class RoomMicrowave : public eng::Component {
 public:
  eng::Ref<eng::RenderComponent> microwaveMesh;
  std::shared_ptr<eng::Material> microwaveOffMat;
  std::shared_ptr<eng::Material> microwaveOnMat;
  void describe(auto& v) {
    v.field("microwaveMesh", microwaveMesh);
    eng::materialField(v, "microwaveOffMat", microwaveOffMat);
    eng::materialField(v, "microwaveOnMat", microwaveOnMat);
  }

  void onContactBegin(const eng::Contact& c) override;
  void onContactEnd(const eng::Contact& c) override;
  void onDeactivate() override;

 private:
  void show(const std::shared_ptr<eng::Material>& m);
};

// A capsule toy machine: every entry of the character plays the seven steps "anim1".."anim7",
// 0.3 s apart, also while an earlier run is still going.
class Gacha : public eng::Component {
 public:
  static constexpr int kSteps = 7;
  static constexpr float kStepSeconds = 0.3f;

  eng::Ref<eng::Animator> _animator;
  int32_t currentBallColorNum = 0;  // unused
  void describe(auto& v) {
    v.field("_animator", _animator);
    v.field("currentBallColorNum", currentBallColorNum);
  }

  void onTriggerEnter(const eng::TriggerEvent& e) override;

 private:
  eng::Routine playSteps();
};

}  // namespace veggo
