#pragma once
// Small helpers shared by the room props: recognising the character, carrying it, and the
// run-trace line for changes of the character's parent.

#include <string_view>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace veggo {

inline constexpr std::string_view kPlayerTag = "Player";

// The scene object of a trigger volume's other collision shape.
inline eng::Object* shapeObject(const eng::TriggerEvent& e) { return e.other ? &e.other->object() : nullptr; }
inline bool shapeTagged(const eng::TriggerEvent& e, std::string_view tag) {
  eng::Object* o = shapeObject(e);
  return o && o->compareTag(tag);
}
inline bool contactTagged(const eng::Contact& c, std::string_view tag) { return c.other && c.other->compareTag(tag); }

// The physics body on `o`, else the nearest one above it.
eng::PhysicsBody* bodyOf(eng::Object* o);

// Makes `rider` a child of `carrier` with its world pose kept, or a root object again when
// `carrier` is null. A carried object is a rider: if the carrier is deactivated or destroyed
// during play, the rider is put back at the top level first instead of going with it.
void carry(eng::Object& rider, eng::Transform* carrier);

// Installs the "parent" trace line for the character (objects tagged "Player").
void installPropTracing(eng::Engine& engine);

// Registers every room prop component with its scene fields; safe to call more than once.
void registerPropComponents();

}  // namespace veggo
