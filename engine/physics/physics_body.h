#pragma once
// A physics body: a dynamic body (or a kinematic one) that owns the colliders on its object
// and below it. Units: world units (metres), seconds, kilograms; angular speeds in radians
// per second about z; rotations on transforms in degrees.
//
// Settings may be changed at any time; they reach the world at once if the body exists
// (its object active and the engine has a Physics subsystem), else when it is made.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

class b2Body;

namespace eng {

class Collider;
namespace detail {
class PhysicsWorld;
}

enum class ForceMode {
  Force,          // mass * distance / s^2, over one step
  Acceleration,   // distance / s^2 over one step, the same for any mass
  Impulse,        // mass * distance / s, at once
  VelocityChange  // distance / s, at once, the same for any mass
};

class PhysicsBody : public Component {
 public:
  PhysicsBody() = default;
  ~PhysicsBody() override;

  // World units per second; z is always 0.
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  // Radians per second about z.
  float angularVelocity() const;
  void setAngularVelocity(float radPerSec);
  // Applied at the centre of mass. Force and Acceleration last one physics step; call them
  // every step for a steady push. Kinematic bodies ignore forces.
  void addForce(Vec3 f, ForceMode mode = ForceMode::Force);
  // About z: Force is a torque, Acceleration in rad/s^2, Impulse an angular impulse,
  // VelocityChange in rad/s.
  void addTorque(float torque, ForceMode mode = ForceMode::Force);

  // Physics moves, applied at the next step. A kinematic body travels there with the
  // matching velocity during that step, so it pushes and carries what it touches; a dynamic
  // body is set to the pose.
  void movePosition(Vec3 p);
  void moveRotation(Quat q);

  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool k);
  // World gravity on or off for this body.
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool g);
  // Kilograms; the colliders give the centre of mass and the shape of the inertia.
  float mass() const { return mass_; }
  void setMass(float m);
  // Linear and angular damping, per second.
  float drag() const { return drag_; }
  void setDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float d);
  // Radians per second; |angular velocity| is clamped after every step. A negative limit
  // caps at its absolute value.
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void setMaxAngularVelocity(float radPerSec) { maxAngularVelocity_ = radPerSec; }
  // Rotational inertia about the centre of mass (kg m^2). setInertia overrides what the
  // colliders give until resetInertiaTensor().
  float inertia() const;
  void setInertia(float i);
  void resetInertiaTensor();
  // Stored for callers that read it back; motion in the plane has no use for it.
  Quat inertiaTensorRotation() const { return inertiaTensorRotation_; }
  void setInertiaTensorRotation(Quat q) { inertiaTensorRotation_ = q; }
  bool freezeRotation() const { return freezeRotation_; }
  void setFreezeRotation(bool f);

  // The body's pose as physics sees it (z taken from the transform); the transform catches
  // up after each step.
  Vec3 position() const;
  // Degrees about z, as physics sees it (not wrapped).
  float angle() const;
  Vec3 worldCenterOfMass() const;
  bool isSleeping() const;
  void wakeUp();

  // The colliders that currently give this body its shape (after the last sync).
  const std::vector<Collider*>& colliders() const { return colliders_; }
  // True while the body exists in a physics world.
  bool inWorld() const { return body_ != nullptr; }

  void onActivate() override;
  void onDeactivate() override;
  void onDestroy() override;

  void describe(auto& v) {  // the settings below
    v.field("isKinematic", kinematic_);
    v.field("useGravity", useGravity_);
    v.field("mass", mass_);
    v.field("drag", drag_);
    v.field("angularDrag", angularDrag_);
    v.field("maxAngularVelocity", maxAngularVelocity_);
    v.field("freezeRotation", freezeRotation_);
  }

 private:
  friend class detail::PhysicsWorld;

  // Settings (scene files set these by the names describe gives).
  bool kinematic_ = false;
  bool useGravity_ = true;
  float mass_ = 1.f;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  float maxAngularVelocity_ = 7.f;
  bool freezeRotation_ = false;
  float inertiaOverride_ = -1.f;  // < 0: from the colliders
  Quat inertiaTensorRotation_{};

  // Kept while there is no body, given to it when it is made.
  Vec2 velocity_{};
  float angularVelocity_ = 0.f;

  detail::PhysicsWorld* world_ = nullptr;
  b2Body* body_ = nullptr;
  std::vector<Collider*> colliders_;
  uint64_t seenStamp_ = 0;  // transform hierarchy stamp after our last sync
  Vec2 lastPos_{};          // pose last written to or read from the transform
  float lastAngle_ = 0.f;
  int depth_ = 0;
  bool nested_ = false;     // another body sits above this one
  bool massDirty_ = false;
  bool warnedNoPhysics_ = false;
  // Pending physics moves.
  bool movePosPending_ = false, moveRotPending_ = false, restoreVelocity_ = false;
  Vec2 moveTarget_{};
  float moveAngle_ = 0.f;  // radians
  Vec2 savedVelocity_{};
  float savedAngularVelocity_ = 0.f;
};

}  // namespace eng
