#pragma once
// The character as the scene builds it: tagged body without global gravity, no drag, mass 1,
// a 0.7 x 1.8 capsule and the controller. Left under construction so a test can add to it;
// the caller finishes it.

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_body.h"
#include "game/character/BottleControl.h"

namespace testing_support {

inline veggo::BottleControl* constructCharacter(eng::Engine& engine, eng::Vec3 pos) {
  eng::Object* o = engine.constructObject("Veggo");
  o->setTag("Player");
  o->transform().setPosition(pos);
  auto* b = o->addComponent<eng::PhysicsBody>();
  b->setUseGravity(false);
  b->setDrag(0);
  b->setMass(1);
  o->addComponent<eng::CapsuleCollider>()->size = {0.7f, 1.8f};
  auto* bc = o->addComponent<veggo::BottleControl>();
  bc->body = b;
  return bc;
}

}  // namespace testing_support
