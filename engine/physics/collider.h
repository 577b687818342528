#pragma once
// Colliders: shapes in the x-y plane. A collider belongs to the nearest physics body up the
// tree (its own object or a parent); with none it is static, on a static body of its own
// object. Its shape follows its object's transform relative to that body: position,
// rotation about z and lossy scale. Lengths are in the object's local units.
//
// The public fields are read when the collider enters the world (scene files set them
// before that). To change them at run time use the setters, or call refresh() after
// writing the fields, so the shape is rebuilt before the next step.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

class b2Body;
class b2Fixture;

namespace eng {

class PhysicsBody;
namespace detail {
class PhysicsWorld;
class ShapeSink;
struct StaticAnchor;
}  // namespace detail

class Collider : public Component {
 public:
  ~Collider() override;

  Vec2 offset;              // local units, added to every point of the shape
  bool isTrigger = false;   // a trigger volume: enter / stay / exit instead of contacts
  float friction = 0.4f;    // mixed as sqrt(a * b)
  float bounciness = 0.f;   // restitution, 0..1; the larger of the pair wins
  void describe(auto& v) {
    v.field("offset", offset);
    v.field("isTrigger", isTrigger);
    v.field("friction", friction);
    v.field("bounciness", bounciness);
  }

  void setOffset(Vec2 o);
  void setTrigger(bool t);
  void setFriction(float f);
  void setBounciness(float b);
  // Rebuilds the shape before the next step (after writing fields directly).
  void refresh();

  // Nearest active body up the tree, or null (static).
  PhysicsBody* attachedBody() const;
  // World bounds of the shape as built (min, max); zero before it enters the world.
  void bounds(Vec2& min, Vec2& max) const;

  void onActivate() override;
  void onDeactivate() override;
  void onDestroy() override;

 protected:
  // Emits the shape in local units with the offset and the given scale applied.
  virtual void emitShapes(detail::ShapeSink& sink) const = 0;

 private:
  friend class detail::PhysicsWorld;
  friend class detail::ShapeSink;
  friend class Physics;

  struct Placement {  // the collider's object in the host body's frame
    float x = 0, y = 0, angle = 0, sx = 1, sy = 1;
    bool operator==(const Placement&) const = default;
  };

  detail::PhysicsWorld* world_ = nullptr;
  uint32_t id_ = 0;                           // per world, in order of first registration
  PhysicsBody* body_ = nullptr;               // host body, or null when static
  detail::StaticAnchor* anchor_ = nullptr;    // host when static
  b2Body* host_ = nullptr;
  std::vector<b2Fixture*> fixtures_;
  Placement placement_{};
  uint64_t seenStamp_ = 0;
  bool registered_ = false;
  bool dirty_ = false;        // queued for a refit
  bool shapeDirty_ = false;   // fields changed: rebuild even if the placement did not
  bool onChildObject_ = false;  // lives below its host's object
  bool warnedShape_ = false;
  bool warnedNoPhysics_ = false;
};

// Axis-aligned box (before rotation) of `size` local units, centred on the offset.
class BoxCollider : public Collider {
 public:
  Vec2 size{1, 1};
  void describe(auto& v) {
    Collider::describe(v);
    v.field("size", size);
  }
  void setSize(Vec2 s);

 protected:
  void emitShapes(detail::ShapeSink& sink) const override;
};

class CircleCollider : public Collider {
 public:
  float radius = 0.5f;  // scaled by the larger of |scale.x| and |scale.y|
  void describe(auto& v) {
    Collider::describe(v);
    v.field("radius", radius);
  }
  void setRadius(float r);

 protected:
  void emitShapes(detail::ShapeSink& sink) const override;
};

// A rounded box: `size` is the full extent; the ends are half circles across the narrow
// side (vertical: diameter size.x; horizontal: diameter size.y).
class CapsuleCollider : public Collider {
 public:
  Vec2 size{1, 2};
  bool horizontal = false;
  void describe(auto& v) {
    Collider::describe(v);
    v.field("size", size);
    v.field("horizontal", horizontal);
  }
  void setSize(Vec2 s);
  void setHorizontal(bool h);

 protected:
  void emitShapes(detail::ShapeSink& sink) const override;
};

// Convex polygon in local units, at least 3 points in any winding; more than 8 points are
// split into several pieces.
class PolygonCollider : public Collider {
 public:
  std::vector<Vec2> points;
  void describe(auto& v) {
    Collider::describe(v);
    v.field("points", points);
  }
  void setPoints(std::vector<Vec2> p);

 protected:
  void emitShapes(detail::ShapeSink& sink) const override;
};

}  // namespace eng
