/*
 * Puts collider shapes into the physics world and describes them to it on demand. Activation only
 * registers and queues a collider; its Box2D fixtures appear at the next sync, when the world
 * calls emitShapes() with a sink that carries the scale. Setters store the value and call
 * refresh(), which queues the collider again, so several changes between steps cost one rebuild.
 * Deactivation, destroy and the destructor lead to the same removal, guarded by registered_.
 */
#include "engine/physics/collider.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace eng {

Collider::~Collider() {
  if (world_ && registered_) world_->removeCollider(*this);
}

void Collider::onActivate() {
  if (registered_) return;
  Physics* physics = Physics::of(engine());
  if (!physics) {
    // Said once per collider; registered_ stays false, so a later activation tries again.
    if (!warnedNoPhysics_) Log::warning("Collider without a Physics subsystem; it will not collide", object().path());
    warnedNoPhysics_ = true;
    return;
  }
  world_ = physics->impl();
  world_->addCollider(*this);
}

void Collider::onDeactivate() {
  if (world_ && registered_) world_->removeCollider(*this);
}

void Collider::onDestroy() { onDeactivate(); }

void Collider::refresh() {
  shapeDirty_ = true;
  // Lets a shape that is still wrong after the change be reported again.
  warnedShape_ = false;
  if (world_ && registered_) world_->queue(*this);
}

void Collider::setOffset(Vec2 o) {
  offset = o;
  refresh();
}
void Collider::setTrigger(bool t) {
  isTrigger = t;
  refresh();
}
void Collider::setFriction(float f) {
  friction = f;
  refresh();
}
void Collider::setBounciness(float b) {
  bounciness = b;
  refresh();
}

PhysicsBody* Collider::attachedBody() const {
  for (const Object* o = &object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* b = dynamic_cast<PhysicsBody*>(comp.get()); b && b->isActiveAndEnabled()) return b;
  return nullptr;
}

void Collider::bounds(Vec2& min, Vec2& max) const {
  min = max = {};
  bool any = false;
  for (const b2Fixture* f : fixtures_) {
    const b2AABB& box = f->GetAABB(0);
    // The first box seeds the union; starting from zero would pull the world origin in.
    if (!any) {
      min = {box.lowerBound.x, box.lowerBound.y};
      max = {box.upperBound.x, box.upperBound.y};
      any = true;
    } else {
      min = {std::min(min.x, box.lowerBound.x), std::min(min.y, box.lowerBound.y)};
      max = {std::max(max.x, box.upperBound.x), std::max(max.y, box.upperBound.y)};
    }
  }
}

// ---------------------------------------------------------------- shapes

namespace {
Vec2 mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
}  // namespace

void BoxCollider::setSize(Vec2 s) {
  size = s;
  refresh();
}

void BoxCollider::emitShapes(detail::ShapeSink& sink) const {
  Vec2 s = sink.scale();
  Vec2 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f};
  Vec2 pts[4] = {mul(offset + Vec2{-h.x, -h.y}, s), mul(offset + Vec2{h.x, -h.y}, s), mul(offset + Vec2{h.x, h.y}, s),
                 mul(offset + Vec2{-h.x, h.y}, s)};
  sink.polygon(pts, 4);
}

void CircleCollider::setRadius(float r) {
  radius = r;
  refresh();
}

void CircleCollider::emitShapes(detail::ShapeSink& sink) const {
  Vec2 s = sink.scale();
  // The offset keeps the sign of the scale and so mirrors; the radius does not: scale (-2, 1)
  // turns 0.5 into 1.
  sink.circle(mul(offset, s), radius * std::max(std::fabs(s.x), std::fabs(s.y)));
}

void CapsuleCollider::setSize(Vec2 s) {
  size = s;
  refresh();
}

void CapsuleCollider::setHorizontal(bool h) {
  horizontal = h;
  refresh();
}

void CapsuleCollider::emitShapes(detail::ShapeSink& sink) const {
  // Box2D 2.4 has no capsule: two end circles and the box between them. The box is shrunk
  // by the polygon skin so its surface lines up with the circles.
  Vec2 s = sink.scale();
  Vec2 c = mul(offset, s);
  float w = std::fabs(size.x * s.x), h = std::fabs(size.y * s.y);
  float r = (horizontal ? h : w) * 0.5f;
  // Upright, size {1, 2} at scale 1 gives r 0.5 and half 0.5, so the circles sit at y -0.5 and
  // 0.5; size {2, 1} gives half 0 and becomes one circle of radius 1.
  float half = std::max(0.f, (horizontal ? w : h) * 0.5f - r);
  Vec2 axis = horizontal ? Vec2{1, 0} : Vec2{0, 1};
  Vec2 across = horizontal ? Vec2{0, 1} : Vec2{1, 0};
  if (half < b2_linearSlop) {
    sink.circle(c, r);
    return;
  }
  sink.circle(c + axis * half, r);
  sink.circle(c - axis * half, r);
  // The floor of half the radius keeps the box from vanishing when a capsule is about as thin as
  // the skin.
  float core = std::max(r - b2_polygonRadius, r * 0.5f);
  Vec2 pts[4] = {c - axis * half - across * core, c + axis * half - across * core, c + axis * half + across * core,
                 c - axis * half + across * core};
  sink.polygon(pts, 4);
}

void PolygonCollider::setPoints(std::vector<Vec2> p) {
  points = std::move(p);
  refresh();
}

void PolygonCollider::emitShapes(detail::ShapeSink& sink) const {
  Vec2 s = sink.scale();
  std::vector<Vec2> pts;
  pts.reserve(points.size());
  for (Vec2 p : points) pts.push_back(mul(offset + p, s));
  sink.polygon(pts.data(), static_cast<int>(pts.size()));
}

}  // namespace eng
