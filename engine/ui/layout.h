#pragma once
// Canvases and layout rectangles.
//
// Units: one canvas unit is one pixel of the 1080x1920 portrait reference. A root canvas sits
// at the world origin, unrotated and unscaled, so below it world units == canvas units and the
// origin is the lower left corner of the screen. The scale from canvas units to screen pixels
// is min(W / 1080, H / 1920): the whole reference always fits and the spare length of a screen
// with another shape goes to the canvas (a taller phone gets a taller canvas, 1080 wide).
//
// A RectTransform lays its element out inside the rectangle of its parent (another
// RectTransform or the canvas). The element's Transform is kept in step: its local position is
// the layout position of the pivot. Code may move either one: a changed anchoredPosition moves
// the Transform, a Transform moved by code (tweens, "add 0.5 to y of the world position",
// reparenting) changes anchoredPosition. The toolkit syncs every frame before pointer routing
// and before drawing; sync() does it at once.

#include <cstdint>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/ui/geometry.h"

namespace eng {

constexpr Vec2 kReferenceResolution{1080.f, 1920.f};

// Canvas units -> screen pixels for a screen of w x h pixels (1 for a degenerate screen).
float canvasScaleFor(int w, int h);
// The same for the current device screen, and the canvas size in canvas units.
float canvasScale();
Vec2 canvasSize();

class Canvas : public Component {
 public:
  int sortingOrder = 0;  // canvases draw in increasing order; ties keep creation order
  void describe(auto& v) { v.field("sortingOrder", sortingOrder); }

  float scaleFactor() const { return canvasScale(); }
  Vec2 size() const { return canvasSize(); }
  // Canvas-local rectangle: lower left corner at the canvas origin.
  Rect rect() const {
    Vec2 s = size();
    return {0, 0, s.x, s.y};
  }
  // A root canvas keeps its object at the origin (see the file comment).
  void pinTransform();
  void onCreate() override { pinTransform(); }
};

enum class Axis { Horizontal = 0, Vertical = 1 };

class RectTransform : public Component {
 public:
  // The layout fields. Each setter marks the element for the next layout pass (Transform's
  // layout marks), which lays out only marked elements and what lies below them.
  //
  // Fractions of the parent rectangle; (0,0) lower left, (1,1) upper right.
  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  void setAnchorMin(Vec2 v) { set(anchorMin_, v); }
  void setAnchorMax(Vec2 v) { set(anchorMax_, v); }
  void setAnchors(Vec2 lo, Vec2 hi) {
    setAnchorMin(lo);
    setAnchorMax(hi);
  }
  // Fraction of the own rectangle that the Transform's position stands for.
  Vec2 pivot() const { return pivot_; }
  void setPivot(Vec2 v) { set(pivot_, v); }
  // Pivot offset from the anchor reference point, in the parent's local units.
  Vec2 anchoredPosition() const { return anchoredPosition_; }
  // Moves the Transform at once (sync()).
  void setAnchoredPosition(Vec2 p) {
    set(anchoredPosition_, p);
    sync();
  }
  // Leaves the Transform to the next layout pass (or sync()).
  void writeAnchoredPosition(Vec2 p) { set(anchoredPosition_, p); }
  // Size beyond the stretch of the anchors; equals the size for unstretched anchors.
  Vec2 sizeDelta() const { return sizeDelta_; }
  void setSizeDelta(Vec2 v) { set(sizeDelta_, v); }
  // Fields written by the loader or an animation track come through here (the writer marks
  // the object afterwards: Transform::markLayout).
  void describe(auto& v) {
    v.field("anchorMin", anchorMin_);
    v.field("anchorMax", anchorMax_);
    v.field("pivot", pivot_);
    v.field("anchoredPosition", anchoredPosition_);
    v.field("sizeDelta", sizeDelta_);
  }

  // In the element's own local units, relative to its pivot (the Transform's origin).
  Rect rect() const;
  // Bounding box of the element's corners in canvas units (world units if not under a canvas).
  Rect worldRect() const;
  // The rectangle the anchors refer to, in the parent's local units.
  Rect parentRect() const;
  // Where the pivot sits, in the parent's local units, when anchoredPosition is zero.
  Vec2 anchorReference() const;

  // The same for a known parent rectangle (the layout pass hands it down instead of working it
  // out again from the canvas). Not for a root canvas's own element.
  Rect rectIn(const Rect& parentRect) const;
  Vec2 anchorReferenceIn(const Rect& parentRect) const;

  void setSizeWithCurrentAnchors(Axis axis, float size);
  // Brings the Transform and the layout fields into step (see the file comment).
  void sync();
  // sync() for an element below a canvas, given its parent rectangle.
  void syncIn(const Rect& parentRect);
  // Whether syncIn(parentRect) would change nothing, neither the fields, the Transform nor
  // what it remembers (the layout pass's check of what it skipped).
  bool inStepWith(const Rect& parentRect) const;

  // Nearest canvas at or above this element; null outside any canvas.
  Canvas* canvas() const;
  // Corners of rect() in canvas units (lower left, upper left, upper right, lower right).
  void canvasCorners(Vec2 (&out)[4]) const;

  void onCreate() override { sync(); }

 private:
  // Stores v unless the field holds those bits already.
  template <class T>
  static void keep(T& field, const T& v) {
    if (std::memcmp(&field, &v, sizeof v) != 0) field = v;
  }
  // The same bits again change nothing: no mark.
  void set(Vec2& field, Vec2 v) {
    if (std::memcmp(&field, &v, sizeof v) == 0) return;
    field = v;
    transform().markLayout();
  }
  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_{};
  Vec2 sizeDelta_{100.f, 100.f};
  bool synced_ = false;
  uint64_t stamp_ = 0;
  Vec2 lastRef_{};
  Vec2 lastAnchored_{};
  Vec2 lastLocal_{};
  const Object* lastParent_ = nullptr;
};

// Arranges the active children of its element in a grid of equal cells, filled from the upper
// left corner row by row (startAxis Horizontal) or column by column (Vertical). Children get
// upper-left anchors and the cell size; their pivots are respected.
class GridLayout : public Component {
 public:
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
  // The fields. A grid is laid out only when it is marked (or something below it is): each
  // setter given other bits marks it, as the loader and animation tracks do after writing.
  // The size of every cell, and the room between two cells.
  Vec2 cellSize() const { return cellSize_; }
  void setCellSize(Vec2 v) { set(cellSize_, v); }
  Vec2 spacing() const { return spacing_; }
  void setSpacing(Vec2 v) { set(spacing_, v); }
  // The room left free at the left and top edges; rows first (Horizontal) or columns first;
  // Flexible: as many cells to a line as fit, else constraintCount columns or rows. Set by
  // the scene files.
  float paddingLeft() const { return paddingLeft_; }
  float paddingTop() const { return paddingTop_; }
  Axis startAxis() const { return startAxis_; }
  Constraint constraint() const { return constraint_; }
  int constraintCount() const { return constraintCount_; }
  void describe(auto& v) {
    v.field("cellSize", cellSize_);
    v.field("spacing", spacing_);
    v.field("paddingLeft", paddingLeft_);
    v.field("paddingTop", paddingTop_);
    v.field("startAxis", startAxis_);
    v.field("constraint", constraint_);
    v.field("constraintCount", constraintCount_);
  }

  void arrange();
  // Whether arrange() would change nothing (the layout pass's check of a grid it skipped).
  bool inStep() const;
  // Being switched on or off marks it too.
  void onActivate() override { transform().markLayout(); }
  void onDeactivate() override { transform().markLayout(); }

 private:
  template <class T>
  void set(T& field, const T& v) {
    if (std::memcmp(&field, &v, sizeof v) == 0) return;
    field = v;
    transform().markLayout();
  }
  // Calls fn(child, anchoredPosition) for each cell, in order.
  template <class F>
  void cells(F&& fn) const;
  Vec2 cellSize_{100.f, 100.f};
  Vec2 spacing_{};
  float paddingLeft_ = 0, paddingTop_ = 0;
  Axis startAxis_ = Axis::Horizontal;
  Constraint constraint_ = Constraint::Flexible;
  int constraintCount_ = 2;
};

// Canvas-local point <-> world point for an element's canvas (identity outside a canvas).
Vec3 canvasToWorld(const Canvas* canvas, Vec2 p);
Vec2 worldToCanvas(const Canvas* canvas, Vec3 world);

}  // namespace eng
