#pragma once
// What contact and trigger-volume hooks receive. Delivered after the physics step; the
// pointers stay valid for the duration of the hook (destruction is deferred to the end of
// the frame), but do not keep them: hold Ref<>s across frames.

#include <vector>

#include "engine/core/math.h"

namespace eng {

class Object;
class Collider;
class PhysicsBody;

struct ContactPoint {
  Vec3 point;   // world units, z = 0
  Vec3 normal;  // unit; points from the other object towards the receiver
};

struct Contact {
  Object* other = nullptr;  // the other body's object if it has a body, else the other collider's object
  Collider* otherCollider = nullptr;
  PhysicsBody* otherBody = nullptr;  // null for a static collider
  Collider* collider = nullptr;      // the receiver's own collider
  std::vector<ContactPoint> points;  // may be empty (always empty at the end of a contact)
  // The other side's velocity minus the receiver's, at the first contact point (world units
  // per second). At the beginning of a contact it is measured before the step resolves the hit.
  Vec3 relativeVelocity;
};

struct TriggerEvent {
  Collider* other = nullptr;    // the collider on the other side of the pair
  Collider* trigger = nullptr;  // the trigger volume of the pair (the receiver's own if both are)
  Collider* collider = nullptr; // the receiver's own collider
  // The other collider's own object (not its body's).
  Object* otherObject() const;
};

}  // namespace eng
