#pragma once
// Internals of the physics module, shared by its sources; not for game code.

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/physics.h"

namespace eng::detail {

// Angle about z in radians. Transforms may carry tilts about x/y (kept, ignored here).
inline float zAngle(Quat q) {
  if (q.x == 0.f && q.y == 0.f) {
    float a = 2.f * fmath::atan2(q.z, q.w);
    if (a > kPi) a -= 2.f * kPi;
    if (a <= -kPi) a += 2.f * kPi;
    return a;
  }
  float deg = q.eulerAngles().z;
  return (deg > 180.f ? deg - 360.f : deg) * kDeg2Rad;
}

// `current` with its angle about z replaced by `rad`, tilts about x/y kept.
inline Quat withZAngle(Quat current, float rad) {
  if (current.x == 0.f && current.y == 0.f) return {0.f, 0.f, fmath::sin(rad * 0.5f), fmath::cos(rad * 0.5f)};
  Vec3 e = current.eulerAngles();
  return Quat::euler(e.x, e.y, rad * kRad2Deg);
}

// Into (-pi, pi].
inline float wrapPi(float a) {
  a = std::remainder(a, 2.f * kPi);
  return a <= -kPi ? a + 2.f * kPi : a;
}

// A static body made for the colliders of one object that has no physics body above it.
struct StaticAnchor {
  Object* object = nullptr;
  b2Body* body = nullptr;
  uint64_t seenStamp = 0;
  std::vector<Collider*> colliders;
};

// Touch state of one collider pair; colliders made of several fixtures (capsules, split
// polygons) count as one.
struct ContactPair {
  Ref<Collider> a, b;  // a has the lower id
  Ref<PhysicsBody> bodyA, bodyB;  // their bodies while touching (kept for the end event)
  std::vector<b2Contact*> contacts;  // touching Box2D contacts between their fixtures
  bool sensor = false;
  bool wasTouching = false;  // at the last delivery
  bool wasSensor = false;
  bool began = false;        // started touching since the last delivery
  std::vector<ContactPoint> beginPoints;  // normals from b towards a
  Vec3 beginVelocity;  // b relative to a, before the step resolved the hit
  Vec3 endVelocity;
};

struct PendingEvent {
  enum class Kind : uint8_t { Begin, Stay, End };
  Kind kind = Kind::Stay;
  bool sensor = false;
  Ref<Collider> a, b;
  Ref<PhysicsBody> bodyA, bodyB;
  std::vector<ContactPoint> points;  // normals from b towards a
  Vec3 velocity;                     // b relative to a
};

class PhysicsWorld;

// Turns a collider's local shape into fixtures on its host body.
class ShapeSink {
 public:
  ShapeSink(Collider& c, b2Body* host) : c_(c), host_(host) {}
  // The collider's lossy scale in the host frame.
  Vec2 scale() const { return {c_.placement_.sx, c_.placement_.sy}; }
  // Points already scaled (collider-local orientation); convex, any winding.
  void polygon(const Vec2* pts, int n);
  void circle(Vec2 center, float radius);
  // Logs once per collider; the shape is left out.
  void invalid(const std::string& why);

 private:
  b2Vec2 place(Vec2 p) const;
  void addFixture(const b2Shape& shape);
  Collider& c_;
  b2Body* host_;
};

class PhysicsWorld : public b2ContactListener {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  b2World& world() { return *world_; }
  bool locked() const { return world_->IsLocked(); }

  // --- called by the components
  void addBody(PhysicsBody& b);
  void removeBody(PhysicsBody& b);
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void queue(Collider& c);
  void markMass(PhysicsBody& b);
  void applyMass(PhysicsBody& b);
  void queueMove(PhysicsBody& b);

  // --- called by Physics
  void sync(bool checkStamps);
  void step(Engine& engine, float dt);
  void sceneUnloaded();
  // Physics::validate: each body in the world and its owner, pose against transform.
  void validate(const Engine& engine, std::vector<std::string>& problems) const;

  // b2ContactListener (inside the step, or while fixtures are destroyed)
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;

  static Collider* colliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
  }

 private:
  friend class ShapeSink;
  void refit(Collider& c);
  void detach(Collider& c, StaticAnchor* keep);
  StaticAnchor* anchorFor(Object& o);
  void destroyAnchor(StaticAnchor* a);
  Collider::Placement placementOf(const Collider& c, const Object& host) const;
  PhysicsBody* nearestBody(Object* o) const;
  void poseFromTransform(PhysicsBody& b);
  void updateNesting(PhysicsBody& b);
  void recomputeNesting();
  void applyMoves(float dt);
  void finishMoves();
  void writeBack();
  bool writeBack(PhysicsBody& b);
  void collectEvents();
  void deliver(const PendingEvent& e);
  void deliverSide(const PendingEvent& e, bool sideB);
  static void appendPoints(const b2Contact* c, uint32_t idA, std::vector<ContactPoint>& out);
  static void appendPoints(const ContactPair& p, uint32_t idA, std::vector<ContactPoint>& out);
  Vec3 relativeVelocity(const b2Contact* c, uint32_t idA, const std::vector<ContactPoint>& pts) const;
  PendingEvent& nextEvent();
  static void wakeTouching(b2Body* b);
  void wakeTouching(Collider& c);

  std::unique_ptr<b2World> world_;
  Engine* engine_ = nullptr;
  std::vector<PhysicsBody*> bodies_;
  std::vector<Collider*> colliders_;
  std::vector<std::unique_ptr<StaticAnchor>> anchors_;
  std::map<uint64_t, StaticAnchor*> anchorByObject_;  // by object id
  std::vector<Collider*> dirty_;
  std::vector<PhysicsBody*> massDirty_;
  std::vector<PhysicsBody*> moves_;
  std::vector<PhysicsBody*> order_;  // write-back order when bodies nest
  std::map<std::pair<uint32_t, uint32_t>, ContactPair> pairs_;  // by collider ids: a stable order
  std::vector<PendingEvent> events_;
  size_t eventCount_ = 0;
  Contact contact_;  // reused for every delivery
  uint32_t nextColliderId_ = 1;
  uint64_t stampMark_ = 0;
  int nestedCount_ = 0;
  bool recheckAll_ = false;
  bool renest_ = false;
};

}  // namespace eng::detail
