#pragma once
// Components: behaviour attached to a scene object, called by the engine at fixed points.
//
// Lifecycle, per component:
//   onCreate      once, when its object is active at creation, or at its first activation
//   onActivate    after onCreate, and at every later activation (component enabled and
//                 object active in the hierarchy)
//   onFirstFrame  once, before the first onFrame / onPhysicsStep
//   onFrame, onPhysicsStep
//   contacts and trigger volumes (delivered after the physics step)
//   onDeactivate, onDestroy, onFocus
// Hooks may create, move and destroy objects freely; destruction is deferred to the end
// of the frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace eng {

class Engine;
class Object;
class Transform;
struct ComponentType;
struct Contact;       // defined by the physics module
struct TriggerEvent;  // defined by the physics module

class Component : public Handleable {
 public:
  Component() = default;
  ~Component() override;

  Object& object() const { return *object_; }
  Transform& transform() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool destroyMarked() const { return destroyMarked_; }
  bool created() const { return created_; }

  // Registered type (for named operations and scene files); null for code-only components.
  const ComponentType* type() const;
  // Calls a named operation of this component's registered type; false if none.
  bool callOperation(std::string_view op, std::string_view arg = {});

  // Timed routines, owned by this component: they stop when it is destroyed or its
  // object is deactivated. The routine runs at once up to its first wait.
  void startRoutine(Routine r);
  void stopAllRoutines();
  // Delayed calls of a named operation (scaled seconds); they end only with the component.
  void invoke(std::string_view op, float delaySeconds);
  void invokeRepeating(std::string_view op, float delaySeconds, float repeatSeconds);
  void cancelInvoke(std::string_view op = {});
  bool isInvoking(std::string_view op) const;

  // Hooks (see the lifecycle above).
  virtual void onCreate() {}
  virtual void onActivate() {}
  virtual void onFirstFrame() {}
  // The base versions mark themselves as not overridden, so the frame loop can skip them.
  virtual void onFrame() { noFrameHook_ = true; }
  virtual void onPhysicsStep() { noPhysicsHook_ = true; }

  // Marks the per-frame hooks type T leaves as they are, before the component joins an object:
  // it then never joins the frame loop's list for them (a screen's elements, hidden before they
  // ever ran, stayed in the lists and were asked every frame and every physics step).
  // Creation by type calls it; a component attached otherwise finds out at its first call.
  template <class T>
  void learnHooksOf() {
    // One out of reach here (declared private in T) is left to be found out.
    if constexpr (requires { &T::onFrame; }) noFrameHook_ = !isOwnHook(&T::onFrame);
    if constexpr (requires { &T::onPhysicsStep; }) noPhysicsHook_ = !isOwnHook(&T::onPhysicsStep);
  }
  virtual void onContactBegin(const Contact&) {}
  virtual void onContactStay(const Contact&) {}
  virtual void onContactEnd(const Contact&) {}
  virtual void onTriggerEnter(const TriggerEvent&) {}
  virtual void onTriggerStay(const TriggerEvent&) {}
  virtual void onTriggerExit(const TriggerEvent&) {}
  virtual void onDeactivate() {}
  virtual void onDestroy() {}
  virtual void onFocus(bool) {}

 private:
  // A hook named through a type: its own (or a base's between) or the one declared here.
  static constexpr bool isOwnHook(void (Component::*)()) { return false; }
  template <class C>
  static constexpr bool isOwnHook(void (C::*)()) {
    return true;
  }

  friend class Engine;
  friend class Object;
  friend struct BookkeepingTestAccess;
  Object* object_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool activeCalled_ = false;  // onActivate ran without a matching onDeactivate
  bool firstFrameDone_ = false;
  bool noFrameHook_ = false;
  bool noPhysicsHook_ = false;
  bool firstFramePending_ = false;
  bool inFrameOrder_ = false;  // has its place in the frame order, kept for its whole life
  bool destroyMarked_ = false;
};

}  // namespace eng
