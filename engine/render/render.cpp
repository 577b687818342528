/*
 * Turns components into a sorted list of textured, coloured triangles and quads in world space.
 * Each frame Renderer::collect asks the active render components to append items to a reused
 * WorldDrawList, stamps them with their source's position, sorts an index over them and then
 * gathers the mask rectangles. Sprites and shapes cache their geometry and compare the inputs on
 * each use, so public fields can be changed without telling anyone. Materials are shared per
 * Context and read at collection time, so an edit shows in the next collection. The remaining
 * helpers cut the view along mask edges, triangulate polygons and carry enums and materials
 * through field visitors as text.
 */
#include "engine/render/render.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/assets.h"

namespace eng {

namespace {

Color mulColor(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: std::tolower is undefined for negative char values.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// [r,g,b] / [r,g,b,a] in 0..1, or "#rrggbb" / "#rrggbbaa".
bool parseColor(const nlohmann::json& j, Color& out) {
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha stays 1 when three numbers are given. The result is assigned only once every element
    // has passed, so a bad array leaves the caller's colour as it was.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return false;
      c[i] = j[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    for (size_t i = 1; i < s.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    // Two hex digits per channel: "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0. The
    // digit check above keeps std::stoi from throwing.
    auto ch = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.f; };
    out = {ch(1), ch(3), ch(5), s.size() == 9 ? ch(7) : 1.f};
    return true;
  }
  return false;
}

struct Materials {
  std::map<std::string, std::shared_ptr<Material>, std::less<>> byId;
};
std::map<std::string, std::shared_ptr<Material>, std::less<>>& materials() {
  return Context::current().state<Materials>().byId;
}

// Starting values from content, when the material has a file.
void loadMaterialFile(Material& m) {
  // The prefix is optional for finding the file: "wood" and "materials/wood" read the same one.
  // Material::get still keys by the id as given, so they are two separate materials.
  std::string fileId = m.id().rfind("materials/", 0) == 0 ? m.id() : "materials/" + m.id();
  auto path = resolveAsset(fileId);
  // Having no file is normal and stays silent; the material keeps its defaults.
  if (!path || path->extension() != ".json") return;
  std::ifstream in(*path);
  // With exceptions switched off, malformed text comes back as a discarded value, which the next
  // check catches.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::warning("Material " + m.id() + ": " + path->string() + " is not a JSON object; using white");
    return;
  }
  if (j.contains("color") && !parseColor(j["color"], m.color))
    Log::warning("Material " + m.id() + ": " + path->string() + ": field 'color' is not a colour; using white");
  if (j.contains("texture")) {
    if (j["texture"].is_string())
      m.texture = AssetRef(j["texture"].get<std::string>());
    else
      Log::warning("Material " + m.id() + ": " + path->string() + ": field 'texture' is not an asset id");
  }
}

// Twice the signed area of triangle o, a, b: positive for a counter-clockwise turn, zero when the
// points are in line. For (0,0), (1,0), (0,1) it is 1.
float cross2(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool pointInTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  float d1 = cross2(a, b, p), d2 = cross2(b, c, p), d3 = cross2(c, a, p);
  bool neg = d1 < 0 || d2 < 0 || d3 < 0;
  bool pos = d1 > 0 || d2 > 0 || d3 > 0;
  // Mixed signs mean the point is outside. Zeros count for neither side, so a point on an edge is
  // inside, and the triangle's winding does not matter.
  return !(neg && pos);
}

void addArc(std::vector<Vec2>& out, Vec2 c, float r, float fromDeg, float toDeg, int segments) {
  // Both ends are included, giving segments + 1 points; segments must be positive because it is
  // the divisor.
  for (int i = 0; i <= segments; ++i) {
    float a = (fromDeg + (toDeg - fromDeg) * static_cast<float>(i) / static_cast<float>(segments)) * kDeg2Rad;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
}

}  // namespace

// ------------------------------------------------------------------ WorldRect

WorldRect WorldRect::around(std::span<const Vec2> points) {
  if (points.empty()) return {};
  WorldRect r{points[0], points[0]};
  for (const Vec2& p : points) {
    r.min.x = std::min(r.min.x, p.x);
    r.min.y = std::min(r.min.y, p.y);
    r.max.x = std::max(r.max.x, p.x);
    r.max.y = std::max(r.max.y, p.y);
  }
  return r;
}

// ------------------------------------------------------------------ Material

std::shared_ptr<Material> Material::get(std::string id) {
  if (id.empty()) return nullptr;
  auto& m = materials();
  if (auto it = m.find(id); it != m.end()) return it->second;
  // The constructor gets a copy of the id, which is still needed as the map key below. The file is
  // read once per id and Context; later calls return the same object with any run-time changes
  // intact.
  auto mat = std::make_shared<Material>(id);
  loadMaterialFile(*mat);
  m.emplace(std::move(id), mat);
  return mat;
}


// ------------------------------------------------------------------ SpriteRenderer

const SpriteRenderer::Placement& SpriteRenderer::placement() const {
  const Transform& t = transform();
  uint64_t stamp = t.hierarchyStamp();
  Placement& p = placement_;
  // Size and pivot are plain fields, so they are compared by value next to the transform's stamp.
  // A new input to the corners needs its own comparison here and its own copy below.
  if (p.stamp != stamp || p.size != size || p.pivot != pivot) {
    // The pivot is the fraction of the size lying left of and below the origin. A width of 2 spans
    // -1 to 1 with pivot 0.5, and 0 to 2 with pivot 0.
    float x0 = -pivot.x * size.x, x1 = (1.f - pivot.x) * size.x;
    float y0 = -pivot.y * size.y, y1 = (1.f - pivot.y) * size.y;
    p.corners[0] = t.transformPoint({x0, y0, 0}).xy();
    p.corners[1] = t.transformPoint({x1, y0, 0}).xy();
    p.corners[2] = t.transformPoint({x1, y1, 0}).xy();
    p.corners[3] = t.transformPoint({x0, y1, 0}).xy();
    p.scale = t.lossyScale();
    p.z = t.position().z;
    p.stamp = stamp;
    p.size = size;
    p.pivot = pivot;
  }
  return p;
}

std::vector<Vec2> SpriteRenderer::worldCorners() const {
  const Placement& p = placement();
  return {p.corners[0], p.corners[1], p.corners[2], p.corners[3]};
}

WorldRect SpriteRenderer::worldBounds() const { return WorldRect::around(worldCorners()); }

void SpriteRenderer::collectDraw(WorldDrawList& out) const {
  const Placement& pl = placement();
  const Vec2* c = pl.corners;
  Color32 col = Color32::from(sharedMaterial ? mulColor(sharedMaterial->color, color) : color);
  // Flipping swaps texture coordinates, not corners, so bounds and corner order are unaffected.
  // Since v runs downwards, the unflipped top corners take v = 0.
  float u0 = flipX ? 1.f : 0.f, u1 = 1.f - u0;
  float vTop = flipY ? 1.f : 0.f, vBottom = 1.f - vTop;
  WorldVertex q[4] = {{c[0], col, {u0, vBottom}}, {c[1], col, {u1, vBottom}}, {c[2], col, {u1, vTop}},
                      {c[3], col, {u0, vTop}}};
  // This reference holds only until the next add(), which may grow the underlying vector.
  WorldDrawItem& item = out.add();
  item.texture = sharedMaterial && sharedMaterial->texture ? sharedMaterial->texture.handle() : sprite.handle();
  Vec3 s = pl.scale;
  // A mirrored transform has a negative scale, but the texture size must stay positive.
  item.textureSize = {std::fabs(size.x * s.x), std::fabs(size.y * s.y)};
  item.quads = true;
  item.vertices.insert(item.vertices.end(), q, q + 4);
  item.sortingOrder = sortingOrder;
  item.z = pl.z;
  item.mask = maskInteraction;
}

// ------------------------------------------------------------------ SpriteMask

WorldRect SpriteMask::worldBounds() const {
  const Transform& t = transform();
  float hx = size.x * 0.5f, hy = size.y * 0.5f;
  // The result is axis-aligned even for a turned mask: a unit square rotated by 45 degrees yields
  // a rectangle about 1.41 on each side.
  return WorldRect::around({t.transformPoint({-hx, -hy, 0}).xy(), t.transformPoint({hx, -hy, 0}).xy(),
                            t.transformPoint({hx, hy, 0}).xy(), t.transformPoint({-hx, hy, 0}).xy()});
}

// ------------------------------------------------------------------ ShapeRenderer

Color ShapeRenderer::finalColor() const { return mulColor(sharedMaterial ? sharedMaterial->color : Color{}, tint); }

std::vector<Vec2> ShapeRenderer::localOutline() const {
  float hx = size.x * 0.5f, hy = size.y * 0.5f;
  std::vector<Vec2> out;
  switch (shape) {
    case Box:
      out = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
      break;
    case Circle: {
      constexpr int kSegments = 40;
      // Stops before a full turn, so the first point is not repeated. Unequal half sizes give an
      // ellipse.
      for (int i = 0; i < kSegments; ++i) {
        float a = 2.f * kPi * static_cast<float>(i) / kSegments;
        out.push_back({hx * std::cos(a), hy * std::sin(a)});
      }
      break;
    }
    case Capsule: {
      constexpr int kArc = 16;
      // Two half circles; the straight sides come from joining one arc's end to the next arc's
      // start. For size 1 x 3, r is 0.5 and off is 1, so the arcs are centred at (0,-1) and (0,1).
      // Equal sides make off zero and the capsule a circle.
      if (hy >= hx) {
        float r = hx, off = hy - r;
        addArc(out, {0, -off}, r, 180.f, 360.f, kArc);
        addArc(out, {0, off}, r, 0.f, 180.f, kArc);
      } else {
        float r = hy, off = hx - r;
        addArc(out, {off, 0}, r, -90.f, 90.f, kArc);
        addArc(out, {-off, 0}, r, 90.f, 270.f, kArc);
      }
      break;
    }
    case Polygon: {
      out = points;
      float area = 0;
      for (size_t i = 0; i < out.size(); ++i) {
        const Vec2& a = out[i];
        const Vec2& b = out[(i + 1) % out.size()];
        // Summed over all edges this is twice the signed area, negative for clockwise points. The
        // square (0,0), (0,1), (1,1), (1,0) sums to -2 and is therefore reversed.
        area += a.x * b.y - b.x * a.y;
      }
      if (area < 0) std::reverse(out.begin(), out.end());
      break;
    }
  }
  return out;
}

WorldRect ShapeRenderer::worldBounds() const {
  auto outline = localOutline();
  // Each point is transformed before the bounds are taken, which fits a rotated shape more tightly
  // than transforming its local rectangle would.
  for (Vec2& p : outline) p = transform().transformPoint({p.x, p.y, 0}).xy();
  return WorldRect::around(outline);
}

const ShapeRenderer::Mesh& ShapeRenderer::mesh() const {
  // The triangles are local, so moving the object or changing its colour does not rebuild them.
  // The points are compared element by element, which catches edits made in place.
  if (mesh_.made && mesh_.shape == shape && mesh_.size == size && mesh_.points == points) return mesh_;
  mesh_.made = true;
  mesh_.shape = shape;
  mesh_.size = size;
  mesh_.points = points;
  mesh_.triangles.clear();
  auto outline = localOutline();
  if (outline.size() >= 3) triangulatePolygon(outline, mesh_.triangles);
  mesh_.bounds = WorldRect::around(outline);
  return mesh_;
}

void ShapeRenderer::collectDraw(WorldDrawList& out) const {
  const Mesh& m = mesh();
  // Leaving before add() keeps an empty item out of the list, for instance for a polygon with
  // fewer than three points.
  if (m.triangles.empty()) return;
  const WorldRect& local = m.bounds;
  Vec2 ls = local.size();
  Color32 col = Color32::from(finalColor());
  WorldDrawItem& item = out.add();
  if (sharedMaterial) item.texture = sharedMaterial->texture.handle();
  Vec3 s = transform().lossyScale();
  item.textureSize = {std::fabs(ls.x * s.x), std::fabs(ls.y * s.y)};
  for (const Vec2& p : m.triangles) {
    // Stretches the texture over the outline's bounds. On a box 2 wide, x = -1 gives u = 0 and x =
    // 1 gives u = 1; the top edge gets v = 0. The tests avoid dividing by a zero extent.
    Vec2 uv{ls.x > 0 ? (p.x - local.min.x) / ls.x : 0.f, ls.y > 0 ? 1.f - (p.y - local.min.y) / ls.y : 0.f};
    item.vertices.push_back({transform().transformPoint({p.x, p.y, 0}).xy(), col, uv});
  }
  item.sortingOrder = sortingOrder;
  item.z = transform().position().z;
  item.mask = maskInteraction;
}

// ------------------------------------------------------------------ Renderer

Renderer* Renderer::of(Engine& engine) {
  if (auto* r = engine.subsystem<Renderer>()) return r;
  return engine.addSubsystem<Renderer>();
}

void Renderer::draw(Engine& engine) {
  if (everyFrame_) collect(engine);
}

WorldDrawItem& WorldDrawList::add() {
  // clear() leaves old items in place, so a slot may still hold an earlier frame's data. Every
  // field is therefore reset below, and a field added to WorldDrawItem needs a reset here too.
  // Clearing the vertex vector keeps its capacity.
  if (size_ == items_.size()) items_.emplace_back();
  index_.push_back(static_cast<uint32_t>(size_));
  WorldDrawItem& item = items_[size_++];
  item.texture = 0;
  item.textureSize = {};
  item.quads = false;
  item.vertices.clear();
  item.sortingOrder = 0;
  item.z = 0;
  item.order = 0;
  item.mask = MaskInteraction::None;
  return item;
}

void WorldDrawList::sort() {
  std::sort(index_.begin(), index_.end(), [this](uint32_t ia, uint32_t ib) {
    const WorldDrawItem &a = items_[ia], &b = items_[ib];
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.z != b.z) return a.z > b.z;
    if (a.order != b.order) return a.order < b.order;
    // std::sort is not stable, so the index is the last tie-breaker: it keeps the items of one
    // source in the order they were added.
    return ia < ib;
  });
}

void Renderer::collect(Engine& engine) {
  items_.clear();
  masks_.clear();
  uint64_t order = 0;
  // The component vectors are members so that their storage is reused. They hold raw pointers,
  // refilled at each collection and not meant for use between collections.
  engine.findComponents(renderers_);
  for (RenderComponent* rc : renderers_) {
    ++order;
    if (!rc->isActiveAndEnabled()) continue;
    size_t first = items_.size();
    rc->collectDraw(items_);
    // One renderer may append none, one or several items; all get the same number, replacing the 0
    // set by add().
    for (size_t i = first; i < items_.size(); ++i) items_[i].order = order;
  }
  items_.sort();
  engine.findComponents(spriteMasks_);
  for (SpriteMask* m : spriteMasks_)
    if (m->isActiveAndEnabled()) masks_.push_back(m->worldBounds());
}

// ------------------------------------------------------------------ helpers

std::vector<WorldRect> maskClipRegions(const std::vector<WorldRect>& masks, MaskInteraction mode,
                                       const WorldRect& view) {
  // Without mask interaction the masks are irrelevant, and the view is returned whole.
  if (mode == MaskInteraction::None) return {view};
  std::vector<WorldRect> inView;
  for (const WorldRect& m : masks) {
    WorldRect c{{std::max(m.min.x, view.min.x), std::max(m.min.y, view.min.y)},
                {std::min(m.max.x, view.max.x), std::min(m.max.y, view.max.y)}};
    // Masks outside the view, or merely touching its edge, have no area left after clipping and
    // are dropped.
    if (!c.empty()) inView.push_back(c);
  }
  bool wantInside = mode == MaskInteraction::VisibleInsideMask;
  if (inView.empty()) return wantInside ? std::vector<WorldRect>{} : std::vector<WorldRect>{view};

  // Cut the view into a grid along every mask edge; each cell is wholly inside or outside.
  std::vector<float> xs{view.min.x, view.max.x}, ys{view.min.y, view.max.y};
  for (const WorldRect& m : inView) {
    xs.push_back(m.min.x);
    xs.push_back(m.max.x);
    ys.push_back(m.min.y);
    ys.push_back(m.max.y);
  }
  std::sort(xs.begin(), xs.end());
  // Shared edges would otherwise produce cells of zero width.
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  std::vector<WorldRect> out;
  for (size_t j = 0; j + 1 < ys.size(); ++j) {
    float cy = (ys[j] + ys[j + 1]) * 0.5f;
    size_t runStart = 0;
    bool inRun = false;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      float cx = (xs[i] + xs[i + 1]) * 0.5f;
      // No mask edge runs through a cell, so its centre speaks for all of it. With a view of 0..10
      // both ways and a mask of 4..6 both ways, both axes cut at 0, 4, 6, 10. Inside gives the
      // single middle cell; outside gives the full bottom row, two pieces beside the mask and the
      // full top row.
      bool inside = std::any_of(inView.begin(), inView.end(), [&](const WorldRect& m) { return m.contains({cx, cy}); });
      bool want = inside == wantInside;
      // Neighbouring wanted cells in a row are merged into one rectangle. Rows are not merged with
      // each other, so the results never overlap but may be stacked.
      if (want && !inRun) {
        runStart = i;
        inRun = true;
      }
      if (!want && inRun) {
        out.push_back({{xs[runStart], ys[j]}, {xs[i], ys[j + 1]}});
        inRun = false;
      }
    }
    // Closes a run that reaches the view's right edge, where no unwanted cell follows to end it.
    if (inRun) out.push_back({{xs[runStart], ys[j]}, {xs.back(), ys[j + 1]}});
  }
  return out;
}

void triangulatePolygon(const std::vector<Vec2>& polygon, std::vector<Vec2>& out) {
  size_t n = polygon.size();
  // Triangles are appended and out is not cleared; ShapeRenderer::mesh empties its list first.
  // Fewer than three points add nothing.
  if (n < 3) return;
  std::vector<size_t> idx(n);
  float area = 0;
  for (size_t i = 0; i < n; ++i) {
    idx[i] = i;
    const Vec2& a = polygon[i];
    const Vec2& b = polygon[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  // Only the index list is turned round, so the caller's polygon stays untouched while the ear
  // test can rely on counter-clockwise order.
  if (area < 0) std::reverse(idx.begin(), idx.end());
  // Ear clipping; a polygon that will not clip (self-crossing) falls back to a fan.
  size_t guard = 0;
  // Each pass removes one corner or breaks out, so the loop ends even without the guard count.
  while (idx.size() > 3 && guard++ < n * n) {
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      size_t ip = idx[(i + idx.size() - 1) % idx.size()], ic = idx[i], in = idx[(i + 1) % idx.size()];
      const Vec2 &a = polygon[ip], &b = polygon[ic], &c = polygon[in];
      // Inward and straight corners cannot be ears. In (0,0), (2,0), (0.5,0.5), (0,2) the first
      // corner turns the right way but its triangle contains (0.5,0.5), so the second is clipped
      // instead.
      if (cross2(a, b, c) <= 0) continue;
      bool empty = true;
      for (size_t k : idx) {
        if (k == ip || k == ic || k == in) continue;
        // Points on the candidate's edge count as inside and block it too.
        if (pointInTriangle(polygon[k], a, b, c)) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      out.push_back(a);
      out.push_back(b);
      out.push_back(c);
      idx.erase(idx.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;
  }
  // After normal clipping three corners remain and this adds the last triangle, for n - 2 in
  // total. If clipping stopped early, it fans out whatever is left from the first remaining
  // corner.
  for (size_t i = 1; i + 1 < idx.size(); ++i) {
    out.push_back(polygon[idx[0]]);
    out.push_back(polygon[idx[i]]);
    out.push_back(polygon[idx[i + 1]]);
  }
}

bool parseMaskInteraction(std::string_view name, MaskInteraction& out) {
  // Matching against maskInteractionName keeps reading and writing on one set of spellings.
  for (auto m : {MaskInteraction::None, MaskInteraction::VisibleInsideMask, MaskInteraction::VisibleOutsideMask})
    if (equalsIgnoreCase(name, maskInteractionName(m))) {
      out = m;
      return true;
    }
  return false;
}

const char* maskInteractionName(MaskInteraction m) {
  switch (m) {
    case MaskInteraction::None: return "None";
    case MaskInteraction::VisibleInsideMask: return "VisibleInsideMask";
    case MaskInteraction::VisibleOutsideMask: return "VisibleOutsideMask";
  }
  return "None";
}

namespace {

const char* shapeName(ShapeRenderer::Shape s) {
  switch (s) {
    case ShapeRenderer::Box: return "Box";
    case ShapeRenderer::Circle: return "Circle";
    case ShapeRenderer::Capsule: return "Capsule";
    case ShapeRenderer::Polygon: return "Polygon";
  }
  return "Box";
}

}  // namespace

void maskInteractionField(FieldVisitor& v, MaskInteraction& m) {
  std::string name = maskInteractionName(m);
  v.field("maskInteraction", name);
  // The visitor may replace the name or leave it. An unchanged name parses back to the same value,
  // and an unknown one leaves m as it was because the parser writes only on success.
  if (!parseMaskInteraction(name, m))
    Log::warning("maskInteraction: unknown value '" + name + "' (None, VisibleInsideMask, VisibleOutsideMask)");
}

void ShapeRenderer::shapeField(FieldVisitor& v, Shape& s) {
  std::string name = shapeName(s);
  v.field("shape", name);
  for (auto k : {ShapeRenderer::Box, ShapeRenderer::Circle, ShapeRenderer::Capsule, ShapeRenderer::Polygon})
    if (equalsIgnoreCase(name, shapeName(k))) {
      // Set only on a match, so an unknown name warns and keeps the current shape.
      s = k;
      return;
    }
  Log::warning("ShapeRenderer.shape: unknown value '" + name + "' (Box, Circle, Capsule, Polygon)");
}

void materialField(FieldVisitor& v, std::string_view name, std::shared_ptr<Material>& m) {
  std::string id = m ? m->id() : std::string();
  v.field(name, id);
  // An unchanged id keeps the very object already held and skips the lookup. An id changed to
  // empty clears the material, since Material::get returns null for it.
  if (id != (m ? m->id() : std::string())) m = Material::get(id);
}

void registerRenderComponents() {
  auto& reg = ComponentRegistry::global();
  // The check before each add means a type registered earlier keeps its entry.
  if (!reg.has<SpriteRenderer>()) reg.add<SpriteRenderer>("SpriteRenderer");
  if (!reg.has<SpriteMask>()) reg.add<SpriteMask>("SpriteMask");
  if (!reg.has<ShapeRenderer>()) reg.add<ShapeRenderer>("ShapeRenderer");
}

}  // namespace eng
