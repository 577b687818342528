#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "engine/core/game_rules.h"
#include "engine/core/log.h"

namespace eng {

namespace {

// Depth first over the active objects below a canvas, in drawing order, with the clip that
// UIMasks above each object impose. `fn(object, clip)` runs before the children. A hook may
// reorder the children: each list is walked as a copy, kept on `stack` so nothing allocates.
template <class F>
void walk(Object& o, std::optional<Rect> clip, F& fn, std::vector<Object*>& stack) {
  if (o.destroyed() || !o.activeInHierarchy()) return;
  fn(o, clip);
  std::optional<Rect> inner = clip;
  if (auto* m = o.getComponent<UIMask>(); m && m->enabled()) {
    if (auto* rt = o.getComponent<RectTransform>()) {
      Rect r = rt->worldRect();
      inner = clip ? clip->intersect(r) : r;
    }
  }
  size_t begin = stack.size();
  stack.insert(stack.end(), o.children().begin(), o.children().end());
  size_t end = stack.size();
  for (size_t i = begin; i < end; ++i) walk(*stack[i], inner, fn, stack);
  stack.resize(begin);
}

enum : unsigned { kRoleGrid = 1, kRoleRect = 2, kRoleInteractive = 4, kRoleGraphic = 8, kRoleMask = 16 };

struct LayoutRolesKey {};

// Depends only on the concrete type, so it is worked out once per type (and thread).
unsigned layoutRoles(const Component* c) {
  return detail::byConcreteType<LayoutRolesKey, unsigned char>(&typeid(*c), [c] {
    return static_cast<unsigned char>(
        (dynamic_cast<const GridLayout*>(c) ? kRoleGrid : 0u) | (dynamic_cast<const RectTransform*>(c) ? kRoleRect : 0u) |
        (dynamic_cast<const Interactive*>(c) ? kRoleInteractive : 0u) | (dynamic_cast<const Graphic*>(c) ? kRoleGraphic : 0u) |
        (dynamic_cast<const UIMask*>(c) ? kRoleMask : 0u));
  });
}

bool endsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isUnder(const Object& o, const Object& ancestor) {
  for (const Object* p = &o; p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

}  // namespace

UiSystem::~UiSystem() {
  if (engine_) engine_->input().setTapHandler(nullptr);
}

void UiSystem::attach(Engine& engine) {
  engine_ = &engine;
  engine.input().setTapHandler([this, &engine](const std::string& name) { return tap(engine, name); });
}

std::vector<Canvas*> UiSystem::rootCanvases(Engine& engine) const {
  std::vector<Canvas*> out;
  rootCanvases(engine, out);
  return out;
}

void UiSystem::rootCanvases(Engine& engine, std::vector<Canvas*>& out) const {
  // Gathered on the stack and stored only when they changed (a forked copy of the game copies
  // each page it writes); more canvases than a scene has go through a list.
  constexpr size_t kFew = 32;
  Canvas* few[kFew];
  std::vector<Canvas*> many;
  size_t n = 0;
  engine.forEachComponent<Canvas>([&](Canvas* c) {
    if (!c->isActiveAndEnabled()) return;
    for (Object* p = c->object().parent(); p; p = p->parent())
      if (p->getComponent<Canvas>()) return;  // nested: drawn with its root
    if (n == kFew) many.assign(few, few + kFew);
    if (n < kFew)
      few[n] = c;
    else
      many.push_back(c);
    ++n;
  });
  Canvas** list = n <= kFew ? few : many.data();
  // Stable by sortingOrder, in place (few canvases).
  for (size_t i = 1; i < n; ++i)
    for (size_t j = i; j > 0 && list[j - 1]->sortingOrder > list[j]->sortingOrder; --j) std::swap(list[j - 1], list[j]);
  if (out.size() != n || !std::equal(list, list + n, out.begin())) out.assign(list, list + n);
}

void UiSystem::layout(Engine& engine) { layoutPass(engine, true); }

void UiSystem::layoutPass(Engine& engine, bool collectHits) {
  if (collectHits_ != collectHits) collectHits_ = collectHits;
  if (!hits_.empty()) hits_.clear();
  rootCanvases(engine, canvases_);
  if (!planValid(engine)) buildPlan(engine);
  if (replayPlan(engine)) return;
  // A step changed the shape under the walk (a hook made or moved objects): the whole pass
  // again, the recursive way, which sees each change as it comes.
  planShape_ = ~engine.shapeStamp();
  if (!hits_.empty()) hits_.clear();
  for (Canvas* canvas : canvases_) {
    if (canvas->object().destroyed() || !canvas->object().activeInHierarchy()) continue;
    Ref<Canvas> cref(canvas);
    canvas->pinTransform();
    layoutNode(canvas->object(), std::nullopt, canvas->rect(), true, cref);
  }
}

bool UiSystem::planValid(Engine& engine) const {
  return planEngine_ == &engine && planShape_ == engine.shapeStamp() && planCanvases_ == canvases_;
}

void UiSystem::buildPlan(Engine& engine) {
  plan_.clear();
  planParts_.clear();
  partSteps_.clear();
  lookSteps_.clear();
  planCanvases_ = canvases_;
  planCanvasBegin_.clear();
  planCanvasRect_.assign(canvases_.size(), Rect{});
  planShape_ = engine.shapeStamp();
  planEngine_ = &engine;
  planFresh_ = true;
  for (Canvas* canvas : canvases_) {
    planCanvasBegin_.push_back(static_cast<uint32_t>(plan_.size()));
    if (canvas->object().destroyed() || !canvas->object().activeInHierarchy()) continue;
    planNode(canvas->object(), kNoParent);
  }
  planCanvasBegin_.push_back(static_cast<uint32_t>(plan_.size()));
  // Each step's first step with buttons or graphics at or after it, for skipped stretches.
  uint32_t next = static_cast<uint32_t>(partSteps_.size()), nextLook = static_cast<uint32_t>(lookSteps_.size());
  for (size_t i = plan_.size(); i-- > 0;) {
    if (next > 0 && partSteps_[next - 1] == i) --next;
    if (nextLook > 0 && lookSteps_[nextLook - 1] == i) --nextLook;
    plan_[i].partStepsBegin = next;
    plan_[i].looksBegin = nextLook;
  }
}

// The walk of layoutNode, written down instead of done.
void UiSystem::planNode(Object& o, uint32_t parent) {
  PlanStep step{&o, nullptr, nullptr, parent, static_cast<uint32_t>(planParts_.size()), 0, 0, 0, 0};
  bool parts = false, looks = false;
  for (auto& c : o.components()) {
    if (c->destroyMarked()) continue;
    unsigned r = layoutRoles(c.get());
    if ((r & kRoleRect) && !step.rect) step.rect = static_cast<RectTransform*>(c.get());
    if ((r & kRoleMask) && !step.mask) step.mask = static_cast<UIMask*>(c.get());
    if (r & (kRoleGrid | kRoleInteractive | kRoleGraphic)) planParts_.push_back({c.get(), r});
    if (r & (kRoleInteractive | kRoleGraphic)) parts = true;
    if (r & kRoleInteractive) looks = true;
  }
  step.partsEnd = static_cast<uint32_t>(planParts_.size());
  const auto self = static_cast<uint32_t>(plan_.size());
  if (parts) partSteps_.push_back(self);
  if (looks) lookSteps_.push_back(self);
  plan_.push_back(step);
  for (Object* k : o.children())
    if (!k->destroyed() && k->activeSelf()) planNode(*k, self);
  plan_[self].end = static_cast<uint32_t>(plan_.size());
}

namespace {
bool sameRect(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
const std::optional<Rect> kNoClip;
bool sameBits(const Rect& a, const Rect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

void UiSystem::collectStepHits(const PlanStep& s, const Ref<Canvas>& canvas, const std::optional<Rect>& clip) {
  for (uint32_t p = s.partsBegin; p < s.partsEnd; ++p)
    if (planParts_[p].roles & kRoleGraphic) {
      auto* g = static_cast<Graphic*>(planParts_[p].component);
      if (!g->destroyMarked() && g->raycastTarget && g->isActiveAndEnabled()) hits_.push_back({Ref<Graphic>(g), canvas, clip});
    }
}

bool UiSystem::visitSkipped(Engine& engine, uint64_t shape, uint32_t begin, uint32_t end, const Ref<Canvas>& canvas) {
  // Without a hit list only the buttons have anything to do.
  const std::vector<uint32_t>& steps = collectHits_ ? partSteps_ : lookSteps_;
  for (uint32_t k = collectHits_ ? plan_[begin].partStepsBegin : plan_[begin].looksBegin; k < steps.size() && steps[k] < end; ++k) {
    const PlanStep& s = plan_[steps[k]];
    for (uint32_t p = s.partsBegin; p < s.partsEnd; ++p)
      if ((planParts_[p].roles & kRoleInteractive) && !planParts_[p].component->destroyMarked())
        static_cast<Interactive*>(planParts_[p].component)->refreshLook();
    if (collectHits_) collectStepHits(s, canvas, s.parent == kNoParent ? kNoClip : stepClip_[s.parent]);
    if (engine.shapeStamp() != shape) return false;
  }
  return true;
}

// layoutNode over the plan: the same calls in the same order, except that an unmarked stretch
// (no change at or below it) only refreshes its buttons' looks and hands its graphics to the
// hit list with the clips of their last pass: its syncs and grids would change nothing
// (validate() checks that they would not, and that the clips are still right).
bool UiSystem::replayPlan(Engine& engine) {
  const uint64_t shape = engine.shapeStamp();
  const bool everything = planFresh_;
  if (planFresh_) planFresh_ = false;
  stepRect_.resize(plan_.size());
  stepClip_.resize(plan_.size());
  for (size_t ci = 0; ci < planCanvases_.size(); ++ci) {
    Canvas* canvas = planCanvases_[ci];
    if (canvas->object().destroyed() || !canvas->object().activeInHierarchy()) continue;
    Ref<Canvas> cref;
    if (collectHits_) cref = canvas;
    canvas->pinTransform();
    const Rect canvasRect = canvas->rect();
    const uint32_t canvasEnd = planCanvasBegin_[ci + 1];
    // Steps before markedEnd lie in a marked stretch: laid out.
    uint32_t markedEnd = everything || !sameRect(canvasRect, planCanvasRect_[ci]) ? canvasEnd : 0;
    if (!sameRect(canvasRect, planCanvasRect_[ci])) planCanvasRect_[ci] = canvasRect;
    for (uint32_t i = planCanvasBegin_[ci]; i < canvasEnd;) {
      const PlanStep& s = plan_[i];
      Transform& t = s.object->transform();
      if (i >= markedEnd) {
        if (t.layoutMarked()) {
          markedEnd = s.end;
        } else if (!t.layoutMarkedBelow()) {
          if (!visitSkipped(engine, shape, i, s.end, cref)) return false;
          i = s.end;
          continue;
        }
      }
      const bool root = s.parent == kNoParent;
      const Rect& parentRect = root ? canvasRect : stepRect_[s.parent];
      const std::optional<Rect> clip = root ? std::nullopt : stepClip_[s.parent];
      const PlanPart* parts = planParts_.data() + s.partsBegin;
      const size_t nparts = s.partsEnd - s.partsBegin;
      for (size_t p = 0; p < nparts; ++p)
        if ((parts[p].roles & kRoleGrid) && !parts[p].component->destroyMarked() && parts[p].component->enabled())
          static_cast<GridLayout*>(parts[p].component)->arrange();
      if (RectTransform* rt = s.rect) {
        if (root)
          rt->sync();
        else
          rt->syncIn(parentRect);
      }
      for (size_t p = 0; p < nparts; ++p)
        if ((parts[p].roles & kRoleInteractive) && !parts[p].component->destroyMarked())
          static_cast<Interactive*>(parts[p].component)->refreshLook();
      if (collectHits_) collectStepHits(s, cref, clip);
      if (engine.shapeStamp() != shape) return false;
      // Kept only when they changed (a forked copy copies each page written).
      const Rect rect = root ? parentRect : s.rect ? s.rect->rectIn(parentRect) : Rect{};
      if (!sameBits(stepRect_[i], rect)) stepRect_[i] = rect;
      std::optional<Rect> innerClip = clip;
      if (s.mask && s.mask->enabled() && s.rect) {
        Rect r = s.rect->worldRect();
        innerClip = clip ? clip->intersect(r) : r;
      }
      if (innerClip.has_value() != stepClip_[i].has_value() || (innerClip && !sameBits(*innerClip, *stepClip_[i])))
        stepClip_[i] = innerClip;
      if (t.layoutMarked() || t.layoutMarkedBelow()) t.clearLayoutMarks();
      ++i;
    }
  }
  return true;
}

template <class F>
void UiSystem::forEachSkipped(F&& fn) const {
  if (planFresh_ || stepRect_.size() != plan_.size()) return;
  for (size_t ci = 0; ci < planCanvases_.size(); ++ci) {
    const Canvas* canvas = planCanvases_[ci];
    if (canvas->object().destroyed() || !canvas->object().activeInHierarchy()) continue;
    const Rect canvasRect = canvas->rect();
    if (!sameRect(canvasRect, planCanvasRect_[ci])) continue;  // laid out whole next time
    const uint32_t canvasEnd = planCanvasBegin_[ci + 1];
    // As replayPlan walks, without doing anything: the steps it would leave alone.
    uint32_t markedEnd = 0;
    for (uint32_t i = planCanvasBegin_[ci]; i < canvasEnd;) {
      const PlanStep& s = plan_[i];
      const Transform& t = s.object->transform();
      if (i >= markedEnd) {
        if (t.layoutMarked()) {
          markedEnd = s.end;
        } else if (!t.layoutMarkedBelow()) {
          for (uint32_t j = i; j < s.end; ++j) {
            const bool root = plan_[j].parent == kNoParent;
            fn(plan_[j], root ? canvasRect : stepRect_[plan_[j].parent], stepRect_[j], root ? kNoClip : stepClip_[plan_[j].parent],
               stepClip_[j]);
          }
          i = s.end;
          continue;
        }
      }
      ++i;
    }
  }
}

void UiSystem::validate(const Engine& engine, std::vector<std::string>& problems) const {
  validateTapIndex(engine, problems);
  // Only a walk that is still the hierarchy's (a new shape is laid out whole next time).
  if (planEngine_ != &engine || planShape_ != engine.shapeStamp()) return;
  forEachSkipped([&](const PlanStep& s, const Rect& parentRect, const Rect& kept, const std::optional<Rect>& parentClip,
                     const std::optional<Rect>& keptClip) {
    const bool root = s.parent == kNoParent;
    std::optional<Rect> clip = parentClip;
    bool inStep = true;
    if (s.rect) {
      inStep = root ? sameRect(kept, parentRect) : s.rect->inStepWith(parentRect) && sameRect(kept, s.rect->rectIn(parentRect));
      if (s.mask && s.mask->enabled()) {
        const Rect r = s.rect->worldRect();
        clip = parentClip ? parentClip->intersect(r) : r;
      }
    }
    if (!inStep)
      problems.push_back("UI layout: '" + s.object->path() +
                         "' is out of step with its parent's rectangle but not marked for the next layout pass");
    if (clip.has_value() != keptClip.has_value() || (clip && !sameRect(*clip, *keptClip)))
      problems.push_back("UI layout: the clip below '" + s.object->path() + "' changed but it is not marked for the next layout pass");
    for (uint32_t p = s.partsBegin; p < s.partsEnd; ++p)
      if (planParts_[p].roles & kRoleGrid) {
        const auto* grid = static_cast<const GridLayout*>(planParts_[p].component);
        if (!grid->destroyMarked() && grid->enabled() && !grid->inStep())
          problems.push_back("UI layout: the grid of '" + s.object->path() +
                             "' would move its cells but is not marked for the next layout pass");
      }
  });
}

// While nothing it follows moved on, the index holds every button under its object's name,
// in scene order, as a fresh scan finds them.
void UiSystem::validateTapIndex(const Engine& engine, std::vector<std::string>& problems) const {
  if (tapIndexEngine_ != &engine || tapIndexList_ != engine.componentsStamp<Interactive>() ||
      tapIndexRenames_ != engine.renameStamp())
    return;
  std::vector<size_t> next(tapLeaves_.size(), 0);
  auto skipMarked = [&](uint32_t leaf) {
    const auto& v = tapLeaves_[leaf];
    while (next[leaf] < v.size() && v[next[leaf]]->destroyMarked()) ++next[leaf];
  };
  for (Interactive* w : engine.findComponents<Interactive>(true)) {
    auto it = tapLeafOf_.find(w->object().name());
    if (it != tapLeafOf_.end()) skipMarked(it->second);
    if (it == tapLeafOf_.end() || next[it->second] == tapLeaves_[it->second].size() ||
        tapLeaves_[it->second][next[it->second]] != w) {
      problems.push_back("UI taps: the button of '" + w->object().path() + "' is not where the index of buttons by name has it");
      return;
    }
    ++next[it->second];
  }
  for (uint32_t leaf = 0; leaf < tapLeaves_.size(); ++leaf) {
    skipMarked(leaf);
    if (next[leaf] != tapLeaves_[leaf].size())
      problems.push_back("UI taps: the index of buttons by name holds a button of '" +
                         tapLeaves_[leaf][next[leaf]]->object().path() + "' that a scan does not find");
  }
}

// One element of the layout pass, top down: grids arrange their children, the element syncs in
// the rectangle its parent handed down, buttons refresh their look, and graphics that take
// pointers join the hit list in drawing order. `parentRect` is the parent's rectangle (the
// canvas for a root canvas's own object).
void UiSystem::layoutNode(Object& o, const std::optional<Rect>& clip, const Rect& parentRect, bool root,
                          const Ref<Canvas>& canvas) {
  // What each component is to the layout, in one look per component.
  unsigned roles = 0;
  RectTransform* rt = nullptr;
  UIMask* mask = nullptr;
  for (auto& c : o.components()) {
    if (c->destroyMarked()) continue;
    unsigned r = layoutRoles(c.get());
    roles |= r;
    if ((r & kRoleRect) && !rt) rt = static_cast<RectTransform*>(c.get());
    if ((r & kRoleMask) && !mask) mask = static_cast<UIMask*>(c.get());
  }
  if (roles & kRoleGrid)
    for (auto& c : o.components())
      if ((layoutRoles(c.get()) & kRoleGrid) && !c->destroyMarked() && c->enabled()) static_cast<GridLayout*>(c.get())->arrange();
  if (rt) {
    if (root)
      rt->sync();
    else
      rt->syncIn(parentRect);
  }
  if (roles & kRoleInteractive)
    for (auto& c : o.components())
      if ((layoutRoles(c.get()) & kRoleInteractive) && !c->destroyMarked()) static_cast<Interactive*>(c.get())->refreshLook();
  if ((roles & kRoleGraphic) && collectHits_)
    for (auto& c : o.components())
      if (layoutRoles(c.get()) & kRoleGraphic) {
        auto* g = static_cast<Graphic*>(c.get());
        if (!g->destroyMarked() && g->raycastTarget && g->isActiveAndEnabled()) hits_.push_back({Ref<Graphic>(g), canvas, clip});
      }

  Rect inner = root ? parentRect : rt ? rt->rectIn(parentRect) : Rect{};
  std::optional<Rect> innerClip = clip;
  if (mask && mask->enabled() && rt) {
    Rect r = rt->worldRect();
    innerClip = clip ? clip->intersect(r) : r;
  }
  // A hook may reorder the children: walk a copy, kept on a shared stack so nothing allocates.
  size_t begin = kids_.size();
  kids_.insert(kids_.end(), o.children().begin(), o.children().end());
  size_t end = kids_.size();
  for (size_t i = begin; i < end; ++i) {
    Object* k = kids_[i];
    // Below an active element, a child is active when it is itself.
    if (!k->destroyed() && k->activeSelf()) layoutNode(*k, innerClip, inner, false, canvas);
  }
  kids_.resize(begin);
}

bool UiSystem::hitTest(const Hit& h, Vec2 p) const {
  Graphic* g = h.graphic.get();
  if (!g || !g->isActiveAndEnabled() || !g->raycastTarget) return false;
  if (h.clip && !h.clip->contains(p)) return false;
  RectTransform* rt = g->rectTransform();
  if (!rt) return false;
  Vec3 world = canvasToWorld(h.canvas.get(), p);
  Vec3 local = g->transform().inverseTransformPoint(world);
  return rt->rect().contains(local.xy());
}

Object* UiSystem::activeModal() const {
  Object* m = modal_.get();
  return m && !m->destroyed() && m->activeInHierarchy() ? m : nullptr;
}

UiSystem::Route UiSystem::route(Vec2 p) const {
  Object* modal = activeModal();
  for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
    if (!hitTest(*it, p)) continue;
    if (modal && !isUnder(it->graphic->object(), *modal)) return {};
    Route r;
    bool sawHandler = false;
    for (Object* o = &it->graphic->object(); o; o = o->parent()) {
      if (!r.press)
        for (auto* w : o->getComponents<Interactive>()) {
          if (!w->enabled()) continue;
          sawHandler = true;
          if (w->isInteractable()) {
            r.press = w;
            break;
          }
        }
      if (!r.drag)
        for (auto* s : o->getComponents<ScrollView>())
          if (s->isActiveAndEnabled()) {
            r.drag = s;
            break;
          }
      if (o->getComponent<Canvas>() == it->canvas.get()) break;
    }
    if (r.press || r.drag) return r;
    if (!sawHandler) return {};  // swallowed by a plain graphic
  }
  return {};
}

Graphic* UiSystem::raycast(Engine& engine, Vec2 p) {
  layout(engine);
  for (auto it = hits_.rbegin(); it != hits_.rend(); ++it)
    if (hitTest(*it, p)) return it->graphic.get();
  return nullptr;
}

void UiSystem::pointerEvent(Engine& engine, const PointerEvent& ev) {
  auto screen = [this](Vec2 p) { return canvasToScreen(p); };
  switch (ev.kind) {
    case PointerEvent::Kind::Press: {
      layout(engine);
      Route r = route(ev.position);
      PointerState st;
      st.press = r.press;
      st.drag = r.drag;
      st.pressPos = st.lastPos = ev.position;
      if (r.press) r.press->setPressed(true);
      pointers_[ev.id] = st;
      break;
    }
    case PointerEvent::Kind::Move: {
      auto it = pointers_.find(ev.id);
      if (it == pointers_.end()) break;  // hover without a press: nothing to do
      PointerState& st = it->second;
      Vec2 last = st.lastPos;
      st.lastPos = ev.position;
      if (st.dragging) {
        if (ScrollView* s = st.drag.get()) s->onDrag({screen(ev.position), screen(ev.position) - screen(last)});
        break;
      }
      if (st.drag && (screen(ev.position) - screen(st.pressPos)).length() >= dragThreshold_) {
        st.dragging = true;
        if (Interactive* w = st.press.get()) w->setPressed(false);
        st.press = nullptr;
        Ref<ScrollView> drag = st.drag;
        drag->onBeginDrag({screen(st.pressPos), {}});
        if (drag) drag->onDrag({screen(ev.position), screen(ev.position) - screen(st.pressPos)});
        break;
      }
      if (Interactive* w = st.press.get()) {
        // The pressed look follows whether the pointer is still over the target.
        layout(engine);
        w = st.press.get();
        if (w) w->setPressed(route(ev.position).press == w);
      }
      break;
    }
    case PointerEvent::Kind::Release: {
      auto it = pointers_.find(ev.id);
      if (it == pointers_.end()) break;
      PointerState st = it->second;
      pointers_.erase(it);
      if (st.dragging) {
        if (ScrollView* s = st.drag.get()) s->onEndDrag({screen(ev.position), screen(ev.position) - screen(st.lastPos)});
        break;
      }
      Interactive* w = st.press.get();
      if (!w) break;
      w->setPressed(false);
      layout(engine);
      if (st.press && route(ev.position).press == st.press.get()) st.press->click();
      break;
    }
  }
}

namespace {
// Whether the object's path (Object::path) is `path`, without building it.
bool hasPath(const Object& o, std::string_view path) {
  for (const Object* p = &o;;) {
    const std::string& n = p->name();
    if (path.size() < n.size() || path.substr(path.size() - n.size()) != n) return false;
    path.remove_suffix(n.size());
    if (!(p = p->parent())) return path.empty();
    if (path.empty() || path.back() != '/') return false;
    path.remove_suffix(1);
  }
}
}  // namespace

uint32_t UiSystem::tapLeaf(std::string_view objectName) {
  auto it = tapLeafOf_.find(objectName);
  if (it != tapLeafOf_.end()) return it->second;
  const auto leaf = static_cast<uint32_t>(tapLeaves_.size());
  tapLeaves_.emplace_back();
  tapLeafOf_.emplace(std::string(objectName), leaf);
  return leaf;
}

UiSystem::TapTarget UiSystem::tapTarget(std::string_view name) {
  if (auto it = tapTargetOf_.find(name); it != tapTargetOf_.end()) return it->second;
  // "A/B/C" (a leading "/" allowed) names one object by its whole path; anything else is a name.
  TapName t;
  t.given = std::string(name);
  t.byPath = name.find('/') != std::string_view::npos;
  if (t.byPath) t.path = std::string(name[0] == '/' ? name.substr(1) : name);
  const size_t slash = t.path.rfind('/');
  const std::string_view own = !t.byPath ? name : slash == std::string::npos ? std::string_view(t.path) : std::string_view(t.path).substr(slash + 1);
  t.leaf = tapLeaf(own);
  const auto id = static_cast<TapTarget>(tapNames_.size());
  tapNames_.push_back(std::move(t));
  tapTargetOf_.emplace(std::string(name), id);
  return id;
}

// The index is made again whenever a button came or went or an object was renamed since.
void UiSystem::refreshTapIndex(Engine& engine) {
  const uint64_t list = engine.componentsStamp<Interactive>(), renames = engine.renameStamp();
  if (tapIndexEngine_ == &engine && tapIndexList_ == list && tapIndexRenames_ == renames) return;
  tapIndexEngine_ = &engine;
  tapIndexList_ = list;
  tapIndexRenames_ = renames;
  for (auto& leaf : tapLeaves_) leaf.clear();
  slashNames_ = false;
  engine.findComponents(tapScan_, true);
  for (Interactive* w : tapScan_) {
    const std::string& n = w->object().name();
    if (n.find('/') != std::string::npos) slashNames_ = true;
    tapLeaves_[tapLeaf(n)].push_back(w);
  }
  tapScan_.clear();
}

bool UiSystem::findTapTargets(Engine& engine, TapTarget target, std::vector<Ref<Interactive>>* out, bool& sawInactive) {
  if (out) out->clear();
  sawInactive = false;
  refreshTapIndex(engine);
  const TapName& t = tapNames_[target];
  // A name with a '/' in it could end a path at any of its slashes: such paths are scanned.
  const bool scan = t.byPath && slashNames_;
  if (scan) engine.findComponents(tapScan_, true);
  const std::vector<Interactive*>& candidates = scan ? tapScan_ : tapLeaves_[t.leaf];
  bool found = false;
  for (Interactive* w : candidates) {
    const Object& o = w->object();
    // As Engine::findComponents asks, then the name, then the button itself.
    if (o.destroyed() || w->destroyMarked() || !o.activeInHierarchy()) continue;
    if (!(t.byPath ? hasPath(o, t.path) : o.name() == t.given) || !w->isActiveAndEnabled()) continue;
    if (!w->isInteractable()) {
      sawInactive = true;
      continue;
    }
    found = true;
    if (!out) break;
    out->emplace_back(w);
  }
  if (scan) tapScan_.clear();
  return found;
}

bool UiSystem::tappable(Engine& engine, TapTarget target) {
  bool sawInactive = false;
  return findTapTargets(engine, target, nullptr, sawInactive);
}

bool UiSystem::tap(Engine& engine, const std::string& name, bool warn) { return tap(engine, tapTarget(name), warn); }

bool UiSystem::tap(Engine& engine, TapTarget target, bool warn) {
  bool sawDisabled = false;
  std::vector<Ref<Interactive>> found;
  findTapTargets(engine, target, &found, sawDisabled);
  const std::string& name = tapNames_[target].given;
  if (found.empty()) {
    if (warn)
      Log::warning(sawDisabled ? "tap " + name + ": the button is not interactable"
                               : "tap " + name + ": no active button of that name");
    return false;
  }
  // Of several buttons of that name, the first one a finger could reach is pressed.
  std::string why;
  Object* modal = activeModal();
  for (Ref<Interactive>& w : found) {
    if (!w) continue;
    Reach r;
    if (modal && !isUnder(w->object(), *modal))
      r.cover = modal;
    else
      r = reachAtCentre(engine, *w);
    if (r.reached) {
      w->click();
      return true;
    }
    if (why.empty())
      why = r.cover ? "the button is covered by " + r.cover->name()
                    : "the button is out of sight (scrolled out of its view or off the screen)";
  }
  if (warn) Log::warning("tap " + tapNames_[target].given + ": " + why);
  return false;
}

// A tap presses where a finger would, at the button's centre, through the pointer's own hit
// test: whatever would take that finger instead (an overlay, a lock cover, a panel) is named.
// A centre that no graphic of the button covers (scrolled out of its view, off the screen) is
// out of sight.
UiSystem::Reach UiSystem::reachAtCentre(Engine& engine, Interactive& w, bool relayout) {
  Reach r;
  auto* rt = w.object().getComponent<RectTransform>();
  if (!rt) {
    r.outOfSight = true;
    return r;
  }
  if (relayout) layout(engine);
  const Vec2 centre = rt->worldRect().center();
  const Route to = route(centre);
  if (to.press == &w) {
    r.reached = true;
    return r;
  }
  if (to.press) {  // another button on top (a lock cover that takes presses itself)
    r.cover = &to.press->object();
    return r;
  }
  for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
    if (!hitTest(*it, centre)) continue;
    if (&it->graphic->object() != &w.object()) r.cover = &it->graphic->object();
    break;
  }
  if (r.cover) return r;
  r.outOfSight = true;
  return r;
}

void UiSystem::handleKeys(Engine& engine) {
  Input& in = engine.input();
  const GameRules& rules = gameRules();
  for (const auto& [key, button] : rules.keyTaps)
    if (in.pressedThisFrame(key)) tap(engine, button, false);
  constexpr KeyId kEscape = keyId("Escape");
  if (in.pressedThisFrame(kEscape)) {
    Ref<Object> top;
    if (!rules.panelSuffix.empty())
      for (Canvas* c : rootCanvases(engine)) {
        auto fn = [&](Object& o, std::optional<Rect>) {
          if (endsWith(o.name(), rules.panelSuffix)) top = &o;
        };
        walk(c->object(), std::nullopt, fn, kids_);
      }
    if (top) {
      top->setActive(false);
    } else if (!rules.quitFrom.empty() && engine.findByName(rules.quitFrom, false)) {
      engine.requestQuit();
    }
  }
}

void UiSystem::keepReachable(Engine& engine, std::vector<Interactive*>& buttons) {
  layout(engine);
  std::erase_if(buttons, [&](Interactive* w) { return !w || !reachAtCentre(engine, *w, false).reached; });
}

bool UiSystem::pressIfReachable(Engine& engine, Interactive& w) {
  if (Object* modal = activeModal(); modal && !isUnder(w.object(), *modal)) return false;
  if (!w.isInteractable() || !reachAtCentre(engine, w).reached) return false;
  w.click();
  return true;
}

void UiSystem::input(Engine& engine) {
  if (engine_ != &engine) attach(engine);
  engine.input().holdBackKeys(activeModal() != nullptr);
  // The hit list only serves this frame's pointer events (each later use lays out again).
  const bool pointers = engine.input().hasPointerEvents();
  layoutPass(engine, pointers);
  if (pointerUsed_ != pointers) pointerUsed_ = pointers;
  if (pointers)
    for (const PointerEvent& ev : engine.input().takePointerEvents()) pointerEvent(engine, ev);
  for (const std::string& name : engine.input().takeTaps())
    if (!tap(engine, name)) engine.input().countRefusedTap();
  // A press above may have put a full-screen view up: this frame's keys are its too.
  engine.input().holdBackKeys(activeModal() != nullptr);
  handleKeys(engine);
}

void UiSystem::lateFrame(Engine& engine) {
  float dt = engine.time().unscaledDelta();
  engine.forEachComponent<ScrollView>([dt](ScrollView* s) {
    if (s->isActiveAndEnabled()) s->updateMotion(dt);
  });
}

void UiSystem::draw(Engine& engine) {
  // Nothing after drawing routes a pointer without laying out again: no hit list.
  layoutPass(engine, false);
  // Items are reused frame after frame (their vertex lists keep their room), so a steady
  // frame allocates next to nothing.
  size_t n = 0;
  rootCanvases(engine, drawCanvases_);
  for (Canvas* canvas : drawCanvases_) {
    // A root canvas sits at the origin unscaled (pinTransform): world units are canvas units.
    const Transform& ct = canvas->transform();
    const bool identity = ct.position() == Vec3{} && ct.rotation() == Quat{} && ct.lossyScale() == Vec3{1, 1, 1};
    auto fn = [&](Object& o, std::optional<Rect> clip) {
      // By index: a mesh effect run by vertices() may add components.
      for (size_t ci = 0; ci < o.components().size(); ++ci) {
        auto* g = typeMatch<Graphic>(o.components()[ci].get());
        if (!g || !g->isActiveAndEnabled()) continue;
        const std::vector<UIVertex>& local = g->vertices();
        if (local.empty()) continue;
        if (n == drawList_.size()) drawList_.emplace_back();
        UiDrawItem& item = drawList_[n++];
        g->writeTextureKey(item.texture);
        item.art = g->art();
        item.clip = clip;
        const Transform& t = o.transform();
        Vec3 pos = t.position(), scale = t.lossyScale();
        Quat rot = t.rotation();
        item.vertices.clear();
        item.vertices.reserve(local.size());
        for (UIVertex v : local) {
          Vec3 world = pos + rot.rotate(Vec3::scaled(scale, v.position));
          Vec2 cp = identity ? world.xy() : worldToCanvas(canvas, world);
          v.position = {cp.x, cp.y, v.position.z};
          item.vertices.push_back(v);
        }
        if (auto* text = typeMatch<Text>(g)) {
          item.text.font = text->fontId();
          item.text.size = text->drawnSize();
          item.text.lines = text->lines();
          item.text.lineHeight = text->lineHeight();
        } else {
          item.text = {};
        }
      }
    };
    walk(canvas->object(), std::nullopt, fn, kids_);
  }
  drawList_.resize(n);
}

}  // namespace eng
