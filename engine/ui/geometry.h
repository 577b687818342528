#pragma once
// Geometry of the user interface: rectangles, vertices and the mesh builder that graphics fill
// and mesh effects rewrite. Positions are in the local units of the element (canvas units for
// an unscaled element under a canvas), y up.

#include <vector>

#include "engine/core/math.h"

namespace eng {

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vec4() = default;
  constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Vec4&) const = default;
};

// Axis-aligned rectangle: (x, y) is the lower left corner.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + w; }
  constexpr float yMax() const { return y + h; }
  constexpr Vec2 min() const { return {x, y}; }
  constexpr Vec2 max() const { return {x + w, y + h}; }
  constexpr Vec2 size() const { return {w, h}; }
  constexpr Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  // Edges included, so touching a border counts as inside.
  constexpr bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  // Empty (zero size) when they do not overlap.
  Rect intersect(const Rect& o) const;
  static Rect fromMinMax(Vec2 lo, Vec2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
  constexpr bool operator==(const Rect&) const = default;
};

struct UIVertex {
  Vec3 position;
  Vec3 normal{0, 0, -1};
  Vec4 tangent{1, 0, 0, -1};
  Color32 color;
  Vec2 uv;  // (0, 0) = lower left of the texture, (1, 1) = upper right
  bool operator==(const UIVertex&) const = default;
};

// An indexed triangle mesh.
struct Mesh {
  std::vector<UIVertex> vertices;
  std::vector<int> indices;  // three per triangle
  void clear() {
    vertices.clear();
    indices.clear();
  }
  // Three vertices per triangle, in index order.
  std::vector<UIVertex> triangleList() const;
  // The same into `out`, replacing what it held (its room is reused).
  void triangleList(std::vector<UIVertex>& out) const;
};

// The mesh builder a graphic fills and mesh effects rewrite.
class VertexHelper {
 public:
  void clear() { mesh_.clear(); }
  int currentVertCount() const { return static_cast<int>(mesh_.vertices.size()); }
  int currentIndexCount() const { return static_cast<int>(mesh_.indices.size()); }

  void addVert(const UIVertex& v) { mesh_.vertices.push_back(v); }
  void addVert(Vec3 position, Color32 color, Vec2 uv);
  // Indices of vertices already added; a triangle naming a missing vertex is dropped with a
  // warning.
  void addTriangle(int a, int b, int c);
  // Corners lower left, upper left, upper right, lower right; two triangles.
  void addUIVertexQuad(const UIVertex (&quad)[4]);

  // Out-of-range indices leave `v` as it is (populate) or change nothing (set).
  void populateUIVertex(UIVertex& v, int i) const;
  void setUIVertex(const UIVertex& v, int i);

  // The mesh as a flat triangle list (three vertices per triangle), replacing `triangleList`.
  void getUIVertexStream(std::vector<UIVertex>& triangleList) const;
  // Appends a flat triangle list; a trailing incomplete triangle is ignored.
  void addUIVertexTriangleStream(const std::vector<UIVertex>& triangleList);

  void fillMesh(Mesh& out) const { out = mesh_; }
  const Mesh& mesh() const { return mesh_; }

 private:
  Mesh mesh_;
};

inline Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace eng
