#pragma once
// Props that launch the character with a fresh kick (a kitchen scale, a toaster and its
// launcher) and a can that jumps out of its place.

#include "engine/anim/animator.h"
#include "engine/physics/physics.h"

namespace veggo {

class BottleControl;

class Hakari : public eng::Component {
 public:
  eng::Ref<eng::Animator> _animator;
  void describe(auto& v) { v.field("_animator", _animator); }
  eng::Ref<eng::Collider> player;  // run-time: the character's shape that entered last
  bool isStay = false;             // run-time: the character is inside the volume

  // Throws the character up with a first kick while it is on the scale; the scale's "anim"
  // clip calls it through an animation event.
  void AddForcePlayer();
  static void operations(auto& o) {
    o.op("AddForcePlayer", &Hakari::AddForcePlayer);
  }

  void onTriggerEnter(const eng::TriggerEvent& e) override;
  void onTriggerExit(const eng::TriggerEvent& e) override;
};

class RoomToaster : public eng::Component {
 public:
  eng::Ref<eng::PhysicsBody> firstToast;
  eng::Ref<eng::PhysicsBody> secondToast;
  float animDelay = 0.01f;  // seconds between freeing the toasts and throwing them
  void describe(auto& v) {
    v.field("firstToast", firstToast);
    v.field("secondToast", secondToast);
    v.field("animDelay", animDelay);
  }

  void onTriggerEnter(const eng::TriggerEvent& e) override;
  void onDeactivate() override;

 private:
  eng::Routine popToasts();
};

class ToasterKick : public eng::Component {
 public:
  // The character; when the scene leaves it unset (a room template cannot name the
  // character), the one character of the scene.
  eng::Ref<BottleControl> bottle;
  void describe(auto& v) { v.field("bottle", bottle); }

  void onTriggerEnter(const eng::TriggerEvent& e) override;
};

class CanCollapse : public eng::Component {
 public:
  eng::Ref<eng::Object> JumpOutCan;  // carries the can's body
  eng::Vec3 jumpVector3{0.3f, 1, 0};  // impulse per entry
  void describe(auto& v) {
    v.field("JumpOutCan", JumpOutCan);
    v.field("jumpVector3", jumpVector3);
  }

  void onTriggerEnter(const eng::TriggerEvent& e) override;
};

}  // namespace veggo
