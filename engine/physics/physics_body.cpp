/*
 * Keeps a component's settings in step with a Box2D body that exists only while the component is
 * active in an engine that has a Physics subsystem. Most setters store the value and also push it
 * to the body if there is one, so getters and a later body agree. Velocities differ: a live body
 * holds its own, and the stored copies serve only while there is none. Changes that affect mass go
 * through the world's applyMass, and physics moves are only recorded here and queued for the step.
 */
#include "engine/physics/physics_body.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace eng {

PhysicsBody::~PhysicsBody() {
  if (world_ && body_) world_->removeBody(*this);
}

void PhysicsBody::onActivate() {
  // A repeated activation keeps the existing body instead of adding a second one.
  if (body_) return;
  Physics* physics = Physics::of(engine());
  if (!physics) {
    if (!warnedNoPhysics_) Log::warning("PhysicsBody without a Physics subsystem; it will not move", object().path());
    warnedNoPhysics_ = true;
    return;
  }
  world_ = physics->impl();
  world_->addBody(*this);
}

void PhysicsBody::onDeactivate() {
  if (world_ && body_) world_->removeBody(*this);
}

void PhysicsBody::onDestroy() { onDeactivate(); }

Vec3 PhysicsBody::velocity() const {
  if (!body_) return {velocity_.x, velocity_.y, 0.f};
  b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y, 0.f};
}

void PhysicsBody::setVelocity(Vec3 v) {
  if (!body_) {
    velocity_ = {v.x, v.y};
    return;
  }
  body_->SetLinearVelocity(b2Vec2(v.x, v.y));
}

float PhysicsBody::angularVelocity() const { return body_ ? body_->GetAngularVelocity() : angularVelocity_; }

void PhysicsBody::setAngularVelocity(float w) {
  if (!body_) {
    angularVelocity_ = w;
    return;
  }
  body_->SetAngularVelocity(w);
}

void PhysicsBody::addForce(Vec3 f, ForceMode mode) {
  // Without a dynamic body the push is dropped, not kept for later as setVelocity does.
  if (!body_ || body_->GetType() != b2_dynamicBody) return;
  b2Vec2 v(f.x, f.y);
  switch (mode) {
    case ForceMode::Force: body_->ApplyForceToCenter(v, true); break;
    // Box2D divides by mass again: mass 2 and acceleration 3 give force 6, hence acceleration 3.
    case ForceMode::Acceleration: body_->ApplyForceToCenter(body_->GetMass() * v, true); break;
    case ForceMode::Impulse: body_->ApplyLinearImpulseToCenter(v, true); break;
    case ForceMode::VelocityChange:
      body_->SetLinearVelocity(body_->GetLinearVelocity() + v);
      // SetLinearVelocity does not wake a body when the new velocity is zero, so wake it
      // explicitly.
      body_->SetAwake(true);
      break;
  }
}

void PhysicsBody::addTorque(float t, ForceMode mode) {
  if (!body_ || body_->GetType() != b2_dynamicBody) return;
  switch (mode) {
    case ForceMode::Force: body_->ApplyTorque(t, true); break;
    case ForceMode::Acceleration: body_->ApplyTorque(t * inertia(), true); break;
    case ForceMode::Impulse: body_->ApplyAngularImpulse(t, true); break;
    case ForceMode::VelocityChange:
      body_->SetAngularVelocity(body_->GetAngularVelocity() + t);
      body_->SetAwake(true);
      break;
  }
}

void PhysicsBody::movePosition(Vec3 p) {
  movePosPending_ = true;
  // A second call before the step overwrites the target.
  moveTarget_ = {p.x, p.y};
  if (world_ && body_) world_->queueMove(*this);
}

void PhysicsBody::moveRotation(Quat q) {
  moveRotPending_ = true;
  // The angle is wrapped, so whole turns are lost: 270 degrees is stored as -90, in radians.
  moveAngle_ = detail::zAngle(q);
  if (world_ && body_) world_->queueMove(*this);
}

void PhysicsBody::setKinematic(bool k) {
  if (k == kinematic_) return;
  kinematic_ = k;
  if (!body_) return;
  body_->SetType(k ? b2_kinematicBody : b2_dynamicBody);
  // SetType makes Box2D recompute mass from the fixtures, so a body turned dynamic needs its
  // configured mass put back.
  if (!k) world_->applyMass(*this);
  body_->SetAwake(true);
}

void PhysicsBody::setUseGravity(bool g) {
  useGravity_ = g;
  if (body_) {
    body_->SetGravityScale(g ? 1.f : 0.f);
    body_->SetAwake(true);
  }
}

void PhysicsBody::setMass(float m) {
  // Written as a negated test so that NaN is rejected too.
  if (!(m > 0.f) || !std::isfinite(m)) {
    Log::warning("PhysicsBody mass must be positive; kept " + std::to_string(mass_), object().path());
    return;
  }
  mass_ = m;
  if (world_ && body_) world_->applyMass(*this);
}

void PhysicsBody::setDrag(float d) {
  drag_ = d;
  // A negative drag stays readable through drag(), but the body gets 0.
  if (body_) body_->SetLinearDamping(std::max(0.f, d));
}

void PhysicsBody::setAngularDrag(float d) {
  angularDrag_ = d;
  if (body_) body_->SetAngularDamping(std::max(0.f, d));
}

float PhysicsBody::inertia() const {
  if (!body_ || body_->GetType() != b2_dynamicBody) return inertiaOverride_ >= 0.f ? inertiaOverride_ : 0.f;
  b2Vec2 c = body_->GetLocalCenter();
  // GetInertia is about the body origin; this shifts it to the centre of mass. With mass 2, centre
  // 3 away and 20 reported, the result is 20 - 18 = 2.
  return body_->GetInertia() - body_->GetMass() * b2Dot(c, c);
}

void PhysicsBody::setInertia(float i) {
  if (!(i >= 0.f) || !std::isfinite(i)) {
    Log::warning("PhysicsBody inertia must be zero or more; ignored", object().path());
    return;
  }
  inertiaOverride_ = i;
  if (world_ && body_) world_->applyMass(*this);
}

void PhysicsBody::resetInertiaTensor() {
  // Zero is a valid override, so a negative value marks none.
  inertiaOverride_ = -1.f;
  if (world_ && body_) world_->applyMass(*this);
}

void PhysicsBody::setFreezeRotation(bool f) {
  freezeRotation_ = f;
  if (!body_) return;
  body_->SetFixedRotation(f);  // resets the mass data: put ours back
  world_->applyMass(*this);
}

Vec3 PhysicsBody::position() const {
  Vec3 t = transform().position();
  if (!body_) return t;
  b2Vec2 p = body_->GetPosition();
  return {p.x, p.y, t.z};
}

float PhysicsBody::angle() const {
  // A body's angle accumulates turns while the transform's is wrapped: 450 degrees against 90.
  return (body_ ? body_->GetAngle() : detail::zAngle(transform().rotation())) * kRad2Deg;
}

Vec3 PhysicsBody::worldCenterOfMass() const {
  if (!body_) return position();
  b2Vec2 c = body_->GetWorldCenter();
  return {c.x, c.y, transform().position().z};
}

// Also false when there is no body.
bool PhysicsBody::isSleeping() const { return body_ && !body_->IsAwake(); }

void PhysicsBody::wakeUp() {
  if (body_) body_->SetAwake(true);
}

}  // namespace eng
