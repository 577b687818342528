#pragma once
// World drawing: sprite and shape renderers, sprite masks, shared materials, and the Renderer
// subsystem that gathers what to draw each frame. Nothing here touches a graphics API; the
// window (or the offscreen screenshot) turns the gathered items into pixels.
//
// World units throughout; y points up. Draw order: sortingOrder ascending, then farther first
// (larger z), then creation order.

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace eng {

enum class MaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };

// Axis-aligned rectangle in world units.
struct WorldRect {
  Vec2 min, max;
  Vec2 center() const { return (min + max) * 0.5f; }
  Vec2 size() const { return max - min; }
  Vec2 extents() const { return size() * 0.5f; }
  bool empty() const { return !(max.x > min.x && max.y > min.y); }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool intersects(const WorldRect& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
  // The smallest rectangle around the points; empty (all zero) for none.
  static WorldRect around(std::span<const Vec2> points);
  static WorldRect around(std::initializer_list<Vec2> points) { return around(std::span<const Vec2>(points.begin(), points.size())); }
  bool operator==(const WorldRect&) const = default;
};

struct WorldVertex {
  Vec2 position;  // world units
  Color32 color;
  Vec2 uv;  // 0..1 across the texture, v down
};

// One batch of triangles (a triangle list, three vertices per triangle), or of quads.
struct WorldDrawItem {
  AssetHandle texture = 0;  // the art (assetIdOf gives its id); 0 draws the vertex colours alone
  Vec2 textureSize;         // world size the whole texture covers, to rasterise art at the right scale
  // Quads, four corners each (bottom left, bottom right, top right, top left: the triangles
  // 0 1 2 and 0 2 3), so the painter copies each as a rectangle without finding it again in a
  // pair of triangles; false: a triangle list.
  bool quads = false;
  std::vector<WorldVertex> vertices;
  int sortingOrder = 0;
  float z = 0;
  uint64_t order = 0;  // creation order of the source, for stable ties
  MaskInteraction mask = MaskInteraction::None;
};

// Items in drawing order: a view of a WorldDrawList, valid until it changes.
class WorldDrawOrder {
 public:
  WorldDrawOrder(const WorldDrawItem* items, const uint32_t* order, size_t n) : items_(items), order_(order), n_(n) {}
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  const WorldDrawItem& operator[](size_t i) const { return items_[order_[i]]; }
  struct iterator {
    const WorldDrawItem* items;
    const uint32_t* at;
    const WorldDrawItem& operator*() const { return items[*at]; }
    iterator& operator++() {
      ++at;
      return *this;
    }
    bool operator!=(const iterator& o) const { return at != o.at; }
  };
  iterator begin() const { return {items_, order_}; }
  iterator end() const { return {items_, order_ + n_}; }

 private:
  const WorldDrawItem* items_;
  const uint32_t* order_;
  size_t n_;
};

// This frame's world draw items. Items are kept from frame to frame in the order they are added
// (their vertex lists and texture names keep their room; a source adding the same items each
// frame finds its own again), and drawing order is an index over them, so a steady frame
// allocates nothing.
class WorldDrawList {
 public:
  // A new item at the end, all fields at their defaults.
  WorldDrawItem& add();
  void clear() {
    size_ = 0;
    index_.clear();
  }
  size_t size() const { return size_; }
  // The i-th item added this frame.
  WorldDrawItem& operator[](size_t i) { return items_[i]; }
  // In drawing order once sorted (before that, in the order added).
  WorldDrawOrder items() const { return {items_.data(), index_.data(), size_}; }
  // Into drawing order: sortingOrder ascending, then farther first, then creation order, and
  // items of one source in the order they were added.
  void sort();

 private:
  std::vector<WorldDrawItem> items_;  // the first size_ are this frame's
  std::vector<uint32_t> index_;       // drawing order
  size_t size_ = 0;
};

// Shared look of shape renderers, by id. Changing one changes every renderer that uses it.
// Ids may name a content file "materials/<id>.json" ({"color": [r,g,b,a], "texture": "art/..."})
// that gives the starting values; otherwise a material starts white and untextured.
class Material {
 public:
  // Use Material::get; the constructor is public only for make_shared.
  explicit Material(std::string id) : id_(std::move(id)) {}
  const std::string& id() const { return id_; }

  Color color;
  AssetRef texture;

  // The one material with this id (created on first use). Empty id gives null.
  static std::shared_ptr<Material> get(std::string id);

 private:
  std::string id_;
};

// Fields kept in another form than the scene file's: a material by its id (a changed id takes
// the material of that id), a mask interaction by its name.
void materialField(FieldVisitor& v, std::string_view name, std::shared_ptr<Material>& m);
void maskInteractionField(FieldVisitor& v, MaskInteraction& m);

// Base of every component that draws in the world.
class RenderComponent : public Component {
 public:
  int sortingOrder = 0;
  MaskInteraction maskInteraction = MaskInteraction::None;

  // The shared material it draws with (the asset itself, not a copy), or null; renderers
  // without materials ignore the setter.
  virtual std::shared_ptr<Material> getSharedMaterial() const { return {}; }
  virtual void setSharedMaterial(std::shared_ptr<Material>) {}

  // Bounds of what it draws this frame, world units.
  virtual WorldRect worldBounds() const = 0;
  // Appends this frame's geometry. Called only while active and enabled.
  virtual void collectDraw(WorldDrawList& out) const = 0;
};

// A picture on a rectangle of `size` world units (scaled by the transform), centred on the
// object unless the pivot moves it (0,0 = bottom left, 1,1 = top right).
class SpriteRenderer : public RenderComponent {
 public:
  AssetRef sprite;  // empty: a plain rectangle of `color`
  Vec2 size{1, 1};
  Vec2 pivot{0.5f, 0.5f};
  Color color;
  bool flipX = false;
  bool flipY = false;
  // Field "material": when set, its texture (if any) replaces `sprite` and its colour
  // multiplies `color`.
  std::shared_ptr<Material> sharedMaterial;
  void describe(auto& v) {
    v.field("sprite", sprite);
    v.field("size", size);
    v.field("pivot", pivot);
    v.field("color", color);
    v.field("sortingOrder", sortingOrder);
    maskInteractionField(v, maskInteraction);
    v.field("flipX", flipX);
    v.field("flipY", flipY);
    materialField(v, "material", sharedMaterial);
  }

  std::shared_ptr<Material> getSharedMaterial() const override { return sharedMaterial; }
  void setSharedMaterial(std::shared_ptr<Material> m) override { sharedMaterial = std::move(m); }
  WorldRect worldBounds() const override;
  void collectDraw(WorldDrawList& out) const override;
  // Corners in world units: bottom left, bottom right, top right, top left.
  std::vector<Vec2> worldCorners() const;

 private:
  // The world placement, worked out again only when the transform chain, size or pivot
  // changed (most sprites stand still while they are drawn frame after frame).
  struct Placement {
    uint64_t stamp = ~uint64_t{0};
    Vec2 size, pivot;
    Vec2 corners[4];
    Vec3 scale;
    float z = 0;
  };
  const Placement& placement() const;
  mutable Placement placement_;
};

// Limits sprites that interact with masks to (or outside) the rectangle it covers.
class SpriteMask : public Component {
 public:
  AssetRef sprite;  // the mask's picture; only its rectangle counts
  Vec2 size{1, 1};
  void describe(auto& v) {
    v.field("sprite", sprite);
    v.field("size", size);
  }

  WorldRect worldBounds() const;
};

// Filled geometry in the object's local space: a box or ellipse of `size`, a capsule fitting
// `size` (rounded along its longer side), or a polygon through `points` (local units, any
// winding, simple).
class ShapeRenderer : public RenderComponent {
 public:
  enum Shape { Box, Circle, Capsule, Polygon };
  Shape shape = Box;
  Vec2 size{1, 1};
  std::vector<Vec2> points;
  std::shared_ptr<Material> sharedMaterial;  // field "material": the material id
  Color tint;                                // multiplies the material colour
  void describe(auto& v) {
    shapeField(v, shape);
    v.field("size", size);
    v.field("points", points);
    materialField(v, "material", sharedMaterial);
    v.field("tint", tint);
    v.field("sortingOrder", sortingOrder);
    maskInteractionField(v, maskInteraction);
  }
  // The shape travels by name in scene files.
  static void shapeField(FieldVisitor& v, Shape& s);

  std::shared_ptr<Material> getSharedMaterial() const override { return sharedMaterial; }
  void setSharedMaterial(std::shared_ptr<Material> m) override { sharedMaterial = std::move(m); }
  // Material colour times tint.
  Color finalColor() const;
  // Outline in local units, counter-clockwise.
  std::vector<Vec2> localOutline() const;
  WorldRect worldBounds() const override;
  void collectDraw(WorldDrawList& out) const override;

 private:
  // The outline's triangles in local units, worked out again only when the shape changed.
  struct Mesh {
    bool made = false;
    Shape shape = Box;
    Vec2 size;
    std::vector<Vec2> points;
    std::vector<Vec2> triangles;
    WorldRect bounds;  // of the outline
  };
  const Mesh& mesh() const;
  mutable Mesh mesh_;
};

// Collects the world draw items every frame (in the drawing point of the frame).
class Renderer : public Subsystem {
 public:
  // The engine's renderer; installs one on first use. Call it at set-up, not from inside
  // another subsystem's hook.
  static Renderer* of(Engine& engine);

  void draw(Engine& engine) override;
  // Gathers and sorts the items now (the screenshot calls this outside a frame).
  void collect(Engine& engine);

  WorldDrawOrder items() const { return items_.items(); }
  // Rectangles of the active sprite masks at the last collection.
  const std::vector<WorldRect>& masks() const { return masks_; }

  // Headless runs that never draw may switch off the per-frame collection.
  void setCollectEveryFrame(bool on) { everyFrame_ = on; }
  bool collectsEveryFrame() const { return everyFrame_; }

 private:
  WorldDrawList items_;
  std::vector<WorldRect> masks_;
  std::vector<RenderComponent*> renderers_;
  std::vector<SpriteMask*> spriteMasks_;
  bool everyFrame_ = true;
};

// Disjoint rectangles inside `view` where an item with the given interaction may draw:
// the union of the masks (VisibleInsideMask), the rest of the view (VisibleOutsideMask) or the
// whole view (None). No masks means nothing inside and everything outside.
std::vector<WorldRect> maskClipRegions(const std::vector<WorldRect>& masks, MaskInteraction mode,
                                       const WorldRect& view);

// Fills `out` with triangles (three points each) covering a simple polygon.
void triangulatePolygon(const std::vector<Vec2>& polygon, std::vector<Vec2>& out);

// "None" / "VisibleInsideMask" / "VisibleOutsideMask" (case-insensitive); false if unknown.
bool parseMaskInteraction(std::string_view name, MaskInteraction& out);
const char* maskInteractionName(MaskInteraction m);

// Registers SpriteRenderer, SpriteMask and ShapeRenderer. Safe to call more than once.
void registerRenderComponents();

}  // namespace eng
