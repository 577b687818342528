/*
 * Owns the objects and components of a scene, drives their lifecycle hooks and advances them frame
 * by frame. frame() moves time on, then runs first frames, fixed physics steps, frame hooks,
 * routines and delayed calls, and ends in endOfFrame(), where queued destructions and a requested
 * scene load take effect. destroy() with no delay only marks and queues, while destroyNow() and
 * destroyComponentNow() free at once. Queues and hook lists hold weak references that turn empty
 * when a dying component's handles are killed, and are trimmed later. Ids grow with creation, and
 * the object lists stay in that order, which searches rely on.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <unordered_set>

#include "engine/core/log.h"

namespace eng {

namespace {
// Slack for time comparisons: sums of frame deltas carry rounding errors, and without it something
// due at 2.0 would slip a whole frame when the clock reads 1.9999999.
constexpr double kTimeEps = 1e-6;
constexpr int kMaxPhysicsStepsPerFrame = 16;
}  // namespace

// One running coroutine. The entry owns the handle and destroys the coroutine frame with itself,
// so an entry must be erased only while its coroutine is suspended or done. wakeAt is read for
// Scaled and Real waits, frame for the other kinds.
struct Engine::RoutineEntry {
  Ref<Component> owner;
  // Only compared as an address, so it still identifies the owner once the weak reference has gone
  // empty.
  Component* ownerRaw = nullptr;
  Routine::Handle h;
  WaitKind kind = WaitKind::None;
  double wakeAt = 0;
  int64_t frame = 0;
  // Stopping sets this flag instead of erasing, because the stop may come from inside the very
  // coroutine that is running; runRoutines sweeps dead entries after its loop.
  bool dead = false;
  ~RoutineEntry() {
    if (h) h.destroy();
  }
};

// A call to make later, either an operation by name (op) or a function (fn); fn wins when it is
// set. A repeat of 0 or less means the call is made once.
struct Engine::InvokeEntry {
  Ref<Component> owner;
  const Component* ownerRaw = nullptr;
  std::string op;
  std::function<void()> fn;
  double due = 0;
  float repeat = 0;
  bool dead = false;
};

// One of the two references is set and the other left empty. When both are empty, the target died
// before its time and the entry is dropped.
struct Engine::DelayedDestroy {
  Ref<Object> object;
  Ref<Component> component;
  double due;
};

Engine::Engine() : context_(std::make_unique<Context>()) { context_->adopt(this); }

// The counter is static and atomic, so numbers run from 0 across all engines of the process and no
// two calls get the same one, even from different threads.
size_t Engine::newTypeSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

// Full scan in creation order of the objects and, within one, in the order of its components.
// typedAttached and typedRemoved must keep exactly this order, and validate() compares against it.
void Engine::buildTypedList(TypedList& list) const {
  list.entries.clear();
  for (auto* o : all_)
    for (auto& c : o->components_)
      if (void* m = list.match(c.get())) list.entries.push_back({o, c.get(), m});
  // The counter is shared by the engine's lists, so each change gets a number of its own and a
  // holder of an old number can tell that the list has moved on.
  list.changed = ++listChanges_;
}

// A new component is the last of its object's, and its object is the newest of all but a few:
// it goes after every entry of an object made no later than its own.
void Engine::typedAttached(Component& c) {
  Object* o = c.object_;
  for (TypedList& list : typed_) {
    if (!list.match) continue;
    void* m = list.match(&c);
    if (!m) continue;
    auto& v = list.entries;
    // Walks back from the end past entries of newer objects. With entries of objects 3, 5 and 9, a
    // new component of object 5 passes 9 and stops at 5, since 5 is not greater than 5, and so
    // lands behind its older siblings.
    auto at = v.end();
    while (at != v.begin() && (at - 1)->object->id() > o->id()) --at;
    v.insert(at, {o, &c, m});
    list.changed = ++listChanges_;
  }
}

// Compares addresses only. It has to run before the component is freed, or the entry would be left
// pointing at dead memory.
void Engine::typedRemoved(Component& c) {
  for (TypedList& list : typed_) {
    if (!list.match) continue;
    auto& v = list.entries;
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it->component == &c) {
        v.erase(it);
        list.changed = ++listChanges_;
        break;
      }
  }
}

// The vector must be sorted by address with std::less, as the binary search needs it; destroyNow
// sorts it before the call. A list gets a new change number only if it lost an entry.
void Engine::typedObjectsRemoved(const std::vector<Object*>& gone) {
  for (TypedList& list : typed_)
    if (list.match &&
        std::erase_if(list.entries, [&](const TypedEntry& e) { return std::binary_search(gone.begin(), gone.end(), e.object, std::less<>()); }))
      list.changed = ++listChanges_;
}

// Objects go before the subsystems, so that the hooks run by clear() still find the subsystems in
// place.
Engine::~Engine() {
  Context::Use use(*context_);
  clear();
  subsystems_.clear();
}

// ---------------------------------------------------------------- objects

Object* Engine::makeObject(std::string name, Object* parent, bool constructing) {
  // Ids are handed out in the order of the push_backs below, which keeps all_ and owned_ sorted by
  // id and matching index by index. destroyNow depends on both.
  auto o = std::unique_ptr<Object>(new Object(*this, std::move(name), nextId_++));
  Object* raw = o.get();
  ENG_ASSERT(!parent || parent->engine_ == this, "'" + raw->name_ + "' made under '" + parent->name_ + "' of another engine");
  // While this is set, activateTree, onActiveChanged and onComponentAttached run no hooks for the
  // object.
  raw->constructing_ = constructing;
  owned_.push_back(std::move(o));
  all_.push_back(raw);
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(raw);
  }
  raw->transform_.touch();
  shapeChanged();
  return raw;
}

Object* Engine::createObject(std::string name, Object* parent) { return makeObject(std::move(name), parent, false); }

Object* Engine::constructObject(std::string name, Object* parent) { return makeObject(std::move(name), parent, true); }

// The flag is cleared on the whole tree before the first hook runs, so a hook sees a finished tree
// rather than a half-built one. Null is accepted, for a build that yields nothing.
void Engine::finishConstruction(Object* root) {
  if (!root) return;
  std::vector<Object*> tree;
  collectTree(root, tree);
  for (auto* o : tree) o->constructing_ = false;
  if (root->activeInHierarchy()) activateTree(*root);
}

Object* Engine::instantiate(const ObjectTemplate& tpl, Object* parent) {
  Object* root = tpl.build(*this, parent);
  finishConstruction(root);
  return root;
}

Object* Engine::instantiate(const TemplateRef& tpl, Object* parent) {
  if (!tpl.tpl) {
    Log::error("Cannot instantiate an empty template reference" + (tpl.id.empty() ? "" : " '" + tpl.id + "'"));
    return nullptr;
  }
  return instantiate(*tpl.tpl, parent);
}

Object* Engine::instantiate(const TemplateRef& tpl, Vec3 position, Object* parent) {
  // Handed to the other overload only for its error message; it returns null for an empty
  // reference.
  if (!tpl.tpl) return instantiate(tpl, parent);
  Object* root = tpl.tpl->build(*this, parent);
  if (!root) return nullptr;
  // The position is set between build and finishConstruction, so that onCreate and onActivate
  // already see the object where it belongs.
  root->transform().setPosition(position);
  finishConstruction(root);
  return root;
}

Component* Engine::addComponent(Object& o, const ComponentType& type) {
  ENG_ASSERT(o.engine_ == this, "a " + type.name + " added to '" + o.name_ + "' of another engine");
  auto c = type.create();
  // The type has to be set before attach, which may run the component's hooks. After attach the
  // object owns the component and the returned pointer is only a view.
  c->type_ = &type;
  Component* raw = c.get();
  o.attach(std::move(c));
  return raw;
}

// Parents come before their children in the result; destroyNow walks it backwards to reach
// children first.
void Engine::collectTree(Object* o, std::vector<Object*>& out) {
  out.push_back(o);
  for (auto* ch : o->children_) collectTree(ch, out);
}

// Returns a copy, so callers can destroy the objects while walking it. Objects already marked for
// destruction are left out, which is why clear() needs a second loop.
std::vector<Object*> Engine::roots() const {
  std::vector<Object*> out;
  for (auto* o : all_)
    if (!o->parent_ && !o->destroyMarked_) out.push_back(o);
  return out;
}

// Matches the first path part against roots and leaves the rest to Object::find. For "a/b/c" the
// head is "a" and the rest "b/c"; if one root named "a" lacks "b/c", the next root named "a" is
// tried.
Object* Engine::find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (auto* o : all_) {
    if (o->parent_ || o->destroyMarked_ || o->name_ != head) continue;
    if (slash == std::string_view::npos) return o;
    if (Object* f = o->find(path.substr(slash + 1))) return f;
  }
  return nullptr;
}

// Looks at objects of any depth in creation order, so among equal names the oldest one is
// returned.
Object* Engine::findByName(std::string_view name, bool includeInactive) const {
  for (auto* o : all_)
    if (!o->destroyMarked_ && o->name_ == name && (includeInactive || o->activeInHierarchy())) return o;
  return nullptr;
}

// ---------------------------------------------------------------- lifecycle

void Engine::runCreation(Object& o) {
  // Index loop: a hook may add components to its own object.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    // A component gets onCreate and onActivate before its next sibling gets onCreate. One that a
    // hook added and onComponentAttached already handled is met again here, but created_ and
    // activeCalled_ keep its hooks from running twice.
    Component* c = o.components_[i].get();
    if (c->destroyMarked_) continue;
    if (!c->created_) {
      c->created_ = true;
      c->onCreate();
    }
    if (!o.activeInHierarchy()) return;  // the hook deactivated its own object
    if (c->enabled_ && !c->destroyMarked_) activateComponent(*c);
  }
}

void Engine::activateTree(Object& o) {
  if (o.constructing_ || o.destroyMarked_ || !o.activeInHierarchy()) return;
  // The hooks may destroy this object or move its children. The weak reference tells whether it
  // still exists, and the children are walked from a copy of weak references instead of the live
  // list.
  Ref<Object> self(&o);
  runCreation(o);
  if (!self || !o.activeInHierarchy()) return;
  std::vector<Ref<Object>> kids(o.children_.begin(), o.children_.end());
  for (auto& k : kids)
    if (k && k->activeSelf_) activateTree(*k);
}

void Engine::deactivateTree(Object& o) {
  // This object's components are switched off before those of its children. Children that are not
  // active themselves are passed over, as they were already inactive.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    deactivateComponent(*c);
    // Routines end with the object's deactivation, but merely disabling a component goes through
    // deactivateComponent alone and leaves them running. Delayed calls survive both.
    stopRoutines(*c);
  }
  std::vector<Ref<Object>> kids(o.children_.begin(), o.children_.end());
  for (auto& k : kids)
    if (k && k->activeSelf_) deactivateTree(*k);
}

void Engine::activateComponent(Component& c) {
  if (c.activeCalled_) return;
  // Set before the hook, so a nested activation from inside onActivate returns at once and a
  // deactivation from there is paired with this call.
  c.activeCalled_ = true;
  c.onActivate();
  // onFirstFrame comes once in a component's life: a later activation queues nothing once it is
  // done, and a pending one is not queued a second time.
  if (!c.firstFrameDone_ && !c.firstFramePending_) {
    c.firstFramePending_ = true;
    firstFrameQueue_.emplace_back(&c);
    // Once: a component deactivated before its first frame and activated again keeps its place
    // (a second place ran its per-frame hooks twice a frame).
    if (!c.inFrameOrder_) {
      c.inFrameOrder_ = true;
      frameOrder_.emplace_back(&c);
      if (!c.noPhysicsHook_) physicsHooks_.emplace_back(&c);
      if (!c.noFrameHook_) frameHooks_.emplace_back(&c);
    }
  }
}

void Engine::deactivateComponent(Component& c) {
  if (!c.activeCalled_) return;
  c.activeCalled_ = false;
  c.onDeactivate();
}

// wasActive is the state in the hierarchy before the change. Only a real change of that state runs
// hooks: switching on a child of an inactive parent does nothing yet.
void Engine::onActiveChanged(Object& o, bool wasActive) {
  if (o.constructing_ || clearing_) return;
  bool now = o.activeInHierarchy();
  if (!wasActive && now)
    activateTree(o);
  else if (wasActive && !now)
    deactivateTree(o);
}

void Engine::onComponentEnabledChanged(Component& c) {
  Object& o = c.object();
  if (o.constructing_ || !o.activeInHierarchy() || c.destroyMarked_) return;
  if (c.enabled_) {
    // A component that was disabled when its object was activated did get onCreate in runCreation;
    // this covers one that has not had it yet.
    if (!c.created_) {
      c.created_ = true;
      c.onCreate();
    }
    activateComponent(c);
  } else {
    deactivateComponent(c);
  }
}

// The per-type lists take the component even during construction; its hooks wait for
// finishConstruction then. The conditions are asked again after onCreate, since that hook may
// disable, destroy or deactivate.
void Engine::onComponentAttached(Component& c) {
  typedAttached(c);
  Object& o = c.object();
  if (o.constructing_ || !o.activeInHierarchy()) return;
  c.created_ = true;
  c.onCreate();
  if (c.enabled_ && !c.destroyMarked_ && o.activeInHierarchy()) activateComponent(c);
}

void Engine::runFirstFrames() {
  // Components activated by a first-frame hook get theirs in the same pass.
  for (int pass = 0; pass < 8 && !firstFrameQueue_.empty(); ++pass) {
    auto refs = std::exchange(firstFrameQueue_, {});
    for (auto& r : refs) {
      Component* c = r.get();
      if (!c) continue;
      // Cleared before the activity check, so that a component skipped for being inactive can be
      // queued again by activateComponent.
      c->firstFramePending_ = false;
      if (c->firstFrameDone_) continue;
      if (!c->isActiveAndEnabled()) continue;  // queued again at its next activation
      c->firstFrameDone_ = true;
      c->onFirstFrame();
    }
  }
}

// ---------------------------------------------------------------- destruction

void Engine::destroy(Object* o, float delay) {
  if (!o) return;
  if (delay > 0.f) {
    delayed_.push_back({Ref<Object>(o), {}, time_.time() + delay});
    return;
  }
  if (o->destroyMarked_) return;
  // Must come before the marking below: riders still attached would be collected with the tree and
  // destroyed along with it.
  releaseRiders(*o);
  std::vector<Object*> tree;
  collectTree(o, tree);
  for (auto* t : tree) {
    t->destroyMarked_ = true;
    for (auto& c : t->components_) c->destroyMarked_ = true;
  }
  shapeChanged();
  // Only the top is queued, as destroyNow takes the tree below it. A child queued earlier by
  // itself is harmless, because its reference is empty if the parent goes first.
  destroyQueue_.emplace_back(o);
}

// Finds the topmost riders below the object and detaches them. In carrier > seat > rider > hat,
// only the rider is moved and the hat goes along as its child. They are collected first because
// setParent changes the children lists being walked.
void Engine::releaseRiders(Object& o) {
  if (clearing_ || unloading_) return;
  std::vector<Ref<Object>> riders;
  std::vector<Object*> stack(o.children_.begin(), o.children_.end());
  while (!stack.empty()) {
    Object* x = stack.back();
    stack.pop_back();
    if (x->destroyMarked_) continue;
    if (x->rider_)
      riders.emplace_back(x);
    else
      stack.insert(stack.end(), x->children_.begin(), x->children_.end());
  }
  for (auto& r : riders)
    if (r) r->transform().setParent(nullptr, true);
}

void Engine::destroy(Component* c, float delay) {
  if (!c) return;
  if (delay > 0.f) {
    delayed_.push_back({{}, Ref<Component>(c), time_.time() + delay});
    return;
  }
  if (c->destroyMarked_) return;
  c->destroyMarked_ = true;
  shapeChanged();
  destroyComponentQueue_.emplace_back(c);
}

// Either hook may lead to the component being freed, so the weak reference is asked after each
// one. onDestroy is paired with onCreate: a component that was never created does not get it.
void Engine::destroyComponentNow(Component* c) {
  Ref<Component> ref(c);
  deactivateComponent(*c);
  if (!ref) return;
  if (c->created_) c->onDestroy();
  if (!ref) return;
  stopRoutines(*c);
  cancelInvoke(*c, {});
  c->killHandles();
  trimHooks_ = true;  // its places in the frame order are empty now
  shapeChanged();
  // The erase frees the component, so everything that touches it, the per-type lists included,
  // comes before.
  auto& v = c->object_->components_;
  typedRemoved(*c);
  ++c->object_->componentsVersion_;
  v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
}

// Deactivation hooks run first, then onDestroy with the tree still linked, and only after the last
// hook are links cut, handles killed and memory freed. Hooks can therefore still reach parents and
// children.
void Engine::destroyNow(Object* o) {
  Ref<Object> ref(o);
  if (o->activeInHierarchy() && !o->constructing_) deactivateTree(*o);
  if (!ref) return;
  std::vector<Object*> tree;
  collectTree(o, tree);
  // Children first, as they were made last.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    for (auto& c : (*it)->components_) {
      if (c->created_) c->onDestroy();
      stopRoutines(*c);
      cancelInvoke(*c, {});
    }
  }
  if (!ref) return;
  if (o->parent_) {
    auto& sib = o->parent_->children_;
    ENG_ASSERT(std::count(sib.begin(), sib.end(), o) == 1,
               "'" + o->name_ + "' is not once among the children of its parent '" + o->parent_->name_ + "'");
    sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
    o->parent_ = nullptr;
  }
  // From here weak references to the tree read as empty, so the queues and hook lists may keep
  // their entries until they are trimmed.
  for (auto* t : tree) {
    for (auto& c : t->components_) c->killHandles();
    t->killHandles();
  }
  trimHooks_ = true;
  shapeChanged();
  // Mostly one effect or a few objects out of some thousand: a sorted list to ask, and the
  // object lists (in creation order, owned_ beside all_) walked only from the oldest one gone.
  std::vector<Object*>& gone = tree;
  // With listed ids 1, 2, 5, 8, 9 and objects 5 and 9 going, the oldest is 5 and from is 2, so the
  // first two entries are not looked at. The same index serves owned_ because both lists run in
  // parallel.
  uint64_t oldest = o->id_;
  for (const Object* t : tree) oldest = std::min(oldest, t->id_);
  std::sort(gone.begin(), gone.end(), std::less<>());
  auto isGone = [&gone](const Object* x) { return std::binary_search(gone.begin(), gone.end(), x, std::less<>()); };
  const auto from = std::lower_bound(all_.begin(), all_.end(), oldest, [](const Object* x, uint64_t id) { return x->id_ < id; }) -
                    all_.begin();
  all_.erase(std::remove_if(all_.begin() + from, all_.end(), isGone), all_.end());
  typedObjectsRemoved(gone);
  // Last, since this frees the objects; isGone compares addresses and reads nothing through them.
  owned_.erase(std::remove_if(owned_.begin() + from, owned_.end(), [&](auto& x) { return isGone(x.get()); }), owned_.end());
}

void Engine::endOfFrame() {
  double now = time_.time();
  // The index moves on only when an entry is kept, as an erase brings the next entry into the same
  // place.
  for (size_t i = 0; i < delayed_.size();) {
    auto& d = delayed_[i];
    if (!d.object && !d.component) {
      delayed_.erase(delayed_.begin() + static_cast<long>(i));
      continue;
    }
    if (now + kTimeEps >= d.due) {
      if (d.object) destroy(d.object.get());
      if (d.component) destroy(d.component.get());
      delayed_.erase(delayed_.begin() + static_cast<long>(i));
      continue;
    }
    ++i;
  }
  // Hooks run during destruction may destroy more; keep going until quiet.
  for (int pass = 0; pass < 16 && (!destroyQueue_.empty() || !destroyComponentQueue_.empty()); ++pass) {
    for (auto& r : std::exchange(destroyComponentQueue_, {}))
      if (r) destroyComponentNow(r.get());
    for (auto& r : std::exchange(destroyQueue_, {}))
      if (r) destroyNow(r.get());
  }
  // Only after a destruction or a hook found to be the base one: a walk over every component's
  // handle each frame cost as much as the hooks.
  if (trimHooks_) {
    trimHooks_ = false;
    std::erase_if(frameOrder_, [](const Ref<Component>& r) { return !r; });
    std::erase_if(physicsHooks_, [](const Ref<Component>& r) { return !r || r->noPhysicsHook_; });
    std::erase_if(frameHooks_, [](const Ref<Component>& r) { return !r || r->noFrameHook_; });
  }
  if (!pendingScene_.empty()) {
    // Emptied before loading, so a loadScene() called while the new scene is being built is kept
    // for the end of the next frame instead of being wiped.
    std::string name = std::exchange(pendingScene_, {});
    loadSceneNow(name);
  }
}

void Engine::clear() {
  // The frame's loops run on over the frame order and the queues this empties.
  ENG_ASSERT(!inFrame_, "the engine cleared in the middle of a frame (from a hook?)");
  Context::Use use(*context_);
  clearing_ = true;
  for (auto* r : roots()) destroyNow(r);
  // Objects still under construction (a failed load) have no parent link to a root.
  while (!all_.empty()) destroyNow(all_.front());
  clearing_ = false;
  // Safe to drop wholesale only once the objects are gone: onDestroy hooks above can still add to
  // these lists.
  routines_.clear();
  invokes_.clear();
  delayed_.clear();
  firstFrameQueue_.clear();
  frameOrder_.clear();
  physicsHooks_.clear();
  frameHooks_.clear();
  destroyQueue_.clear();
  destroyComponentQueue_.clear();
}

// ---------------------------------------------------------------- scenes

void Engine::loadScene(std::string name) { pendingScene_ = std::move(name); }

// Order: old roots destroyed except those kept across loads, subsystems told of the unload,
// builder run, subsystems told of the load. sceneLoaded is called even when the builder is missing
// or returns false; only the return value tells.
bool Engine::loadSceneNow(const std::string& name) {
  ENG_ASSERT(!buildingScene_ && !unloading_, "scene '" + name + "' loaded while scene '" + sceneName_ + "' is being loaded");
  Context::Use use(*context_);
  // Riders go down with the old scene, even if a hook deactivates or destroys their carrier.
  unloading_ = true;
  for (auto* r : roots())
    if (!r->keptAcrossLoads()) destroyNow(r);
  unloading_ = false;
  firstFrameQueue_.erase(
      std::remove_if(firstFrameQueue_.begin(), firstFrameQueue_.end(), [](const Ref<Component>& r) { return !r; }),
      firstFrameQueue_.end());
  ++sceneLoadId_;
  sceneName_ = name;
  for (auto& s : subsystems_) s->sceneUnloaded(*this);
  bool ok = false;
  if (!sceneBuilder_) {
    Log::error("No scene builder installed; cannot load scene " + name);
  } else {
    buildingScene_ = true;
    // The flag is reset before the exception goes on; otherwise the assertion at the top would
    // refuse each later load.
    try {
      ok = sceneBuilder_(*this, name);
    } catch (...) {
      buildingScene_ = false;
      throw;
    }
    buildingScene_ = false;
  }
  for (auto& s : subsystems_) s->sceneLoaded(*this, name);
  return ok;
}

// ---------------------------------------------------------------- routines

void Engine::startRoutine(Component& owner, Routine r) {
  Routine::Handle h = r.release();
  if (!h) return;
  if (owner.destroyMarked_ || !owner.object().activeInHierarchy()) {
    Log::warning("Routine not started: " + owner.object().name() + " is inactive");
    h.destroy();
    return;
  }
  auto e = std::make_unique<RoutineEntry>();
  e->owner = &owner;
  e->ownerRaw = &owner;
  e->h = h;
  RoutineEntry* raw = e.get();
  // Stored before the first resume, so that stopRoutines finds it if the body deactivates or
  // destroys its owner. The entry lies behind a unique_ptr, so raw stays valid when the body
  // starts further routines and the vector grows.
  routines_.push_back(std::move(e));
  // The body runs at once up to its first wait, inside the caller's call.
  h.resume();
  if (raw->dead) return;
  if (h.done()) {
    raw->dead = true;
    return;
  }
  auto& p = h.promise();
  raw->kind = p.wait;
  // A Scaled wait of 2 seconds begun at time 10 wakes at 12. The frame number serves waits without
  // a time: begun in frame 7, they are due from frame 8 on, even if this frame's runRoutines is
  // still to come.
  raw->wakeAt = p.wait == WaitKind::Real ? time_.realTime() + p.seconds : time_.time() + p.seconds;
  raw->frame = time_.frameCount();
}

void Engine::stopRoutines(Component& owner) {
  for (auto& e : routines_)
    if (e->ownerRaw == &owner) e->dead = true;
}

void Engine::runRoutines() {
  // Routines started during the pass lie beyond n and are first looked at in the next frame.
  size_t n = routines_.size();
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    RoutineEntry* e = routines_[i].get();
    if (e->dead) continue;
    if (!e->owner) {
      e->dead = true;
      continue;
    }
    bool due = false;
    switch (e->kind) {
      case WaitKind::Scaled: due = time_.time() + kTimeEps >= e->wakeAt; break;
      case WaitKind::Real: due = time_.realTime() + kTimeEps >= e->wakeAt; break;
      case WaitKind::Frame:
      case WaitKind::None: due = time_.frameCount() > e->frame; break;
    }
    if (!due) continue;
    e->h.resume();
    // The body may have stopped itself; its entry is then left to the sweep and its new wait is
    // not read.
    if (e->dead) continue;
    if (e->h.done()) {
      e->dead = true;
      continue;
    }
    // The next wait counts from now and not from the earlier wakeAt, so a routine that waits 1
    // second in a loop drifts by the lateness of each frame.
    auto& p = e->h.promise();
    e->kind = p.wait;
    e->wakeAt = p.wait == WaitKind::Real ? time_.realTime() + p.seconds : time_.time() + p.seconds;
    e->frame = time_.frameCount();
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& e) { return e->dead; }),
                  routines_.end());
}

// ---------------------------------------------------------------- delayed calls

void Engine::invoke(Component& owner, std::string op, float delay, float repeat) {
  auto e = std::make_unique<InvokeEntry>();
  e->owner = &owner;
  e->ownerRaw = &owner;
  e->op = std::move(op);
  // A negative delay counts as 0, which makes the call due at the next look of runInvokes, in this
  // same frame if that pass is still to come.
  e->due = time_.time() + std::max(0.f, delay);
  e->repeat = repeat;
  invokes_.push_back(std::move(e));
}

void Engine::invoke(Component& owner, std::function<void()> fn, float delay) {
  auto e = std::make_unique<InvokeEntry>();
  e->owner = &owner;
  e->ownerRaw = &owner;
  e->fn = std::move(fn);
  e->due = time_.time() + std::max(0.f, delay);
  invokes_.push_back(std::move(e));
}

// An empty op matches each delayed call of the owner, functions included. A named op does not
// reach functions, as their op is empty. Entries are only marked, so a call may cancel itself
// while running.
void Engine::cancelInvoke(Component& owner, std::string_view op) {
  for (auto& e : invokes_)
    if (e->ownerRaw == &owner && (op.empty() || e->op == op)) e->dead = true;
}

bool Engine::isInvoking(const Component& owner, std::string_view op) const {
  for (auto& e : invokes_)
    if (!e->dead && e->ownerRaw == &owner && (op.empty() || e->op == op)) return true;
  return false;
}

// Calls by function are left out, having no name to report. The remaining time can be negative for
// a call that is overdue.
std::vector<Engine::PendingInvoke> Engine::pendingInvokes(const Component& owner) const {
  std::vector<PendingInvoke> out;
  for (auto& e : invokes_)
    if (!e->dead && e->ownerRaw == &owner && !e->fn) out.push_back({e->op, e->due - time_.time(), e->repeat});
  return out;
}

void Engine::runInvokes() {
  size_t n = invokes_.size();
  for (size_t i = 0; i < n && i < invokes_.size(); ++i) {
    InvokeEntry* e = invokes_[i].get();
    if (e->dead) continue;
    Component* c = e->owner.get();
    if (!c) {
      e->dead = true;
      continue;
    }
    if (time_.time() + kTimeEps < e->due) continue;
    // Settled before the call, so the callee can cancel its own repetition and a single call no
    // longer counts as pending. The next time is reckoned from the last due time: due 1.0, repeat
    // 0.5 and clock 2.1 give 1.5, then 2.0, one call per frame until it has caught up.
    if (e->repeat > 0.f)
      e->due += e->repeat;
    else
      e->dead = true;
    if (e->fn) {
      // A copy, so the running function does not depend on the entry.
      auto fn = e->fn;
      fn();
    } else if (!c->callOperation(e->op)) {
      Log::warning("Delayed call: " + c->object().name() + " has no operation " + e->op);
      e->dead = true;
    }
  }
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](auto& e) { return e->dead; }), invokes_.end());
}

// ---------------------------------------------------------------- the frame

// Components that join during the pass wait for the next one; a scene loaded by a hook leaves
// fewer entries than there were.
void Engine::runHooks(std::vector<Ref<Component>>& hooks, bool Component::*none, void (Component::*hook)()) {
  const size_t n = hooks.size();
  for (size_t i = 0; i < n && i < hooks.size(); ++i) {
    Component* c = hooks[i].get();
    // A component whose first frame has not run yet gets neither physics nor frame hooks, even if
    // it is already active.
    if (c && !(c->*none) && c->firstFrameDone_ && c->isActiveAndEnabled()) {
      (c->*hook)();
      trimHooks_ |= c->*none;
    }
  }
}

void Engine::frame(float realDelta) {
  ENG_ASSERT(!inFrame_, "a frame started inside a frame");
  Context::Use use(*context_);
  // Resets the flag also when a hook throws; a flag left set would make the next frame() and
  // clear() fail their assertions.
  struct InFrame {
    bool& flag;
    explicit InFrame(bool& f) : flag(f) { flag = true; }
    ~InFrame() { flag = false; }
  } inFrame(inFrame_);
  if (realDelta < 0.f) realDelta = 0.f;
  time_.frameCount_ += 1;
  // Game time takes the capped delta, while realTime_ below grows by the full one. After a long
  // stall the scene moves on by at most kMaxFrameDelta times the time scale, but Real waits see
  // the whole gap.
  time_.unscaledDelta_ = std::min(realDelta, Time::kMaxFrameDelta);
  time_.delta_ = time_.unscaledDelta_ * time_.timeScale_;
  time_.realTime_ += realDelta;
  time_.time_ += time_.delta_;

  for (auto& s : subsystems_) s->input(*this);
  runFirstFrames();

  time_.physicsAccumulator_ += time_.delta_;
  int steps = 0;
  // Time is spent in whole steps and the rest carried over: 2.5 steps' worth runs 2 and leaves
  // half a step for the next frame. The slack may leave the accumulator a hair below zero.
  while (time_.physicsAccumulator_ + kTimeEps >= Time::kPhysicsStep && steps < kMaxPhysicsStepsPerFrame) {
    time_.physicsAccumulator_ -= Time::kPhysicsStep;
    time_.physicsTime_ += Time::kPhysicsStep;
    time_.inPhysicsStep_ = true;
    runHooks(physicsHooks_, &Component::noPhysicsHook_, &Component::onPhysicsStep);
    for (auto& s : subsystems_) s->physicsStep(*this, Time::kPhysicsStep);
    time_.inPhysicsStep_ = false;
    ++steps;
  }
  // At the limit the backlog is dropped, so slow physics does not make the next frame owe even
  // more steps.
  if (steps == kMaxPhysicsStepsPerFrame) time_.physicsAccumulator_ = 0;

  runHooks(frameHooks_, &Component::noFrameHook_, &Component::onFrame);
  runRoutines();
  runInvokes();
  for (auto& s : subsystems_) s->lateFrame(*this);
  if (drawing_)
    for (auto& s : subsystems_) s->draw(*this);
  endOfFrame();
  input_.endFrame();
  // Cleared by hand so that the checks below run with the frame already over.
  inFrame_ = false;
  if constexpr (kChecks) {
    std::vector<std::string> problems = validate();
    ENG_ASSERT(problems.empty(), "after frame " + std::to_string(time_.frameCount()) + ": " + problems.front());
  }
}

// ---------------------------------------------------------------- internal checks

namespace {

// Pointers in one flat table (open addressing). validate() looks every object up a few times per
// frame in checks builds; a node per entry would cost an allocation each.
class PointerSet {
 public:
  // The table is a power of two with room for twice n plus 2: n = 7 gives 16 slots, n = 8 gives
  // 32. With at most n inserts an empty slot remains, and the probing loops need one to end.
  explicit PointerSet(size_t n) {
    while ((size_t{1} << bits_) < 2 * n + 2) ++bits_;
    slots_.assign(size_t{1} << bits_, nullptr);
  }
  // Pointers must not be null, because null marks an empty slot. A taken slot sends the search to
  // the next one, wrapping round by the mask.
  bool insert(const void* p) {  // false when it was there already
    for (size_t i = slot(p);; i = (i + 1) & mask()) {
      if (slots_[i] == p) return false;
      if (!slots_[i]) {
        slots_[i] = p;
        return true;
      }
    }
  }
  bool contains(const void* p) const {
    for (size_t i = slot(p);; i = (i + 1) & mask()) {
      if (slots_[i] == p) return true;
      if (!slots_[i]) return false;
    }
  }

 private:
  size_t mask() const { return (size_t{1} << bits_) - 1; }
  // The multiplication spreads differences into the high bits, and the top bits_ of them give the
  // index; the low bits of pointers are much alike through alignment. bits_ is at least 4, which
  // keeps the shift below 64.
  size_t slot(const void* p) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
  }
  unsigned bits_ = 4;
  std::vector<const void*> slots_;
};

}  // namespace

// Returns one message per fault found, and an empty list when the state is sound. It changes
// nothing in the engine.
std::vector<std::string> Engine::validate() const {
  // Checks builds run this after every frame: flat sets and one pass per list, no allocation per
  // object and no scan of a parent's children per child; messages are made only for faults.
  std::vector<std::string> out;
  auto name = [](const Object* o) { return "'" + o->name_ + "' (#" + std::to_string(o->id_) + ")"; };
  auto of = [&name](const Object* o) { return "a component of " + name(o); };
  PointerSet live(all_.size());
  bool twice = false;
  size_t componentCount = 0;
  for (const Object* o : all_) {
    twice |= !live.insert(o);
    componentCount += o->components_.size();
  }
  auto isLive = [&live](const Object* o) { return live.contains(o); };
  if (twice) out.push_back("an object is listed twice");
  if (owned_.size() != all_.size()) out.push_back("owned and listed objects differ in number");
  for (const auto& p : owned_)
    if (!isLive(p.get())) out.push_back("object " + name(p.get()) + " is owned but not listed");
  for (size_t i = 1; i < all_.size(); ++i)
    if (all_[i - 1]->id_ >= all_[i]->id_) out.push_back("objects out of creation order at " + name(all_[i]));

  // Every live component, so that the queues below are checked before anything is read through them.
  PointerSet components(componentCount);
  for (const Object* o : all_)
    for (const auto& c : o->components_) components.insert(c.get());
  // The queues hold live things, each once, in the state their queue says. Weak entries: one
  // made empty (a destruction overtaken by a scene load made at once) is skipped.
  auto who = [&](const auto* p) {
    if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<decltype(p)>>, Object>)
      return name(p);
    else
      return of(p->object_);
  };
  // The order of the tests matters: an entry is read through by wrong() only after it was found
  // among the listed ones, and seen collects the entries for the checks further down.
  auto queue = [&](const auto& refs, const PointerSet& listed, PointerSet& seen, const char* where, auto&& wrong) {
    for (const auto& r : refs) {
      const auto* p = r.get();
      if (!p) continue;
      if (!listed.contains(p))
        out.push_back(std::string(where) + " holds something that is not listed");
      else if (const char* why = wrong(*p))
        out.push_back(std::string(where) + " holds " + who(p) + why);
      else if (!seen.insert(p))
        out.push_back(std::string(where) + " holds " + who(p) + " twice");
    }
  };
  // For these tests null means the entry is in order; otherwise the text is the end of the
  // message.
  auto unmarked = [](const auto& x) { return x.destroyMarked_ ? nullptr : ", which is not marked"; };
  PointerSet firstFrames(firstFrameQueue_.size()), ordered(frameOrder_.size());
  PointerSet queuedObjects(destroyQueue_.size()), queuedComponents(destroyComponentQueue_.size());
  queue(firstFrameQueue_, components, firstFrames, "the first-frame queue", [](const Component& c) {
    return c.firstFramePending_ || c.firstFrameDone_ ? nullptr : ", which does not wait for it";
  });
  queue(frameOrder_, components, ordered, "the frame order", [](const Component&) -> const char* { return nullptr; });
  queue(destroyQueue_, live, queuedObjects, "the destroy queue", unmarked);
  queue(destroyComponentQueue_, components, queuedComponents, "the destroy queue", unmarked);

  // Each object with a live parent is once among that parent's children: the children lists'
  // entries that name their lister as parent are as many as such objects, none twice.
  size_t withLiveParent = 0, listed = 0;
  bool listedTwice = false;
  PointerSet listedOnce(all_.size());
  for (const Object* o : all_) {
    if (o->engine_ != this) out.push_back("object " + name(o) + " belongs to another engine");
    if (o->transform_.object_ != o) out.push_back("the transform of " + name(o) + " names another object");
    if (o->parent_) {
      if (!isLive(o->parent_))
        out.push_back("object " + name(o) + " has a parent that is gone");
      else
        ++withLiveParent;
    }
    for (const Object* c : o->children_) {
      if (!isLive(c) || c->parent_ != o)
        out.push_back("object " + name(o) + " lists a child that is not its own");
      else
        ++listed, listedTwice |= !listedOnce.insert(c);
    }
    // Among n objects a chain has at most n - 1 ancestors, so counting past n proves a loop. The
    // walk stops there, and activeInHierarchy is not asked for such an object.
    size_t depth = 0;
    for (const Object* up = o->parent_; up && depth <= all_.size(); up = isLive(up) ? up->parent_ : nullptr) ++depth;
    const bool loop = depth > all_.size();
    if (loop) out.push_back("object " + name(o) + " is its own ancestor");
    const bool active = !loop && !o->constructing_ && o->activeInHierarchy();
    for (const auto& c : o->components_) {
      if (c->object_ != o) out.push_back(of(o) + " names another object");
      if (c->destroyMarked_ && !o->destroyMarked_ && !queuedComponents.contains(c.get()))
        out.push_back(of(o) + " is marked for destruction but not queued");
      if (c->firstFramePending_ && !firstFrames.contains(c.get()))
        out.push_back(of(o) + " waits for its first frame but is not queued");
      // Its lifecycle: activated only when created, enabled and on an active object; a place in
      // the frame order from its first activation on, and only one.
      if ((c->activeCalled_ || c->firstFrameDone_) && !c->created_) out.push_back(of(o) + " was activated but never created");
      // A component marked for destruction is exempt, as it gets its onDeactivate only when the
      // queue is worked off.
      if (c->activeCalled_ && !c->destroyMarked_ && (!c->enabled_ || !active))
        out.push_back(of(o) + " is still activated while inactive or disabled");
      if ((c->firstFramePending_ || c->firstFrameDone_) && !c->inFrameOrder_)
        out.push_back(of(o) + " was activated but has no place in the frame order");
      if (c->inFrameOrder_ != ordered.contains(c.get()))
        out.push_back(of(o) + (c->inFrameOrder_ ? " lost its place in the frame order" : " is in the frame order unmarked"));
    }
    if (o->destroyMarked_) {
      // Only the top of a marked tree is queued, so the search climbs through marked parents and
      // expects the last one in the queue.
      const Object* top = o;
      while (top->parent_ && isLive(top->parent_) && top->parent_->destroyMarked_) top = top->parent_;
      if (!queuedObjects.contains(top)) out.push_back("object " + name(o) + " is marked for destruction but not queued");
    }
  }
  if (listedTwice || listed != withLiveParent) {
    for (const Object* o : all_)  // which ones, the slow way
      if (o->parent_ && isLive(o->parent_) &&
          std::count(o->parent_->children_.begin(), o->parent_->children_.end(), o) != 1)
        out.push_back("object " + name(o) + " is not once among its parent's children");
  }

  // Routines and delayed calls still to run belong to a live component; routines stop when
  // their object is deactivated.
  for (const auto& e : routines_) {
    if (e->dead) continue;
    const Component* c = e->owner.get();
    if (!c || c != e->ownerRaw || !components.contains(c))
      out.push_back("a routine still to run belongs to a component that is gone");
    else if (!c->object_->activeInHierarchy())
      out.push_back("a routine of " + name(c->object_) + " still runs while its object is inactive");
  }
  for (const auto& e : invokes_) {
    if (e->dead) continue;
    const Component* c = e->owner.get();
    if (!c || c != e->ownerRaw || !components.contains(c))
      out.push_back("a delayed call" + (e->op.empty() ? std::string() : " of " + e->op) +
                    " still to run belongs to a component that is gone");
  }

  // The per-type lists, against the components as they are, in the order a fresh scan lists them.
  for (const TypedList& list : typed_) {
    if (!list.match) continue;
    size_t i = 0;
    const Object* differs = nullptr;
    for (const Object* o : all_)
      for (const auto& c : o->components_)
        if (void* m = list.match(c.get())) {
          if (!differs && !(i < list.entries.size() && list.entries[i].component == c.get() && list.entries[i].object == o &&
                            list.entries[i].match == m))
            differs = o;
          ++i;
        }
    if (differs)
      out.push_back("a per-type component list differs from the components at " + of(differs));
    else if (i != list.entries.size())
      out.push_back("a per-type component list holds more than the components");
  }

  // Each hook list: components of the frame order, each once, in its order.
  for (const auto* hooks : {&physicsHooks_, &frameHooks_}) {
    // Both lists are walked once, with at moving only forward. For a frame order A B C D, the
    // hooks B D pass, while D B fails: after D nothing is left in which to find B.
    size_t at = 0;
    for (const Ref<Component>& r : *hooks) {
      const Component* c = r.get();
      if (!c) continue;
      while (at < frameOrder_.size() && frameOrder_[at].get() != c) ++at;
      if (at == frameOrder_.size()) {
        out.push_back("a hook list holds a component of " + name(c->object_) + " out of the frame order's order");
        break;
      }
      ++at;
    }
  }

  for (const auto& s : subsystems_) s->validate(*this, out);
  return out;
}

}  // namespace eng
