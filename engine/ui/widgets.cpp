/*
 * Carries out what a pointer or a scripted tap asks of a widget. Buttons and toggles turn a click
 * into scene-bound calls or listener callbacks, and push a tint to their target graphic. A scroll
 * view moves its content from two sides: drag events shift it directly, while the per-frame motion
 * step estimates the speed during the drag and spends it as a glide afterwards. Both go through
 * moveContent, which is where the axis locks and clamping apply. Handlers may destroy the widget
 * that called them, so the loops check a Ref to it after each one.
 */
#include "engine/ui/widgets.h"

#include <cmath>
#include <cstring>

#include "engine/core/log.h"

namespace eng {

bool invokePersistentCall(const PersistentCall& call, const Object& from) {
  Object* t = call.target.get();
  auto where = [&] { return "Button " + from.path() + ": bound call " + call.component + "." + call.operation; };
  if (!t) {
    Log::warning(where() + " has no target", from.name());
    return false;
  }
  if (call.component == "Object") {
    if (call.operation == "setActive" && (call.arg == "true" || call.arg == "false")) {
      t->setActive(call.arg == "true");
      return true;
    }
    Log::warning(where() + " (arg '" + call.arg + "') is not an object operation", from.name());
    return false;
  }
  // The first live component of that name decides: if it lacks the operation, a later one of the
  // same name is not tried. The loop returns straight after the call, so it never walks on through
  // a list the operation may have changed.
  for (auto& c : t->components()) {
    if (c->destroyMarked()) continue;
    const ComponentType* ct = c->type();
    if (!ct || ct->name != call.component) continue;
    if (c->callOperation(call.operation, call.arg)) return true;
    Log::warning(where() + ": " + t->path() + " has no such operation", from.name());
    return false;
  }
  Log::warning(where() + ": " + t->path() + " has no " + call.component + " component", from.name());
  return false;
}

// ---------------------------------------------------------------- Interactive

void Interactive::onCreate() {
  if (!targetGraphic) targetGraphic = object().getComponent<Graphic>();
  refreshLook();
}

void Interactive::refreshLook() {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  // Disabled wins over pressed, so a held button that stops being interactable shows the disabled
  // tint.
  g->setTint(!isInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor);
}

// ---------------------------------------------------------------- Button

int Button::addListener(std::function<void()> fn) {
  listeners_.emplace_back(nextId_, std::move(fn));
  return nextId_++;
}

void Button::removeListener(int id) {
  std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

void Button::click() {
  if (!isInteractable()) return;
  Ref<Button> self(this);
  // Copies: a handler may rebind this button or destroy it.
  auto calls = onClick;
  // Listeners added during this click first run at the next one, and those removed during it still
  // run now.
  auto listeners = listeners_;
  for (auto& c : calls) {
    invokePersistentCall(c, object());
    if (!self) return;
  }
  for (auto& [id, fn] : listeners) {
    if (fn) fn();
    if (!self) return;
  }
}

// ---------------------------------------------------------------- Toggle

int Toggle::addListener(std::function<void(bool)> fn) {
  listeners_.emplace_back(nextId_, std::move(fn));
  return nextId_++;
}

// Doesn't look at interactable, so code and bound calls can flip a disabled toggle; only click
// checks. State and look change before the listeners run, and a listener setting the same value
// again ends at the first test.
void Toggle::setIsOn(bool on) {
  if (isOn == on) return;
  isOn = on;
  refreshLook();
  Ref<Toggle> self(this);
  auto listeners = listeners_;
  for (auto& [id, fn] : listeners) {
    if (fn) fn(on);
    if (!self) return;
  }
}

void Toggle::click() {
  if (isInteractable()) setIsOn(!isOn);
}

void Toggle::refreshLook() {
  Interactive::refreshLook();
  if (Graphic* g = graphic.get(); g && g->enabled() != isOn) g->setEnabled(isOn);
}

// ---------------------------------------------------------------- ScrollView

RectTransform* ScrollView::viewRect() const {
  if (viewport) return viewport.get();
  return object().getComponent<RectTransform>();
}

void ScrollView::onBeginDrag(const PointerData&) {
  dragging_ = true;
  velocity = {};
  havePrev_ = false;
}

void ScrollView::moveContent(Vec2 parentDelta) {
  RectTransform* c = content.get();
  if (!c) return;
  Vec2 p = c->anchoredPosition();
  if (horizontal) p.x += parentDelta.x;
  if (vertical) p.y += parentDelta.y;
  c->writeAnchoredPosition(p);
  if (clampContent) {
    RectTransform* view = viewRect();
    if (view) {
      // Keep the content covering the view where it can.
      c->sync();
      Rect cr = c->worldRect(), vr = view->worldRect();
      Vec3 s = c->transform().parent() ? c->transform().parent()->lossyScale() : Vec3{1, 1, 1};
      // Returns the world shift for one axis. With the view at 0..100, content at 10..310 gives
      // -10 and content at -250..50 gives 50; content no longer than the view is aligned to the
      // view's lower edge.
      auto fix = [](float cMin, float cMax, float vMin, float vMax) {
        if (cMax - cMin <= vMax - vMin) return vMin - cMin;
        if (cMin > vMin) return vMin - cMin;
        if (cMax < vMax) return vMax - cMax;
        return 0.f;
      };
      float dx = horizontal ? fix(cr.xMin(), cr.xMax(), vr.xMin(), vr.xMax()) : 0.f;
      float dy = vertical ? fix(cr.yMin(), cr.yMax(), vr.yMin(), vr.yMax()) : 0.f;
      if (dx != 0 || dy != 0) {
        Vec2 q = c->anchoredPosition();
        // The shift is in world units but the position is in the parent's: -10 under a parent
        // scaled by 2 becomes -5.
        q.x += s.x != 0 ? dx / s.x : 0;
        q.y += s.y != 0 ? dy / s.y : 0;
        c->writeAnchoredPosition(q);
        // Stops the glide on the axis that met its end; the other keeps its speed.
        if (dx != 0) velocity.x = 0;
        if (dy != 0) velocity.y = 0;
      }
    }
  }
  c->sync();
}

void ScrollView::onDrag(const PointerData& data) {
  RectTransform* c = content.get();
  if (!c || !dragging_) return;
  // Screen pixels -> canvas units -> the content parent's local units.
  float k = canvasScale();
  // With a canvas scale of 2, a 30 pixel move is 15 canvas units, and 30 local units under a
  // parent scaled by 0.5.
  Vec2 d = data.delta / (k > 0 ? k : 1.f);
  Vec3 s = c->transform().parent() ? c->transform().parent()->lossyScale() : Vec3{1, 1, 1};
  moveContent({s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0});
}

// The velocity is kept, for updateMotion to glide on with.
void ScrollView::onEndDrag(const PointerData&) { dragging_ = false; }

void ScrollView::updateMotion(float dt) {
  RectTransform* c = content.get();
  if (!c || dt <= 0) return;
  Vec2 pos = c->anchoredPosition();
  if (dragging_) {
    // The first step of a drag only records the position, as there is nothing yet to measure from.
    if (havePrev_) {
      Vec2 now = (pos - prevPos_) / dt;
      // Smooths the estimate: at dt 0.05 it moves halfway to the newest speed. Holding the pointer
      // still therefore drains it, and a release after a pause hardly glides.
      float t = std::min(1.f, dt * 10.f);
      velocity = velocity + (now - velocity) * t;
    }
  } else if (inertia && (velocity.x != 0 || velocity.y != 0)) {
    // Raising the rate to dt makes the slowdown independent of frame rate: two steps of 0.5 s at
    // 0.135 keep about 0.367 each, 0.135 together.
    float keep = fmath::pow(std::max(0.f, decelerationRate), dt);
    velocity = velocity * keep;
    if (std::fabs(velocity.x) < 1) velocity.x = 0;
    if (std::fabs(velocity.y) < 1) velocity.y = 0;
    moveContent(velocity * dt);
  } else if (constexpr Vec2 kStill{}; !inertia && std::memcmp(&velocity, &kStill, sizeof kStill) != 0) {
    velocity = kStill;
  }
  // Written only when they change (a forked copy of the game copies each page it writes).
  if (const Vec2 now = c->anchoredPosition(); std::memcmp(&now, &prevPos_, sizeof now) != 0) prevPos_ = now;
  if (!havePrev_) havePrev_ = true;
}

Vec2 ScrollView::normalizedPosition() const {
  RectTransform* c = content.get();
  RectTransform* v = viewRect();
  if (!c || !v) return {};
  Rect cr = c->worldRect(), vr = v->worldRect();
  auto norm = [](float cMin, float cLen, float vMin, float vLen) {
    // Content of 300 starting at -50 against a view of 100 at 0 gives 50 / 200 = 0.25. Equal
    // lengths leave no range, so the answer is 0 instead of a division by zero.
    float range = cLen - vLen;
    return std::fabs(range) < 1e-4f ? 0.f : (vMin - cMin) / range;
  };
  return {norm(cr.x, cr.w, vr.x, vr.w), norm(cr.y, cr.h, vr.y, vr.h)};
}

void ScrollView::setNormalizedPosition(Vec2 p) {
  RectTransform* c = content.get();
  RectTransform* v = viewRect();
  if (!c || !v) return;
  Rect cr = c->worldRect(), vr = v->worldRect();
  Vec2 cur = normalizedPosition();
  Vec3 s = c->transform().parent() ? c->transform().parent()->lossyScale() : Vec3{1, 1, 1};
  // A higher position means content further left or down, hence the minus: from 0.25 to 0.75 over
  // a range of 200 is a shift of -100. Nothing is clamped here, so values outside 0..1 push the
  // content past its ends.
  float dx = -(p.x - cur.x) * (cr.w - vr.w), dy = -(p.y - cur.y) * (cr.h - vr.h);
  Vec2 q = c->anchoredPosition();
  if (horizontal && s.x != 0) q.x += dx / s.x;
  if (vertical && s.y != 0) q.y += dy / s.y;
  c->writeAnchoredPosition(q);
  c->sync();
}

}  // namespace eng
