/*
 * Computes layout rectangles and grid cells in canvas units and keeps each element's Transform in
 * step with its layout fields. Rectangles resolve upwards: an element asks its parent for a
 * rectangle until a root canvas, sized from the device screen, or a parent without a layout
 * rectangle ends the chain. Syncing then writes the pivot's place into the Transform, or takes a
 * move made on the Transform back into anchoredPosition, judged by what the previous sync
 * remembered. A grid writes only its children's layout fields, so their Transforms follow at their
 * next sync.
 */
#include "engine/ui/layout.h"

#include <cmath>
#include <cstring>

#include "engine/device/device.h"

namespace eng {

namespace {

// The outermost canvas at or above `o`: the one whose coordinates the element is drawn in.
Canvas* rootCanvasOf(const Object* o) {
  Canvas* found = nullptr;
  for (; o; o = o->parent())
    if (auto* c = o->getComponent<Canvas>()) found = c;
  return found;
}

// A canvas nested below another one fails this test and is laid out like an ordinary element.
bool isRootCanvasObject(const Object& o) {
  if (!o.getComponent<Canvas>()) return false;
  for (const Object* p = o.parent(); p; p = p->parent())
    if (p->getComponent<Canvas>()) return false;
  return true;
}

Vec2 lerp2(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

}  // namespace

// The smaller ratio wins: 1620 x 1920 gives min(1.5, 1) = 1, hence a canvas 1620 wide and 1920
// high.
float canvasScaleFor(int w, int h) {
  if (w <= 0 || h <= 0) return 1.f;
  return std::min(static_cast<float>(w) / kReferenceResolution.x, static_cast<float>(h) / kReferenceResolution.y);
}

float canvasScale() {
  const Device& d = Device::current();
  return canvasScaleFor(d.screenWidth(), d.screenHeight());
}

Vec2 canvasSize() {
  const Device& d = Device::current();
  if (d.screenWidth() <= 0 || d.screenHeight() <= 0) return kReferenceResolution;
  float s = canvasScale();
  return {static_cast<float>(d.screenWidth()) / s, static_cast<float>(d.screenHeight()) / s};
}

// Does nothing when the Transform has a parent, even for a root canvas.
void Canvas::pinTransform() {
  if (!isRootCanvasObject(object())) return;
  Transform& t = transform();
  if (!t.parent()) {
    if (t.localPosition() != Vec3{}) t.setLocalPosition({});
    if (!(t.localRotation() == Quat{})) t.setLocalRotation({});
    if (t.localScale() != Vec3{1, 1, 1}) t.setLocalScale({1, 1, 1});
  }
}

Vec3 canvasToWorld(const Canvas* canvas, Vec2 p) {
  Vec3 v{p.x, p.y, 0};
  return canvas ? canvas->transform().transformPoint(v) : v;
}

Vec2 worldToCanvas(const Canvas* canvas, Vec3 world) {
  return canvas ? canvas->transform().inverseTransformPoint(world).xy() : world.xy();
}

// ---------------------------------------------------------------- RectTransform

Canvas* RectTransform::canvas() const { return rootCanvasOf(&object()); }

// The canvas test comes first because a root canvas's rectangle starts at its lower left corner,
// not around a pivot. A parent with neither component gives an empty rectangle, so anchors have no
// effect there and sizeDelta is the whole size.
Rect RectTransform::parentRect() const {
  const Object* p = object().parent();
  if (!p) return {};
  if (isRootCanvasObject(*p)) return p->getComponent<Canvas>()->rect();
  if (auto* rt = p->getComponent<RectTransform>()) return rt->rect();
  return {};
}

Rect RectTransform::rect() const {
  if (isRootCanvasObject(object())) return object().getComponent<Canvas>()->rect();
  return rectIn(parentRect());
}

// Parent width 1080, anchors 0 to 1 and sizeDelta.x -40 give a width of 1040; with pivot 0.5 the
// rectangle starts at x = -520.
Rect RectTransform::rectIn(const Rect& pr) const {
  Vec2 size{pr.w * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x, pr.h * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vec2 RectTransform::anchorReference() const { return anchorReferenceIn(parentRect()); }

// With a parent from x = 0 to 1080, anchors 0.25 and 0.75 lie at 270 and 810, and pivot 0.5 puts
// the reference at 540.
Vec2 RectTransform::anchorReferenceIn(const Rect& pr) const {
  Vec2 lo = pr.min() + Vec2{pr.w * anchorMin_.x, pr.h * anchorMin_.y};
  Vec2 hi = pr.min() + Vec2{pr.w * anchorMax_.x, pr.h * anchorMax_.y};
  return lerp2(lo, hi, pivot_);
}

// Goes through world space, so rotation and scale of the element and its ancestors count.
void RectTransform::canvasCorners(Vec2 (&out)[4]) const {
  Rect r = rect();
  const Canvas* c = canvas();
  const Transform& t = transform();
  Vec2 local[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
  for (int i = 0; i < 4; ++i) out[i] = worldToCanvas(c, t.transformPoint({local[i].x, local[i].y, 0}));
}

Rect RectTransform::worldRect() const {
  Vec2 k[4];
  canvasCorners(k);
  Vec2 lo = k[0], hi = k[0];
  for (auto& p : k) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return Rect::fromMinMax(lo, hi);
}

// Solves rectIn for sizeDelta: 800 wide under a 1080 parent with anchors 0 to 1 stores -280.
void RectTransform::setSizeWithCurrentAnchors(Axis axis, float size) {
  Rect pr = parentRect();
  Vec2 d = sizeDelta_;
  if (axis == Axis::Horizontal)
    d.x = size - pr.w * (anchorMax_.x - anchorMin_.x);
  else
    d.y = size - pr.h * (anchorMax_.y - anchorMin_.y);
  setSizeDelta(d);
}

void RectTransform::sync() {
  if (auto* c = object().getComponent<Canvas>(); c && isRootCanvasObject(object())) {
    c->pinTransform();
    return;
  }
  syncIn(parentRect());
}

void RectTransform::syncIn(const Rect& parentRect) {
  Transform& t = transform();
  const Object* par = object().parent();
  Vec2 ref = anchorReferenceIn(parentRect);
  Vec3 lp = t.localPosition();
  // The Transform wins only if anchoredPosition is unchanged since the last sync; if both moved,
  // the field wins.
  if (synced_ && t.changeStamp() != stamp_ && anchoredPosition_ == lastAnchored_) {
    // Moved by code since the last sync: the Transform wins. After a reparent the old anchor
    // reference means nothing; the new one applies.
    Vec2 base = par == lastParent_ ? lastRef_ : ref;
    // The stamp alone does not prove a move, so the position is compared too. With the reference
    // at 540, a local x set from 550 to 600 turns anchoredPosition.x from 10 into 60.
    if (lp.xy() != lastLocal_ || par != lastParent_) anchoredPosition_ = lp.xy() - base;
  }
  Vec3 want{ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, lp.z};
  if (want.x != lp.x || want.y != lp.y) t.setLocalPosition(want);
  // Written only when they change: a forked copy of the game copies each page it writes.
  keep(synced_, true);
  // Read after the write above, so that this sync's own move is not taken for one made by other
  // code next time.
  keep(stamp_, t.changeStamp());
  keep(lastRef_, ref);
  keep(lastAnchored_, anchoredPosition_);
  keep(lastLocal_, want.xy());
  keep(lastParent_, par);
}

bool RectTransform::inStepWith(const Rect& parentRect) const {
  const Transform& t = transform();
  const Vec2 ref = anchorReferenceIn(parentRect);
  const Vec2 lp = t.localPosition().xy();
  const Vec2 want{ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y};
  // Bit for bit: a zero of the other sign would be remembered differently.
  auto same = [](Vec2 a, Vec2 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  // The Transform's stamp may have moved on with its pose the same bits (written again): with
  // the position where the last sync left it, syncIn would not take it for a move.
  return synced_ && object().parent() == lastParent_ && same(want, lp) && same(ref, lastRef_) &&
         same(anchoredPosition_, lastAnchored_) && same(want, lastLocal_);
}

// ---------------------------------------------------------------- GridLayout

template <class F>
void GridLayout::cells(F&& fn) const {
  auto* own = object().getComponent<RectTransform>();
  Rect r = own ? own->rect() : Rect{};
  // Each instantiation has its own list per thread; fn must not re-enter the same one, which would
  // clear the list during the loop.
  static thread_local std::vector<RectTransform*> kids;  // kept, so a layout allocates nothing
  kids.clear();
  // Skipped children take no cell, so later ones close up.
  for (Object* ch : object().children())
    if (ch->activeSelf() && !ch->destroyed())
      if (auto* rt = ch->getComponent<RectTransform>()) kids.push_back(rt);
  if (kids.empty()) return;
  float stepX = cellSize_.x + spacing_.x, stepY = cellSize_.y + spacing_.y;
  int n = static_cast<int>(kids.size());
  int count = std::max(1, constraintCount_);
  // Cells along the first filled axis before wrapping.
  int perLine;
  // A fixed row count rounds up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns. Flexible adds
  // one spacing back because the last cell needs none after it: width 320, padding 10, cells 100
  // and spacing 5 give 315 / 105 = 3. The small addend keeps an exact fit from rounding down, and
  // a step of zero or less puts all children on one line.
  if (startAxis_ == Axis::Horizontal) {
    if (constraint_ == Constraint::FixedColumnCount)
      perLine = count;
    else if (constraint_ == Constraint::FixedRowCount)
      perLine = (n + count - 1) / count;
    else
      perLine = stepX > 0 ? static_cast<int>(std::floor((r.w - paddingLeft_ + spacing_.x) / stepX + 1e-4f)) : n;
  } else {
    if (constraint_ == Constraint::FixedRowCount)
      perLine = count;
    else if (constraint_ == Constraint::FixedColumnCount)
      perLine = (n + count - 1) / count;
    else
      perLine = stepY > 0 ? static_cast<int>(std::floor((r.h - paddingTop_ + spacing_.y) / stepY + 1e-4f)) : n;
  }
  // A rectangle too small for one cell yields zero or less, which would break the division and
  // remainder below.
  perLine = std::max(1, perLine);
  for (int i = 0; i < n; ++i) {
    int col = startAxis_ == Axis::Horizontal ? i % perLine : i / perLine;
    int row = startAxis_ == Axis::Horizontal ? i / perLine : i % perLine;
    RectTransform* k = kids[static_cast<size_t>(i)];
    // Offsets run from the parent's upper left corner with y pointing up, so rows go negative.
    // With 100 x 100 cells, no padding or spacing, centred pivots and 3 per row, child 4 lands in
    // column 1, row 1, at (150, -150).
    fn(k, Vec2{paddingLeft_ + static_cast<float>(col) * stepX + k->pivot().x * cellSize_.x,
               -(paddingTop_ + static_cast<float>(row) * stepY) - (1.f - k->pivot().y) * cellSize_.y});
  }
}

void GridLayout::arrange() {
  cells([this](RectTransform* k, Vec2 pos) {
    k->setAnchors({0, 1}, {0, 1});
    k->setSizeDelta(cellSize_);
    k->writeAnchoredPosition(pos);
  });
}

// Compares bits as the setters do, so a true result means arrange() would mark no child.
bool GridLayout::inStep() const {
  auto same = [](Vec2 a, Vec2 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  bool in = true;
  cells([&](const RectTransform* k, Vec2 pos) {
    in = in && same(k->anchorMin(), {0, 1}) && same(k->anchorMax(), {0, 1}) && same(k->sizeDelta(), cellSize_) &&
         same(k->anchoredPosition(), pos);
  });
  return in;
}

}  // namespace eng
