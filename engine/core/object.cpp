/*
 * Keeps objects in a tree, works out their world poses and tells the engine when the tree,
 * activity or components change. Every pose setter ends in touch(), which takes a new stamp from
 * the engine; world() compares the newest stamp on the parent chain with the one its kept pose was
 * built from. Only local values are authoritative, so setPosition and setRotation first convert
 * into the parent's space. setParent, setActive and attach finish their own changes before the
 * closing engine calls, so whatever those run finds the new state in place.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace eng {

// ---------------------------------------------------------------- Transform

std::weak_ptr<void> Transform::aliveToken() const { return object_->aliveToken(); }

namespace {
// Compares bytes, not values: 0 and -0 count as different, while the same NaN written again counts
// as unchanged.
template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

// The stamp is renewed even when `moved` is false, so a rewrite with equal bits still outdates the
// kept world poses here and below; only the layout marks are spared.
void Transform::touch(bool moved) {
  stamp_ = object_->engine().nextStamp();
  if (moved) markLayout();
}

void Transform::markLayout() {
  layoutSelf_ = true;
  // Stops at the first ancestor already marked, because the walk that marked it went on to those
  // above. Clearing an ancestor while one beneath it stays marked would hide later changes from
  // it.
  for (Object* p = object_->parent_; p && !p->transform_.layoutBelow_; p = p->parent_) p->transform_.layoutBelow_ = true;
}

void Transform::setLocalPosition(Vec3 p) {
  const bool moved = !sameBits(localPos_, p);
  localPos_ = p;
  touch(moved);
}
void Transform::setLocalRotation(Quat q) {
  // Normalized before the comparison, so the test is against what is really stored; a zero
  // quaternion becomes the identity.
  const Quat n = q.normalized();
  const bool moved = !sameBits(localRot_, n);
  localRot_ = n;
  touch(moved);
}
void Transform::setLocalScale(Vec3 s) {
  const bool moved = !sameBits(localScale_, s);
  localScale_ = s;
  touch(moved);
}

Transform* Transform::parent() const { return object_->parent_ ? &object_->parent_->transform_ : nullptr; }

const Transform::World& Transform::world() const {
  const uint64_t s = hierarchyStamp();
  // A chain never touched has stamp 0, which is also the "not worked out" value, so 0 must not
  // count as a match.
  if (s == worldStamp_ && s != 0) return world_;
  if (const Transform* p = parent()) {
    const World& up = p->world();
    // Scale first, then turn, then move: under an unrotated parent at x = 10 with scale 2, a local
    // x of 3 lands at 10 + 2 * 3 = 16.
    world_.position = up.position + up.rotation.rotate(Vec3::scaled(up.scale, localPos_));
    world_.rotation = up.rotation * localRot_;
    world_.scale = Vec3::scaled(up.scale, localScale_);
  } else {
    world_ = {localPos_, localRot_, localScale_};
  }
  worldStamp_ = s;
  return world_;
}

Vec3 Transform::position() const { return world().position; }

Quat Transform::rotation() const { return world().rotation; }

Vec3 Transform::lossyScale() const { return world().scale; }

Vec3 Transform::transformPoint(Vec3 local) const {
  const World& w = world();
  return w.position + w.rotation.rotate(Vec3::scaled(w.scale, local));
}

// Undoes transformPoint in reverse order: 16 under a parent at 10 with scale 2 gives (16 - 10) / 2
// = 3. An axis with zero scale has no inverse and reads as 0. The turn back relies on a unit
// rotation, as inverse() only negates x, y and z.
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  const World& w = this->world();
  Vec3 d = w.rotation.inverse().rotate(world - w.position);
  Vec3 s = w.scale;
  auto div = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
  return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

void Transform::setPosition(Vec3 p) {
  const Transform* par = parent();
  const Vec3 lp = par ? par->inverseTransformPoint(p) : p;
  const bool moved = !sameBits(localPos_, lp);
  localPos_ = lp;
  touch(moved);
}

void Transform::setRotation(Quat q) {
  const Transform* par = parent();
  const Quat lr = (par ? par->rotation().inverse() * q : q).normalized();
  const bool moved = !sameBits(localRot_, lr);
  localRot_ = lr;
  touch(moved);
}

// The newest stamp from here to the root, so moving any ancestor shows up without touching its
// descendants.
uint64_t Transform::hierarchyStamp() const {
  uint64_t s = stamp_;
  for (const Transform* p = parent(); p; p = p->parent()) s = std::max(s, p->stamp_);
  return s;
}

void Transform::setParent(Transform* newParent, bool keepWorldPose) {
  Object& o = *object_;
  Object* np = newParent ? newParent->object_ : nullptr;
  if (np == o.parent_) return;
  ENG_ASSERT(!np || np->engine_ == o.engine_, "'" + o.name_ + "' given a parent of another engine, '" + np->name_ + "'");
  // Walks from the new parent to the root; meeting this object would close a cycle, and the loops
  // over parent_ would never end. Refused before anything has changed.
  for (Object* a = np; a; a = a->parent_) {
    if (a == &o) {
      Log::error("Cannot make " + o.name() + " a child of its own descendant " + np->name());
      return;
    }
  }
  // Activity and world pose depend on the parent chain, so they are read before the old link is
  // cut.
  bool wasActive = o.activeInHierarchy();
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (o.parent_) {
    auto& sib = o.parent_->children_;
    ENG_ASSERT(std::count(sib.begin(), sib.end(), &o) == 1,
               "'" + o.name_ + "' is not once among the children of its parent '" + o.parent_->name_ + "'");
    sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
  }
  o.parent_ = np;
  if (np) np->children_.push_back(&o);
  if (keepWorldPose) {
    setPosition(wp);
    setRotation(wr);
    // A world scale of 3 under a parent scale of 2 is stored as 1.5. Where the parent's scale is
    // 0, the world value is stored undivided.
    Vec3 ps = np ? np->transform_.lossyScale() : Vec3{1, 1, 1};
    auto div = [](float a, float b) { return b == 0.f ? a : a / b; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  }
  // Needed although the setters above stamp too: localScale_ was written directly, and without
  // keepWorldPose nothing has yet outdated the poses built under the old parent.
  touch();
  o.engine().shapeChanged();
  o.engine().onActiveChanged(o, wasActive);
  if (!o.constructing_) o.engine().notifyParentChanged(o);
}

size_t Transform::childCount() const { return object_->children_.size(); }
Transform* Transform::child(size_t i) const {
  return i < object_->children_.size() ? &object_->children_[i]->transform_ : nullptr;
}
Transform* Transform::find(std::string_view path) const {
  Object* o = object_->find(path);
  return o ? &o->transform() : nullptr;
}

// ---------------------------------------------------------------- Object

void Object::setName(std::string n) {
  name_ = std::move(n);
  engine_->objectRenamed();
}

Object::Object(Engine& engine, std::string name, uint64_t id) : engine_(&engine), name_(std::move(name)), id_(id) {
  transform_.object_ = this;
}

Object::~Object() = default;

bool Object::activeInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void Object::setActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy();
  // Runs while activeSelf_ is still true, so riders leave a subtree that still counts as active.
  if (was && !active && !constructing_) engine_->releaseRiders(*this);
  activeSelf_ = active;
  engine_->shapeChanged();
  engine_->onActiveChanged(*this, was);
  if (!constructing_) engine_->notifyActiveSelf(*this);
}

void Object::keepAcrossLoads() {
  if (parent_) transform_.setParent(nullptr, true);
  kept_ = true;
}

// Children of a kept object are kept along with it.
bool Object::keptAcrossLoads() const {
  for (const Object* o = this; o; o = o->parent_)
    if (o->kept_) return true;
  return false;
}

// Takes the first live child of each name and never backtracks: with two children "a", "a/b" fails
// if only the second has a "b". An empty path gives this object.
Object* Object::find(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (auto* ch : cur->children_)
      if (!ch->destroyMarked_ && ch->name_ == part) {
        next = ch;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return const_cast<Object*>(cur);
}

const std::string& Object::sourceFile() const {
  // Gives the returned reference something lasting to point at when no ancestor has a file.
  static const std::string none;
  for (const Object* o = this; o; o = o->parent_)
    if (!o->sourceFile_.empty()) return o->sourceFile_;
  return none;
}

std::string Object::path() const {
  std::string p = name_;
  for (const Object* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

// Takes ownership. The engine hears of the component last, when its owner is set and it is already
// in the list.
void Object::attach(std::unique_ptr<Component> c) {
  ENG_ASSERT(c, "an empty component attached to '" + name_ + "'");
  ENG_ASSERT(!c->object_, "a component of '" + c->object_->name_ + "' attached again, to '" + name_ + "'");
  c->object_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  ++componentsVersion_;
  engine_->shapeChanged();
  engine_->onComponentAttached(*raw);
}

}  // namespace eng
