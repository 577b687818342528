#pragma once
// Widgets that take pointers: buttons, toggles, scroll views; and the clipping mask.
// The UiSystem routes pointers to them (see ui_system.h).

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/graphic.h"

namespace eng {

// A pointer as widgets see it: screen pixels, origin at the lower left of the screen.
struct PointerData {
  Vec2 position;
  Vec2 delta;  // since the previous drag event
};

// A call bound in a scene file: operation `operation` of the first component registered as
// `component` on `target`, with `arg`. The component name "Object" addresses the object itself:
// its operation "setActive" takes "true" or "false".
struct PersistentCall {
  Ref<Object> target;
  std::string component;
  std::string operation;
  std::string arg;
  void describe(auto& v) {
    v.field("target", target);
    v.field("component", component);
    v.field("operation", operation);
    v.field("arg", arg);
  }
};
// Runs the call; false (after a warning naming `from`) when target, component or operation is
// missing.
bool invokePersistentCall(const PersistentCall& call, const Object& from);

// Common part of buttons and toggles: interactable flag and the pressed/disabled tint of the
// target graphic (the graphic on the same object unless set).
class Interactive : public Component {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  void describe(auto& v) {
    v.field("interactable", interactable);
    v.field("targetGraphic", targetGraphic);
    v.field("normalColor", normalColor);
    v.field("pressedColor", pressedColor);
    v.field("disabledColor", disabledColor);
  }

  bool isInteractable() const { return interactable && isActiveAndEnabled(); }
  bool pressed() const { return pressed_; }
  // Called by the UiSystem while a pointer holds the widget.
  void setPressed(bool p) { pressed_ = p; }
  // The widget's action (a click, a flip). Does nothing when not interactable.
  virtual void click() = 0;
  // Pushes the current look to the target graphic.
  virtual void refreshLook();

  void onCreate() override;
  void onDeactivate() override { pressed_ = false; }

 private:
  bool pressed_ = false;
};

class Button : public Interactive {
 public:
  std::vector<PersistentCall> onClick;  // scene-bound calls, run before code listeners
  void describe(auto& v) {
    Interactive::describe(v);
    v.field("onClick", onClick);
  }

  // Returns an id for removeListener.
  int addListener(std::function<void()> fn);
  void removeListener(int id);
  void removeAllListeners() { listeners_.clear(); }

  // Runs the bound calls, then the listeners, in order. A handler may destroy this button (or
  // its whole screen, even at once by loading a scene): the rest is skipped once it is gone.
  void click() override;
  static void operations(auto& o) { o.op("click", &Button::click); }

 private:
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextId_ = 1;
};

class Toggle : public Interactive {
 public:
  bool isOn = true;
  Ref<Graphic> graphic;  // shown (enabled) exactly while on
  void describe(auto& v) {
    Interactive::describe(v);
    v.field("isOn", isOn);
    v.field("graphic", graphic);
  }

  int addListener(std::function<void(bool)> fn);
  void removeAllListeners() { listeners_.clear(); }
  // Changes the state and tells the listeners if it changed.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on) { isOn = on; refreshLook(); }
  static void operations(auto& o) {
    o.opWithArg("setIsOn", [](Toggle& t, std::string_view a) { t.setIsOn(a == "true"); });
  }
  void click() override;
  void refreshLook() override;

 private:
  std::vector<std::pair<int, std::function<void(bool)>>> listeners_;
  int nextId_ = 1;
};

// A draggable view: `content` follows the pointer along the enabled axes, then glides on with
// inertia, slowing by `decelerationRate` per second (the share of speed left after one second).
// Drag handlers are virtual so a derived view can add behaviour; it should call the base.
// The viewport (own rectangle unless set) is what the content is measured against; a UIMask on
// the view clips the content to it.
class ScrollView : public Component {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = false;
  bool inertia = true;
  float decelerationRate = 0.135f;
  bool clampContent = false;  // keep the content covering the viewport
  Vec2 velocity{};            // content speed, parent units per second (real time)
  void describe(auto& v) {
    v.field("content", content);
    v.field("viewport", viewport);
    v.field("horizontal", horizontal);
    v.field("vertical", vertical);
    v.field("inertia", inertia);
    v.field("decelerationRate", decelerationRate);
    v.field("clampContent", clampContent);
  }

  virtual void onBeginDrag(const PointerData& data);
  virtual void onDrag(const PointerData& data);
  virtual void onEndDrag(const PointerData& data);
  bool dragging() const { return dragging_; }
  void stopMovement() { velocity = {}; }

  // 0 = content at its left (bottom) end, 1 = at its right (top) end.
  Vec2 normalizedPosition() const;
  void setNormalizedPosition(Vec2 p);

  // Inertia and the speed estimate while dragging; called by the UiSystem once per frame with
  // the unscaled frame time.
  void updateMotion(float dt);

 protected:
  RectTransform* viewRect() const;

 private:
  void moveContent(Vec2 parentDelta);
  bool dragging_ = false;
  Vec2 prevPos_{};
  bool havePrev_ = false;
};

// Clips the drawing of everything below it (not itself) to its rectangle, and pointers too.
// Being switched on or off marks it for the layout pass, which keeps the clips.
class UIMask : public Component {
 public:
  void onActivate() override { transform().markLayout(); }
  void onDeactivate() override { transform().markLayout(); }
};

}  // namespace eng
