/*
 * Runs a Box2D world beside the engine's scene tree and keeps the two in step. Components only
 * register and queue; sync() then places moved bodies, rebuilds the fixtures of queued colliders
 * and sets masses last. step() goes from sync through requested moves, the Box2D step and the
 * write-back to transforms to the events. Stamps on transforms tell outside moves from the world's
 * own writes. Box2D's contact callbacks only record into pairs_; collectEvents() turns the records
 * into begin, stay and end, and deliver() calls the hooks once the step is over.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/physics/physics_world.h"

namespace eng {

Object* TriggerEvent::otherObject() const { return other ? &other->object() : nullptr; }

namespace detail {

namespace {
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

template <class T>
void eraseValue(std::vector<T*>& v, T* p) {
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

int depthOf(const Object& o) {
  int d = 0;
  for (const Object* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}
}  // namespace

PhysicsWorld::PhysicsWorld() : world_(std::make_unique<b2World>(b2Vec2(0.f, -9.81f))) { world_->SetContactListener(this); }

PhysicsWorld::~PhysicsWorld() {
  world_->SetContactListener(nullptr);
  // Components outlive us only if the engine is torn down oddly; leave them harmless.
  for (auto* b : bodies_) {
    b->body_ = nullptr;
    b->world_ = nullptr;
    b->colliders_.clear();
  }
  for (auto* c : colliders_) {
    c->world_ = nullptr;
    c->host_ = nullptr;
    c->body_ = nullptr;
    c->anchor_ = nullptr;
    c->fixtures_.clear();
    // With registered_ false and world_ null, the collider's own teardown makes no call back here.
    c->registered_ = false;
  }
}

// ---------------------------------------------------------------- bodies

void PhysicsWorld::addBody(PhysicsBody& pb) {
  engine_ = &pb.engine();
  Transform& t = pb.transform();
  Vec3 p = t.position();
  b2BodyDef def;
  def.type = pb.kinematic_ ? b2_kinematicBody : b2_dynamicBody;
  def.position.Set(p.x, p.y);
  def.angle = zAngle(t.rotation());
  def.linearVelocity.Set(pb.velocity_.x, pb.velocity_.y);
  def.angularVelocity = pb.angularVelocity_;
  def.linearDamping = std::max(0.f, pb.drag_);
  def.angularDamping = std::max(0.f, pb.angularDrag_);
  def.fixedRotation = pb.freezeRotation_;
  def.gravityScale = pb.useGravity_ ? 1.f : 0.f;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&pb);
  // Written as a negated test so that NaN is caught along with zero and negative mass.
  if (!(pb.mass_ > 0.f)) {
    Log::warning("PhysicsBody mass must be positive; using 1", pb.object().path());
    pb.mass_ = 1.f;
  }
  pb.body_ = world_->CreateBody(&def);
  pb.seenStamp_ = t.hierarchyStamp();
  // The starting pose counts as written, so the first write-back touches the transform only if the
  // body has moved.
  pb.lastPos_ = {p.x, p.y};
  pb.lastAngle_ = def.angle;
  bodies_.push_back(&pb);
  // Until the colliders arrive (next sync): the right mass, no rotation.
  b2MassData md;
  md.mass = pb.mass_;
  md.center.SetZero();
  md.I = 0.f;
  pb.body_->SetMassData(&md);
  markMass(pb);
  // A move asked for before the body existed waits in the pending flags; queue it now.
  if (pb.movePosPending_ || pb.moveRotPending_) queueMove(pb);
  // Colliders on this object and below may move onto the new body; bodies below nest.
  recheckAll_ = true;
  renest_ = true;
}

void PhysicsWorld::removeBody(PhysicsBody& pb) {
  if (!pb.body_) return;
  // A copy, because detach() takes each collider out of pb.colliders_.
  auto cs = pb.colliders_;
  for (auto* c : cs) {
    detach(*c, nullptr);
    queue(*c);  // finds its next host at the next sync (if still active)
  }
  wakeTouching(pb.body_);
  world_->DestroyBody(pb.body_);
  pb.body_ = nullptr;
  pb.velocity_ = {};
  pb.angularVelocity_ = 0.f;
  pb.movePosPending_ = pb.moveRotPending_ = pb.restoreVelocity_ = false;
  if (pb.nested_) --nestedCount_;
  pb.nested_ = false;
  pb.massDirty_ = false;
  eraseValue(bodies_, &pb);
  eraseValue(massDirty_, &pb);
  eraseValue(moves_, &pb);
  renest_ = true;
}

// Box2D resets a body's mass from its fixtures' density as they come and go, so a change of
// fixtures needs this to get the body's own mass back at the next sync. The flag keeps a body from
// being listed twice.
void PhysicsWorld::markMass(PhysicsBody& pb) {
  if (pb.massDirty_) return;
  pb.massDirty_ = true;
  massDirty_.push_back(&pb);
}

void PhysicsWorld::applyMass(PhysicsBody& pb) {
  b2Body* b = pb.body_;
  if (!b || b->GetType() != b2_dynamicBody) return;
  // Fixtures carry density 1 (triggers 0): they give the centre and the shape of the inertia;
  // the body's mass scales it.
  b->ResetMassData();
  b2MassData md;
  b->GetMassData(&md);
  bool solid = false;
  for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
    if (f->GetDensity() > 0.f) solid = true;
  const float m = pb.mass_;
  if (solid && md.mass > 0.f) {
    float cc = b2Dot(md.center, md.center);
    float centred = md.I - md.mass * cc;
    float inertia = pb.inertiaOverride_ >= 0.f ? pb.inertiaOverride_ : centred * (m / md.mass);
    md.mass = m;
    md.I = inertia > 0.f ? inertia + m * cc : 0.f;
  } else {
    md.mass = m;
    md.center.SetZero();
    md.I = pb.inertiaOverride_ > 0.f ? pb.inertiaOverride_ : 0.f;
  }
  b->SetMassData(&md);
}

void PhysicsWorld::queueMove(PhysicsBody& pb) {
  if (std::find(moves_.begin(), moves_.end(), &pb) == moves_.end()) moves_.push_back(&pb);
}

// Looks for a body this world holds now, not for an enabled one: once removeBody() has cleared
// body_, the search passes that body by and goes on upwards.
PhysicsBody* PhysicsWorld::nearestBody(Object* o) const {
  for (; o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* b = dynamic_cast<PhysicsBody*>(comp.get()); b && b->body_ && b->world_ == this) return b;
  return nullptr;
}

// Teleports the body to where its transform was put from outside.
void PhysicsWorld::poseFromTransform(PhysicsBody& pb) {
  Transform& t = pb.transform();
  Vec3 p = t.position();
  b2Body* b = pb.body_;
  float cur = b->GetAngle();
  // At 6.5 rad with a transform that reads 0.3, the difference of -6.2 wraps to 0.083, so the body
  // goes to 6.583 and not back to 0.3.
  float a = cur + wrapPi(zAngle(t.rotation()) - cur);  // keep the turn count
  b->SetTransform(b2Vec2(p.x, p.y), a);
  b->SetAwake(true);
  wakeTouching(b);
  // Keeps the write-back from taking this pose for movement by the simulation.
  pb.lastPos_ = {p.x, p.y};
  pb.lastAngle_ = a;
}

void PhysicsWorld::updateNesting(PhysicsBody& pb) {
  // Starts at the parent, or the body would find itself.
  bool n = nearestBody(pb.object().parent()) != nullptr;
  if (n != pb.nested_) nestedCount_ += n ? 1 : -1;
  pb.nested_ = n;
  pb.depth_ = depthOf(pb.object());
}

void PhysicsWorld::recomputeNesting() {
  for (auto* b : bodies_) updateNesting(*b);
}

// ---------------------------------------------------------------- colliders

void PhysicsWorld::addCollider(Collider& c) {
  engine_ = &c.engine();
  // The id is kept through deactivation, so the order of a pair's two sides does not change when a
  // collider returns.
  if (c.id_ == 0) c.id_ = nextColliderId_++;
  c.registered_ = true;
  colliders_.push_back(&c);
  queue(c);
}

void PhysicsWorld::removeCollider(Collider& c) {
  if (!c.registered_) return;
  detach(c, nullptr);
  c.registered_ = false;
  // queue() ignores a collider whose flag is set, so a stale flag would keep it from being queued
  // after it returns.
  c.dirty_ = false;
  eraseValue(colliders_, &c);
  eraseValue(dirty_, &c);
}

void PhysicsWorld::queue(Collider& c) {
  if (c.dirty_ || !c.registered_) return;
  c.dirty_ = true;
  dirty_.push_back(&c);
}

// One static body for each object with bodiless colliders; those on the same object share it, and
// the last to leave has it destroyed in detach().
StaticAnchor* PhysicsWorld::anchorFor(Object& o) {
  auto it = anchorByObject_.find(o.id());
  if (it != anchorByObject_.end()) return it->second;
  auto a = std::make_unique<StaticAnchor>();
  a->object = &o;
  Transform& t = o.transform();
  Vec3 p = t.position();
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position.Set(p.x, p.y);
  def.angle = zAngle(t.rotation());
  def.userData.pointer = reinterpret_cast<uintptr_t>(a.get());
  a->body = world_->CreateBody(&def);
  a->seenStamp = t.hierarchyStamp();
  StaticAnchor* raw = a.get();
  anchors_.push_back(std::move(a));
  anchorByObject_[o.id()] = raw;
  return raw;
}

// Reads the object's id for the map, so it must run while the object still exists.
void PhysicsWorld::destroyAnchor(StaticAnchor* a) {
  world_->DestroyBody(a->body);
  anchorByObject_.erase(a->object->id());
  anchors_.erase(std::remove_if(anchors_.begin(), anchors_.end(), [a](auto& p) { return p.get() == a; }),
                 anchors_.end());
}

// Box2D bodies have no scale, so the scale goes into the placement and ends up in the points
// themselves.
Collider::Placement PhysicsWorld::placementOf(const Collider& c, const Object& host) const {
  Collider::Placement pl;
  const Object& self = c.object();
  if (&self == &host) {
    Vec3 s = self.transform().lossyScale();
    pl.sx = s.x;
    pl.sy = s.y;
    return pl;
  }
  // Fold the local transforms from just below the host down to the collider, the way the
  // engine builds world poses, but starting from the host frame: exact and independent of
  // where the host is.
  const Object* chain[64];
  int n = 0;
  for (const Object* o = &self; o && o != &host && n < 64; o = o->parent()) chain[n++] = o;
  Vec3 t{};
  Quat r{};
  Vec3 s = host.transform().lossyScale();
  // A child at local (1, 0) under a host scaled by 2 lands at (2, 0) in the host's frame, whatever
  // the host's own position or rotation.
  for (int i = n - 1; i >= 0; --i) {
    const Transform& tr = chain[i]->transform();
    t = t + r.rotate(Vec3::scaled(s, tr.localPosition()));
    r = r * tr.localRotation();
    s = Vec3::scaled(s, tr.localScale());
  }
  pl.x = t.x;
  pl.y = t.y;
  pl.angle = zAngle(r);
  pl.sx = s.x;
  pl.sy = s.y;
  return pl;
}

void PhysicsWorld::refit(Collider& c) {
  if (!c.registered_) return;
  PhysicsBody* pb = nearestBody(&c.object());
  StaticAnchor* anchor = nullptr;
  b2Body* host;
  Object* hostObj;
  if (pb) {
    host = pb->body_;
    hostObj = &pb->object();
  } else {
    anchor = anchorFor(c.object());
    host = anchor->body;
    hostObj = &c.object();
  }
  Collider::Placement pl = placementOf(c, *hostObj);
  // Taken even when nothing is rebuilt, or sync() would queue a collider on a child object again
  // at each check.
  c.seenStamp_ = c.object().transform().hierarchyStamp();
  if (host == c.host_ && pl == c.placement_ && !c.shapeDirty_) return;
  // A sleeping body is not re-tested against a new shape: wake what touches the old one.
  if (c.host_) wakeTouching(c);

  // Passing the anchor keeps it: when this is its only collider, detach() would otherwise empty it
  // and destroy the body that the new fixtures are about to go on.
  detach(c, anchor);
  c.host_ = host;
  c.body_ = pb;
  c.anchor_ = anchor;
  // Must be set before emitShapes() runs, since the sink reads it to place each point.
  c.placement_ = pl;
  c.shapeDirty_ = false;
  c.onChildObject_ = hostObj != &c.object();
  ShapeSink sink(c, host);
  c.emitShapes(sink);
  if (pb) {
    pb->colliders_.push_back(&c);
    markMass(*pb);
  } else {
    anchor->colliders.push_back(&c);
  }
  host->SetAwake(true);
}

void PhysicsWorld::detach(Collider& c, StaticAnchor* keep) {
  if (c.host_) {
    for (b2Fixture* f : c.fixtures_) c.host_->DestroyFixture(f);  // ends its contacts
  }
  c.fixtures_.clear();
  if (c.body_) {
    eraseValue(c.body_->colliders_, &c);
    markMass(*c.body_);
  }
  if (StaticAnchor* a = c.anchor_) {
    eraseValue(a->colliders, &c);
    if (a->colliders.empty() && a != keep) destroyAnchor(a);
  }
  c.host_ = nullptr;
  c.body_ = nullptr;
  c.anchor_ = nullptr;
}

void PhysicsWorld::wakeTouching(b2Body* b) {
  for (b2ContactEdge* e = b->GetContactList(); e; e = e->next)
    if (e->contact->IsTouching()) e->other->SetAwake(true);
}

void PhysicsWorld::wakeTouching(Collider& c) {
  c.host_->SetAwake(true);
  for (b2ContactEdge* e = c.host_->GetContactList(); e; e = e->next)
    if (e->contact->IsTouching() &&
        (colliderOf(e->contact->GetFixtureA()) == &c || colliderOf(e->contact->GetFixtureB()) == &c))
      e->other->SetAwake(true);
}

// ---------------------------------------------------------------- shapes

b2Vec2 ShapeSink::place(Vec2 p) const {
  const auto& pl = c_.placement_;
  // Turn, then shift: with the placement at (2, 0) and turned 90 degrees, (1, 0) goes to (2, 1).
  // Scale and offset are already in the point.
  float cs = fmath::cos(pl.angle), sn = fmath::sin(pl.angle);
  return {pl.x + cs * p.x - sn * p.y, pl.y + sn * p.x + cs * p.y};
}

void ShapeSink::invalid(const std::string& why) {
  if (c_.warnedShape_) return;
  c_.warnedShape_ = true;
  const Object& o = c_.object();
  std::string where = o.sourceFile().empty() ? "" : o.sourceFile() + ": ";
  Log::error(where + o.path() + ": collider left out of the physics world: " + why, o.path());
}

void ShapeSink::addFixture(const b2Shape& shape) {
  b2FixtureDef fd;
  fd.shape = &shape;
  // Density 1 makes mass equal to area, which applyMass() rescales; triggers must add no weight.
  fd.density = c_.isTrigger ? 0.f : 1.f;
  fd.friction = std::max(0.f, c_.friction);
  fd.restitution = std::max(0.f, c_.bounciness);
  fd.isSensor = c_.isTrigger;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&c_);
  c_.fixtures_.push_back(host_->CreateFixture(&fd));
}

void ShapeSink::polygon(const Vec2* pts, int n) {
  if (n < 3) {
    invalid("a polygon needs at least 3 points");
    return;
  }
  // Box2D takes at most 8 vertices: fan a larger convex polygon into pieces around pts[0].
  if (n > b2_maxPolygonVertices) {
    // Each piece has pts[0] and up to 7 points in a row, and starts at the last point of the piece
    // before, so no gap is left. With 10 points the pieces are 0 to 7, then 0, 7, 8, 9.
    for (int start = 1; start < n - 1; start += b2_maxPolygonVertices - 2) {
      Vec2 piece[b2_maxPolygonVertices];
      int k = 0;
      piece[k++] = pts[0];
      for (int i = start; i < n && k < b2_maxPolygonVertices; ++i) piece[k++] = pts[i];
      polygon(piece, k);
    }
    return;
  }
  b2Vec2 v[b2_maxPolygonVertices];
  for (int i = 0; i < n; ++i) v[i] = place(pts[i]);
  // Reject what Box2D would weld into a degenerate hull.
  int distinct = 0;
  const float weld = 0.5f * b2_linearSlop;
  // A box of size {1, 0} has four points in two places, so distinct ends at 2 and the shape is
  // refused.
  for (int i = 0; i < n; ++i) {
    bool unique = true;
    for (int j = 0; j < i; ++j)
      if (b2DistanceSquared(v[i], v[j]) < weld * weld) unique = false;
    if (unique) ++distinct;
  }
  float area = 0.f;
  for (int i = 0; i < n; ++i) area += b2Cross(v[i], v[(i + 1) % n]);
  // The sum is twice the area and its sign depends on the winding, hence fabs(). A NaN passes the
  // first two tests, so only isfinite() stops it.
  if (distinct < 3 || std::fabs(area) * 0.5f < 1e-5f || !std::isfinite(area)) {
    invalid("the shape has no area (size, points or scale)");
    return;
  }
  b2PolygonShape shape;
  shape.Set(v, n);
  addFixture(shape);
}

void ShapeSink::circle(Vec2 center, float radius) {
  // The negated comparison turns NaN away too.
  if (!(radius > 1e-4f) || !std::isfinite(radius)) {
    invalid("the radius must be positive");
    return;
  }
  b2CircleShape shape;
  shape.m_p = place(center);
  shape.m_radius = radius;
  addFixture(shape);
}

// ---------------------------------------------------------------- stepping

void PhysicsWorld::sync(bool checkStamps) {
  if (renest_) {
    renest_ = false;
    recomputeNesting();
  }
  if (recheckAll_) {
    recheckAll_ = false;
    for (auto* c : colliders_) queue(*c);
  }
  if (checkStamps) {
    for (auto* b : bodies_) {
      uint64_t s = b->transform().hierarchyStamp();
      if (s == b->seenStamp_) continue;
      b->seenStamp_ = s;
      poseFromTransform(*b);
      updateNesting(*b);
      for (auto* c : b->colliders_) queue(*c);  // the scale may have changed
    }
    for (auto& a : anchors_) {
      Transform& t = a->object->transform();
      uint64_t s = t.hierarchyStamp();
      if (s == a->seenStamp) continue;
      a->seenStamp = s;
      Vec3 p = t.position();
      a->body->SetTransform(b2Vec2(p.x, p.y), zAngle(t.rotation()));
      wakeTouching(a->body);
      for (auto* c : a->colliders) queue(*c);
    }
    // A collider on its host's own object moves with the host and is covered by the loops above;
    // one further down the tree can shift against its body alone.
    for (auto* c : colliders_)
      if (c->onChildObject_ && c->object().transform().hierarchyStamp() != c->seenStamp_) queue(*c);
  }
  // refit() never queues, so the list is stable while we walk it.
  for (auto* c : dirty_) {
    c->dirty_ = false;
    refit(*c);
  }
  dirty_.clear();
  for (auto* b : massDirty_) {
    b->massDirty_ = false;
    applyMass(*b);
  }
  massDirty_.clear();
}

// Carries out the position and turn requests queued since the last step. dt must be above zero
// when a kinematic body has one, since its speed is distance over time.
void PhysicsWorld::applyMoves(float dt) {
  for (auto* pb : moves_) {
    b2Body* b = pb->body_;
    b2Vec2 pos = b->GetPosition();
    float ang = b->GetAngle();
    b2Vec2 target = pb->movePosPending_ ? b2Vec2(pb->moveTarget_.x, pb->moveTarget_.y) : pos;
    // Takes the shortest way round: from 3.0 to -3.0 rad is +0.283, not -6, so the target becomes
    // 3.283.
    float targetAngle = pb->moveRotPending_ ? ang + wrapPi(pb->moveAngle_ - ang) : ang;
    if (b->GetType() == b2_kinematicBody) {
      // Travel there during this step so contacts see the motion; restored afterwards.
      b2Vec2 v = b->GetLinearVelocity();
      float w = b->GetAngularVelocity();
      pb->savedVelocity_ = {v.x, v.y};
      pb->savedAngularVelocity_ = w;
      pb->restoreVelocity_ = true;
      // Stored back with the unwrapped angle, so finishMoves() sets the very pose the body was
      // travelling to.
      pb->moveTarget_ = {target.x, target.y};
      pb->moveAngle_ = targetAngle;
      // From x 1 to x 1.5 in a step of 0.02 s, this is a speed of 25.
      if (pb->movePosPending_) v = (1.f / dt) * (target - pos);
      if (pb->moveRotPending_) w = (targetAngle - ang) / dt;
      b->SetLinearVelocity(v);
      b->SetAngularVelocity(w);
      b->SetAwake(true);
    } else {
      // A dynamic body jumps there at once and keeps its velocity; only kinematic bodies get
      // restoreVelocity_ set here, so finishMoves() has nothing to undo for it.
      b->SetTransform(target, targetAngle);
      b->SetAwake(true);
      pb->movePosPending_ = pb->moveRotPending_ = false;
    }
  }
}

// Puts kinematic bodies exactly on target, since Box2D caps how far a body travels in one step and
// rounding adds its share, then gives back the velocity they had before the move.
void PhysicsWorld::finishMoves() {
  for (auto* pb : moves_) {
    if (!pb->restoreVelocity_) continue;
    b2Body* b = pb->body_;
    b2Vec2 target = pb->movePosPending_ ? b2Vec2(pb->moveTarget_.x, pb->moveTarget_.y) : b->GetPosition();
    float angle = pb->moveRotPending_ ? pb->moveAngle_ : b->GetAngle();
    if (target != b->GetPosition() || angle != b->GetAngle()) b->SetTransform(target, angle);
    b->SetLinearVelocity(b2Vec2(pb->savedVelocity_.x, pb->savedVelocity_.y));
    b->SetAngularVelocity(pb->savedAngularVelocity_);
    pb->movePosPending_ = pb->moveRotPending_ = pb->restoreVelocity_ = false;
  }
  moves_.clear();
}

void PhysicsWorld::validate(const Engine& engine, std::vector<std::string>& problems) const {
  if (engine_ && engine_ != &engine) problems.push_back("physics: the world serves another engine");
  size_t anchored = 0;
  for (const auto& a : anchors_) anchored += a->body != nullptr;
  // Bodies made by hand through world() count in Box2D as well, so more than expected is normal
  // and only fewer is a problem.
  if (static_cast<size_t>(world_->GetBodyCount()) < bodies_.size() + anchored)
    problems.push_back("physics: fewer bodies in the world than bodies and anchors");
  for (const PhysicsBody* pb : bodies_) {
    const b2Body* b = pb->body_;
    const std::string who = "physics: the body of '" + pb->object().path() + "'";
    if (!b || b->GetWorld() != world_.get()) {
      problems.push_back(who + " is not in the world");
      continue;
    }
    if (const_cast<b2Body*>(b)->GetUserData().pointer != reinterpret_cast<uintptr_t>(pb))
      problems.push_back(who + " names another owner");
    if (pb->destroyMarked() || pb->object().destroyed()) continue;
    // Untouched since the last sync or write-back: the world and the transform agree.
    const Transform& t = pb->transform();
    if (t.hierarchyStamp() != pb->seenStamp_) continue;
    const b2Vec2& p = b->GetPosition();
    Vec3 at = t.position();
    if (std::fabs(p.x - at.x) > 1e-3f || std::fabs(p.y - at.y) > 1e-3f)
      problems.push_back(who + " is at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") but its transform at (" +
                         std::to_string(at.x) + ", " + std::to_string(at.y) + ")");
    const float turn = zAngle(t.rotation());
    if (std::fabs(wrapPi(b->GetAngle() - turn)) > 1e-3f)
      problems.push_back(who + " is turned " + std::to_string(b->GetAngle()) + " rad but its transform " +
                         std::to_string(turn) + " rad");
  }
  std::unordered_set<const void*> seen;
  for (const PhysicsBody* pb : bodies_)
    if (!seen.insert(pb).second) problems.push_back("physics: the body of '" + pb->object().path() + "' is listed twice");
  for (const Collider* c : colliders_)
    if (!c->registered_ || !seen.insert(c).second)
      problems.push_back("physics: a collider of '" + c->object().path() + "' is listed twice or unregistered");
}

bool PhysicsWorld::writeBack(PhysicsBody& pb) {
  b2Body* b = pb.body_;
  const b2Vec2& p = b->GetPosition();
  float a = b->GetAngle();
  // Compared exactly: a body at rest keeps the same numbers, so its transform is left alone and
  // gets no new stamp.
  bool moved = p.x != pb.lastPos_.x || p.y != pb.lastPos_.y;
  bool turned = a != pb.lastAngle_;
  if (!moved && !turned) return false;
  Transform& t = pb.transform();
  // z belongs to the scene; the simulation only knows x and y.
  if (moved) t.setPosition({p.x, p.y, t.position().z});
  if (turned) t.setRotation(withZAngle(t.rotation(), a));
  pb.lastPos_ = {p.x, p.y};
  pb.lastAngle_ = a;
  // The write changed the transform's stamp; noting it here keeps the next sync from reading our
  // own pose back as an outside move.
  pb.seenStamp_ = t.hierarchyStamp();
  // The stamps of colliders further down change with the body's, though their place on it did not.
  for (auto* c : pb.colliders_)
    if (c->onChildObject_) c->seenStamp_ = c->object().transform().hierarchyStamp();
  return true;
}

void PhysicsWorld::writeBack() {
  if (nestedCount_ == 0) {
    for (auto* b : bodies_) writeBack(*b);
    return;
  }
  // Children first: a parent written afterwards carries them, and the next sync sees that
  // as a move of the child (a body rides along with a body above it).
  order_ = bodies_;
  std::stable_sort(order_.begin(), order_.end(), [](auto* x, auto* y) { return x->depth_ > y->depth_; });
  for (auto* b : order_) writeBack(*b);
}

void PhysicsWorld::step(Engine& engine, float dt) {
  engine_ = &engine;
  // Every transform change draws a fresh stamp from the engine; if none was drawn since our
  // last write-back, no transform moved and the per-object checks can be skipped.
  bool moved = engine.nextStamp() != stampMark_ + 1;
  sync(moved);
  applyMoves(dt);
  world_->Step(dt, kVelocityIterations, kPositionIterations);
  finishMoves();
  // Clamped after the step, so the limit holds for the speed carried into the next one. Kinematic
  // bodies keep what they were given, and a negative maximum counts by its size.
  for (auto* pb : bodies_) {
    b2Body* b = pb->body_;
    if (b->GetType() != b2_dynamicBody) continue;
    float limit = std::fabs(pb->maxAngularVelocity_);
    float w = b->GetAngularVelocity();
    if (std::fabs(w) > limit) b->SetAngularVelocity(w > 0.f ? limit : -limit);
  }
  writeBack();
  stampMark_ = engine.nextStamp();
  // The transforms are written and Box2D is unlocked by now, so hooks see the new poses and may
  // remove bodies.
  collectEvents();
  for (size_t i = 0; i < eventCount_; ++i) deliver(events_[i]);
}

void PhysicsWorld::sceneUnloaded() {
  // A pair with one side still alive stays, so that side can get its end event at the next step.
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (!it->second.a && !it->second.b)
      it = pairs_.erase(it);
    else
      ++it;
  }
  eventCount_ = 0;  // what is left refers to the old scene (or is read through dead handles)
  // Anything left that no component owns was made by hand through world(): drop it.
  std::vector<b2Body*> strays;
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
    if (b->GetUserData().pointer == 0) strays.push_back(b);
  if (!strays.empty()) {
    Log::warning("Physics: removing " + std::to_string(strays.size()) + " bodies made outside the scene");
    for (auto* b : strays) world_->DestroyBody(b);
  }
  // An empty world starts anew, so a scene plays the same whatever scenes came before it: the
  // broad phase hands out proxies in an order that remembers every body it ever held.
  if (world_->GetBodyCount() == 0) {
    // Gravity set by the program has to outlive the swap. A b2World pointer handed out earlier by
    // Physics::world() is dead once the old world is replaced.
    b2Vec2 g = world_->GetGravity();
    world_->SetContactListener(nullptr);
    world_ = std::make_unique<b2World>(g);
    world_->SetContactListener(this);
  }
}

// ---------------------------------------------------------------- contacts

void PhysicsWorld::BeginContact(b2Contact* contact) {
  Collider* ca = colliderOf(contact->GetFixtureA());
  Collider* cb = colliderOf(contact->GetFixtureB());
  if (!ca || !cb || ca == cb) return;
  // The lower id is side a: ids 7 and 3 give the key {3, 7} whichever fixture Box2D names first,
  // so all fixtures of two colliders share one pair.
  if (cb->id_ < ca->id_) std::swap(ca, cb);
  auto [it, inserted] = pairs_.try_emplace({ca->id_, cb->id_});
  ContactPair& p = it->second;
  if (inserted) {
    p.a = ca;
    p.b = cb;
  }
  bool first = p.contacts.empty();
  p.contacts.push_back(contact);
  // Kept in the pair because a collider that leaves the world loses body_ before its end event is
  // built.
  p.bodyA = ca->body_;
  p.bodyB = cb->body_;
  // The first contact decides. When isTrigger changes, the old fixtures go first, so contacts is
  // empty again and this reads the new state.
  if (first) p.sensor = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
  // A pair that touched last step and touches again through new fixtures goes on as a stay, so
  // changing the friction, say, does not cause an end and a begin.
  if (p.wasTouching) return;
  // A new touch: keep the points (of every fixture that joins in this step) and the speed of
  // the hit as they are now, before the solver pushes the bodies apart.
  if (!p.began) {
    p.began = true;
    p.beginPoints.clear();
  }
  size_t had = p.beginPoints.size();
  appendPoints(contact, ca->id_, p.beginPoints);
  if (had == 0) p.beginVelocity = relativeVelocity(contact, ca->id_, p.beginPoints);
}

// Also runs outside the step, when detach() destroys fixtures. The pair itself stays until
// collectEvents() has reported the end.
void PhysicsWorld::EndContact(b2Contact* contact) {
  Collider* ca = colliderOf(contact->GetFixtureA());
  Collider* cb = colliderOf(contact->GetFixtureB());
  if (!ca || !cb || ca == cb) return;
  uint32_t ia = std::min(ca->id_, cb->id_), ib = std::max(ca->id_, cb->id_);
  auto it = pairs_.find({ia, ib});
  if (it == pairs_.end()) return;
  ContactPair& p = it->second;
  auto& v = p.contacts;
  // Box2D frees the contact after this call, so its pointer must not stay behind.
  v.erase(std::remove(v.begin(), v.end(), contact), v.end());
  if (v.empty()) p.endVelocity = relativeVelocity(contact, ia, {});
}

void PhysicsWorld::appendPoints(const b2Contact* c, uint32_t idA, std::vector<ContactPoint>& out) {
  int n = c->GetManifold()->pointCount;
  if (n == 0) return;
  b2WorldManifold wm;
  c->GetWorldManifold(&wm);
  // Box2D's normal points from fixture A to fixture B; ours from b towards a.
  float sign = colliderOf(c->GetFixtureA())->id_ == idA ? -1.f : 1.f;
  for (int i = 0; i < n; ++i)
    out.push_back({{wm.points[i].x, wm.points[i].y, 0.f}, {sign * wm.normal.x, sign * wm.normal.y, 0.f}});
}

void PhysicsWorld::appendPoints(const ContactPair& p, uint32_t idA, std::vector<ContactPoint>& out) {
  for (const b2Contact* c : p.contacts) appendPoints(c, idA, out);
}

Vec3 PhysicsWorld::relativeVelocity(const b2Contact* c, uint32_t idA, const std::vector<ContactPoint>& pts) const {
  const b2Body* ba = c->GetFixtureA()->GetBody();
  const b2Body* bb = c->GetFixtureB()->GetBody();
  if (colliderOf(c->GetFixtureA())->id_ != idA) std::swap(ba, bb);
  b2Vec2 va, vb;
  // A spinning body moves at different speeds at different points, so the hit point counts.
  // Triggers have no manifold points; for them the velocities of the centres of mass are used.
  if (!pts.empty()) {
    b2Vec2 at(pts[0].point.x, pts[0].point.y);
    va = ba->GetLinearVelocityFromWorldPoint(at);
    vb = bb->GetLinearVelocityFromWorldPoint(at);
  } else {
    va = ba->GetLinearVelocity();
    vb = bb->GetLinearVelocity();
  }
  return {vb.x - va.x, vb.y - va.y, 0.f};
}

// Clearing keeps the memory of a reused points vector. velocity keeps its old value, so each
// caller has to set it.
PendingEvent& PhysicsWorld::nextEvent() {
  if (eventCount_ == events_.size()) events_.emplace_back();
  PendingEvent& e = events_[eventCount_++];
  e.points.clear();
  return e;
}

void PhysicsWorld::collectEvents() {
  eventCount_ = 0;
  using Kind = PendingEvent::Kind;
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    ContactPair& p = it->second;
    uint32_t idA = it->first.first;
    bool touching = !p.contacts.empty();
    auto add = [&](Kind kind, bool sensor) -> PendingEvent& {
      PendingEvent& e = nextEvent();
      e.kind = kind;
      e.sensor = sensor;
      // Slots are reused step after step, mostly by the same pair: reassign handles only
      // when they change.
      Collider* a = p.a.get();
      Collider* b = p.b.get();
      if (e.a.get() != a) e.a = p.a;
      if (e.b.get() != b) e.b = p.b;
      // The current body if there is one, else the one noted when the contact began, so an end
      // event can still name the body after detach().
      PhysicsBody* ba = a && a->body_ ? a->body_ : p.bodyA.get();
      PhysicsBody* bb = b && b->body_ ? b->body_ : p.bodyB.get();
      if (e.bodyA.get() != ba) e.bodyA = ba;
      if (e.bodyB.get() != bb) e.bodyB = bb;
      return e;
    };
    auto addCurrent = [&](Kind kind) {
      PendingEvent& e = add(kind, p.sensor);
      if (kind == Kind::Begin && p.began) {
        e.points = p.beginPoints;
        e.velocity = p.beginVelocity;
      } else {
        appendPoints(p, idA, e.points);
        e.velocity = relativeVelocity(p.contacts.front(), idA, e.points);
      }
    };
    if (touching && p.wasTouching) {
      if (p.sensor == p.wasSensor) {
        addCurrent(Kind::Stay);
      } else {  // a collider turned into a trigger volume (or back) while touching
        add(Kind::End, p.wasSensor).velocity = {};
        addCurrent(Kind::Begin);
      }
    } else if (touching) {
      addCurrent(Kind::Begin);
    } else if (p.wasTouching) {
      add(Kind::End, p.wasSensor).velocity = p.endVelocity;
    } else if (p.began) {  // touched and let go within one step
      PendingEvent& b = add(Kind::Begin, p.sensor);
      b.points = p.beginPoints;
      b.velocity = p.beginVelocity;
      add(Kind::End, p.sensor).velocity = p.endVelocity;
    }
    p.wasTouching = touching;
    p.wasSensor = p.sensor;
    p.began = false;
    if (touching)
      ++it;
    else
      it = pairs_.erase(it);
  }
}

void PhysicsWorld::deliver(const PendingEvent& e) {
  deliverSide(e, false);
  deliverSide(e, true);
}

// Calls the hooks of one side: first on the components of the collider's object, then, if the body
// sits on another object, on those of the body's. A wheel collider below a car body tells both
// objects; a collider on the body's own object tells it once.
void PhysicsWorld::deliverSide(const PendingEvent& e, bool sideB) {
  const Ref<Collider>& selfRef = sideB ? e.b : e.a;
  const Ref<Collider>& otherRef = sideB ? e.a : e.b;
  const Ref<PhysicsBody>& selfBody = sideB ? e.bodyB : e.bodyA;
  const Ref<PhysicsBody>& otherBody = sideB ? e.bodyA : e.bodyB;
  Collider* self = selfRef.get();
  if (!self) return;
  // A component's handle dies no later than its object's (destroy() only marks; what frees
  // at once, a scene load, kills both), so the collider's and the body's handles tell
  // whether their objects are still there.
  PhysicsBody* sb = selfBody.get();
  const bool toBody = sb && &sb->object() != &self->object();

  // Normals and velocity are stored as side a sees them, so side b gets them negated.
  const float sign = sideB ? -1.f : 1.f;
  TriggerEvent trigger;
  if (!e.sensor) {
    contact_.points.clear();
    for (const auto& p : e.points) contact_.points.push_back({p.point, p.normal * sign});
    contact_.relativeVelocity = e.velocity * sign;
  }
  for (int r = 0; r < (toBody ? 2 : 1); ++r) {
    // Indexed, with the size read each time, because a handler may add components and so move the
    // list.
    for (size_t i = 0;; ++i) {
      // Earlier handlers may have destroyed either side: read everything afresh.
      self = selfRef.get();
      if (!self) return;
      sb = selfBody.get();
      if (r == 1 && !sb) break;
      const Object& receiver = r == 0 ? self->object() : sb->object();
      if (i >= receiver.components().size()) break;
      Component* comp = receiver.components()[i].get();
      if (!comp->isActiveAndEnabled()) continue;
      Collider* other = otherRef.get();
      PhysicsBody* ob = otherBody.get();
      if (e.sensor) {
        trigger.other = other;
        trigger.collider = self;
        // If the other side is gone, the receiver stands in, so this pointer is not null.
        trigger.trigger = self->isTrigger || !other ? self : other;
        switch (e.kind) {
          case PendingEvent::Kind::Begin: comp->onTriggerEnter(trigger); break;
          case PendingEvent::Kind::Stay: comp->onTriggerStay(trigger); break;
          case PendingEvent::Kind::End: comp->onTriggerExit(trigger); break;
        }
      } else {
        contact_.collider = self;
        contact_.otherCollider = other;
        contact_.otherBody = ob;
        // When the other side has been destroyed, other and otherCollider can both be null, so
        // hooks must check them.
        contact_.other = ob ? &ob->object() : other ? &other->object() : nullptr;
        switch (e.kind) {
          case PendingEvent::Kind::Begin: comp->onContactBegin(contact_); break;
          case PendingEvent::Kind::Stay: comp->onContactStay(contact_); break;
          case PendingEvent::Kind::End: comp->onContactEnd(contact_); break;
        }
      }
    }
  }
}

}  // namespace detail

// ---------------------------------------------------------------- Physics

Physics::Physics() : impl_(std::make_unique<detail::PhysicsWorld>()) {}
Physics::~Physics() = default;

Physics* Physics::of(Engine& engine) { return engine.subsystem<Physics>(); }

Vec3 Physics::gravity() const {
  b2Vec2 g = impl_->world().GetGravity();
  return {g.x, g.y, 0.f};
}

void Physics::setGravity(Vec3 g) { impl_->world().SetGravity(b2Vec2(g.x, g.y)); }

// Box2D refuses changes to bodies and fixtures while it is stepping, so a call from inside a step
// does nothing.
void Physics::syncTransforms() {
  if (!impl_->locked()) impl_->sync(true);
}

// Bodies made through this pointer that carry no user data are removed when the scene unloads.
b2World* Physics::world() {
  syncTransforms();
  return &impl_->world();
}

// Works in two stages: the broad phase offers fixtures whose boxes meet, then b2TestOverlap()
// compares the shapes themselves. Triggers count too, colliders on the same body do not, and a
// collider without fixtures gets an empty list.
std::vector<Collider*> Physics::overlapping(const Collider& c) {
  syncTransforms();
  std::vector<Collider*> out;
  struct Query : b2QueryCallback {
    const b2Fixture* mine = nullptr;
    int child = 0;
    std::vector<Collider*>* out = nullptr;
    const Collider* self = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      Collider* other = detail::PhysicsWorld::colliderOf(f);
      if (!other || other == self || f->GetBody() == mine->GetBody()) return true;
      // A collider may own several fixtures, such as a capsule's three, but is listed once.
      if (std::find(out->begin(), out->end(), other) != out->end()) return true;
      const b2Transform& a = mine->GetBody()->GetTransform();
      const b2Transform& b = f->GetBody()->GetTransform();
      for (int k = 0; k < f->GetShape()->GetChildCount(); ++k)
        if (b2TestOverlap(mine->GetShape(), child, f->GetShape(), k, a, b)) {
          out->push_back(other);
          break;
        }
      return true;
    }
  };
  for (const b2Fixture* f : c.fixtures_) {
    for (int k = 0; k < f->GetShape()->GetChildCount(); ++k) {
      Query q;
      q.mine = f;
      q.child = k;
      q.out = &out;
      q.self = &c;
      b2AABB box;
      f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), k);
      impl_->world().QueryAABB(&q, box);
    }
  }
  return out;
}

void Physics::physicsStep(Engine& engine, float dt) { impl_->step(engine, dt); }

void Physics::sceneUnloaded(Engine&) { impl_->sceneUnloaded(); }

void Physics::validate(const Engine& engine, std::vector<std::string>& problems) const { impl_->validate(engine, problems); }

// ---------------------------------------------------------------- registration

void registerPhysicsComponents() {
  auto& r = ComponentRegistry::global();
  // The checks let this function be called more than once without registering a type twice.
  if (!r.has<PhysicsBody>()) r.add<PhysicsBody>("PhysicsBody");
  if (!r.has<BoxCollider>()) r.add<BoxCollider>("BoxCollider");
  if (!r.has<CircleCollider>()) r.add<CircleCollider>("CircleCollider");
  if (!r.has<CapsuleCollider>()) r.add<CapsuleCollider>("CapsuleCollider");
  if (!r.has<PolygonCollider>()) r.add<PolygonCollider>("PolygonCollider");
}

}  // namespace eng
