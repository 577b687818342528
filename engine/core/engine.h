#pragma once
// The engine: owns the scene objects, runs the frame, the lifecycle, routines, delayed calls,
// destruction and scene loads. Subsystems (physics, tweens, cameras, UI, drawing, audio)
// plug into fixed points of the frame.
//
// A frame, in order: input and pointer routing -> pending first-frame calls -> physics steps
// (every-physics-step calls, world step, contact and trigger events) -> every-frame calls ->
// routines and delayed calls -> tweens -> cameras -> drawing -> end of frame (destructions,
// then a pending scene load).

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "engine/core/check.h"
#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/type_match.h"

namespace eng {

class Subsystem {
 public:
  virtual ~Subsystem() = default;
  virtual void input(Engine&) {}
  // After the every-physics-step calls: step the world and deliver its events.
  virtual void physicsStep(Engine&, float dt) { (void)dt; }
  virtual void lateFrame(Engine&) {}  // tweens, then cameras (in registration order)
  virtual void draw(Engine&) {}
  // After the old scene's objects are gone, before the new scene is built.
  virtual void sceneUnloaded(Engine&) {}
  virtual void sceneLoaded(Engine&, const std::string& name) { (void)name; }
  // Between frames: appends what is wrong with this subsystem's bookkeeping (Engine::validate).
  virtual void validate(const Engine&, std::vector<std::string>& problems) const { (void)problems; }
};

// Builds the objects of a named scene; returns false (after logging why) on failure.
using SceneBuilder = std::function<bool(Engine&, const std::string& name)>;

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // This engine's context (engine/core/context.h): current from the engine's making, and again
  // while the engine runs a frame, loads a scene or clears.
  Context& context() { return *context_; }

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  Input& input() { return input_; }

  // --- subsystems
  template <class S, class... Args>
  S* addSubsystem(Args&&... args) {
    auto s = std::make_unique<S>(std::forward<Args>(args)...);
    S* raw = s.get();
    subsystems_.push_back(std::move(s));
    return raw;
  }
  template <class S>
  S* subsystem() const {
    for (auto& s : subsystems_)
      if (auto* t = typeMatch<S>(s.get())) return t;
    return nullptr;
  }

  // --- objects
  // A live object: components added to it start their lifecycle at once.
  Object* createObject(std::string name, Object* parent = nullptr);
  // An object under construction: no lifecycle until finishConstruction(root).
  Object* constructObject(std::string name, Object* parent = nullptr);
  // Runs creation (and activation) depth first over a constructed tree.
  void finishConstruction(Object* root);
  Object* instantiate(const ObjectTemplate& tpl, Object* parent = nullptr);
  Object* instantiate(const TemplateRef& tpl, Object* parent = nullptr);
  Object* instantiate(const TemplateRef& tpl, Vec3 position, Object* parent = nullptr);
  Component* addComponent(Object& o, const ComponentType& type);

  void destroy(Object* o, float delaySeconds = 0.f);
  // Removes an object at once, skipping the end-of-frame queue (a failed load's leftovers).
  void discard(Object* o) { destroyNow(o); }
  void destroy(Component* c, float delaySeconds = 0.f);

  // Root objects in creation order.
  std::vector<Object*> roots() const;
  // "Root/child/grandchild"; the first root with that name.
  Object* find(std::string_view path) const;
  Object* findByName(std::string_view name, bool includeInactive = true) const;
  template <class T>
  T* findComponent(bool includeInactive = false) const {
    for (const TypedEntry& e : typedList<T>())
      if (!e.object->destroyMarked_ && (includeInactive || e.object->activeInHierarchy()) && !e.component->destroyMarked_ &&
          (includeInactive || e.component->enabled_))
        return static_cast<T*>(e.match);
    return nullptr;
  }
  template <class T>
  std::vector<T*> findComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    findComponents(out, includeInactive);
    return out;
  }
  // The same, into a caller's vector (cleared first), so a per-frame caller allocates nothing.
  template <class T>
  void findComponents(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    forEachComponent<T>([&out](T* c) { out.push_back(c); }, includeInactive);
  }
  // Calls fn(T*) for each component findComponents would list, in its order, writing nothing.
  template <class T, class F>
  void forEachComponent(F&& fn, bool includeInactive = false) const {
    for (const TypedEntry& e : typedList<T>())
      if (!e.object->destroyMarked_ && (includeInactive || e.object->activeInHierarchy()) && !e.component->destroyMarked_)
        fn(static_cast<T*>(e.match));
  }
  size_t objectCount() const { return all_.size(); }

  // --- scenes
  void setSceneBuilder(SceneBuilder b) { sceneBuilder_ = std::move(b); }
  // Takes effect at the end of the frame.
  void loadScene(std::string name);
  // Loads at once (start-up, tests). Returns false if the scene could not be built.
  bool loadSceneNow(const std::string& name);
  const std::string& sceneName() const { return sceneName_; }
  // Bumped at every scene load; things made during a load remember it.
  uint64_t sceneLoadId() const { return sceneLoadId_; }
  bool sceneLoadPending() const { return !pendingScene_.empty(); }
  // True while the scene builder runs: a component's creation may then refuse the whole scene
  // with the builder's own error (the content library's LoadError), and nothing of it stays.
  bool buildingScene() const { return buildingScene_; }

  // --- the frame
  void frame(float realDeltaSeconds);
  // Destroys everything at once (shutdown, tests).
  void clear();
  // Between frames: checks the engine's bookkeeping and returns what is wrong (nothing when
  // sound), each problem naming its object: objects and their owners, parent and child links,
  // components and their objects and lifecycle, the per-type lists against a fresh scan, the
  // frame order and first-frame queue, the destroy queues against the marks, routines and
  // delayed calls against their components, then each subsystem's own (physics bodies against
  // their transforms, the tween lists). Builds with the checks (kChecks) run it after every frame
  // and stop at the first fault; the determinism test and the fuzz targets run it too.
  std::vector<std::string> validate() const;
  bool quitRequested() const { return quit_; }
  void requestQuit() { quit_ = true; }
  // Whether frames end with the drawing point (draw lists for a window). Headless runs switch
  // it off; a screenshot builds what it needs itself.
  void setDrawing(bool on) { drawing_ = on; }
  bool drawing() const { return drawing_; }
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  // --- routines and delayed calls (used through Component)
  void startRoutine(Component& owner, Routine r);
  void stopRoutines(Component& owner);
  void invoke(Component& owner, std::string op, float delay, float repeat);
  void invoke(Component& owner, std::function<void()> fn, float delay);
  void cancelInvoke(Component& owner, std::string_view op);
  bool isInvoking(const Component& owner, std::string_view op) const;
  // The named delayed calls waiting on `owner` with their seconds left, in the order they run.
  struct PendingInvoke {
    std::string op;
    double left = 0;
    float repeat = 0;
  };
  std::vector<PendingInvoke> pendingInvokes(const Component& owner) const;

  // Called by Object/Component; not for game code.
  void onActiveChanged(Object& o, bool wasActive);
  void onComponentEnabledChanged(Component& c);
  void onComponentAttached(Component& c);
  uint64_t nextStamp() { return ++stamp_; }
  // Counts changes to the hierarchy's shape: objects made, reparented, (de)activated, marked for
  // destruction or destroyed, components attached, marked or removed. What caches the shape (the
  // UI layout's walk) compares it; component enabled flags and fields are not part of it.
  uint64_t shapeStamp() const { return shapeStamp_; }
  void shapeChanged() { ++shapeStamp_; }
  // Moves on whenever the list of T components changes (one attached or removed; not enabled
  // flags, activity or destroy marks), never back to an earlier value: what keeps an index of
  // them (the UI's buttons by name) compares it.
  template <class T>
  uint64_t componentsStamp() const {
    typedList<T>();
    return typed_[typeSlot<T>()].changed;
  }
  // Counts objects renamed (Object::setName), for what indexes objects by name.
  uint64_t renameStamp() const { return renameStamp_; }
  void objectRenamed() { ++renameStamp_; }
  // Told after an object's own active flag changed (screen tracing).
  void setActiveObserver(std::function<void(Object&)> f) { activeObserver_ = std::move(f); }
  void notifyActiveSelf(Object& o) {
    if (activeObserver_) activeObserver_(o);
  }
  // Told after an object got a new parent (carried objects, run tracing). One per engine.
  void setParentObserver(std::function<void(Object&)> f) { parentObserver_ = std::move(f); }
  void notifyParentChanged(Object& o) {
    if (parentObserver_) parentObserver_(o);
  }
  // Makes every rider below `o` (not `o` itself) a root object, world pose kept.
  void releaseRiders(Object& o);

 private:
  // Tests reach the bookkeeping through it to break it on purpose (tests/engine/validate_test.cpp).
  friend struct BookkeepingTestAccess;
  // Every component that is a T, in object creation order then component order. A list is
  // built by one scan the first time T is asked for, then kept up to date as components are
  // attached and removed (a component's kinds are worked out once, when it is attached).
  struct TypedEntry {
    Object* object;
    Component* component;
    void* match;  // the component as a T
  };
  struct TypedList {
    void* (*match)(Component*) = nullptr;  // the component as a T, or null; null until built
    std::vector<TypedEntry> entries;
    uint64_t changed = 0;  // listChanges_ at its last change (componentsStamp)
  };
  static size_t newTypeSlot();
  template <class T>
  static size_t typeSlot() {
    static const size_t slot = newTypeSlot();
    return slot;
  }
  template <class T>
  const std::vector<TypedEntry>& typedList() const {
    size_t slot = typeSlot<T>();
    if (slot >= typed_.size()) typed_.resize(slot + 1);
    TypedList& list = typed_[slot];
    if (!list.match) {
      list.match = [](Component* c) -> void* { return typeMatch<T>(c); };
      buildTypedList(list);
    }
    return list.entries;
  }
  void buildTypedList(TypedList& list) const;
  void typedAttached(Component& c);
  void typedRemoved(Component& c);
  void typedObjectsRemoved(const std::vector<Object*>& gone);  // sorted by address
  struct RoutineEntry;
  struct InvokeEntry;
  struct DelayedDestroy;

  Object* makeObject(std::string name, Object* parent, bool constructing);
  void runCreation(Object& o);
  void activateTree(Object& o);
  void deactivateTree(Object& o);
  void activateComponent(Component& c);
  void deactivateComponent(Component& c);
  void runFirstFrames();
  void runHooks(std::vector<Ref<Component>>& hooks, bool Component::*none, void (Component::*hook)());
  void runRoutines();
  void runInvokes();
  void endOfFrame();
  void destroyNow(Object* o);
  void destroyComponentNow(Component* c);
  void collectTree(Object* o, std::vector<Object*>& out);

  std::unique_ptr<Context> context_;  // first: made before, and gone after, everything else
  Time time_;
  Random random_;
  Input input_;
  std::vector<std::unique_ptr<Subsystem>> subsystems_;
  std::vector<Object*> all_;  // every live object, creation order; owned via owned_
  std::vector<std::unique_ptr<Object>> owned_;
  std::vector<Ref<Component>> firstFrameQueue_;  // weak: a queued component may be destroyed first
  std::vector<Ref<Component>> frameOrder_;
  // The components of the frame order that may have each hook, in the same order: a component
  // whose hook turns out to be the base one leaves its list at the end of the frame, as do the
  // destroyed ones (trimHooks_).
  std::vector<Ref<Component>> physicsHooks_, frameHooks_;
  bool trimHooks_ = false;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::vector<std::unique_ptr<InvokeEntry>> invokes_;
  std::vector<DelayedDestroy> delayed_;
  // Weak: a scene load made at once (from a handler) may take a queued object first.
  std::vector<Ref<Object>> destroyQueue_;
  std::vector<Ref<Component>> destroyComponentQueue_;
  SceneBuilder sceneBuilder_;
  std::function<void(Object&)> activeObserver_;
  std::function<void(Object&)> parentObserver_;
  std::string pendingScene_;
  std::string sceneName_;
  uint64_t sceneLoadId_ = 0;
  bool buildingScene_ = false;
  uint64_t nextId_ = 1;
  uint64_t stamp_ = 0;
  uint64_t shapeStamp_ = 0;
  uint64_t renameStamp_ = 0;
  mutable uint64_t listChanges_ = 0;
  int targetFrameRate_ = 60;
  bool quit_ = false;
  bool clearing_ = false;
  bool unloading_ = false;  // the old scene's objects are being destroyed
  bool inFrame_ = false;    // frame() runs
  bool drawing_ = true;
  mutable std::vector<TypedList> typed_;
};

}  // namespace eng
