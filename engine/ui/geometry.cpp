/*
 * Computes rectangle overlaps and builds the indexed triangle meshes that interface graphics are
 * drawn from. VertexHelper appends vertices and indices to its one Mesh, and Mesh flattens that
 * into three vertices per triangle. An effect can read the flat stream out, clear the builder and
 * append a changed stream.
 */
#include "engine/ui/geometry.h"

#include <string>

#include "engine/core/log.h"

namespace eng {

Rect Rect::intersect(const Rect& o) const {
  float lx = std::max(x, o.x), ly = std::max(y, o.y);
  float hx = std::min(xMax(), o.xMax()), hy = std::min(yMax(), o.yMax());
  // Rectangles that only touch pass this test and still give zero width or height.
  if (hx < lx || hy < ly) return {lx, ly, 0, 0};
  return {lx, ly, hx - lx, hy - ly};
}

std::vector<UIVertex> Mesh::triangleList() const {
  std::vector<UIVertex> out;
  triangleList(out);
  return out;
}

void Mesh::triangleList(std::vector<UIVertex>& out) const {
  out.clear();
  out.reserve(indices.size());
  // Indices are not checked here, so each must already name a vertex of this mesh.
  for (int i : indices) out.push_back(vertices[static_cast<size_t>(i)]);
}

void VertexHelper::addVert(Vec3 position, Color32 color, Vec2 uv) {
  UIVertex v;
  v.position = position;
  v.color = color;
  v.uv = uv;
  mesh_.vertices.push_back(v);
}

void VertexHelper::addTriangle(int a, int b, int c) {
  int n = currentVertCount();
  auto ok = [n](int i) { return i >= 0 && i < n; };
  if (!ok(a) || !ok(b) || !ok(c)) {
    Log::warning("Mesh triangle (" + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) +
                 ") names a vertex that does not exist (" + std::to_string(n) + " vertices); dropped");
    return;
  }
  mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

void VertexHelper::addUIVertexQuad(const UIVertex (&quad)[4]) {
  // Taken before the corners go in, so the triangles name the new vertices; both share the
  // diagonal from corner 0 to corner 2.
  int base = currentVertCount();
  for (const auto& v : quad) mesh_.vertices.push_back(v);
  addTriangle(base, base + 1, base + 2);
  addTriangle(base + 2, base + 3, base);
}

void VertexHelper::populateUIVertex(UIVertex& v, int i) const {
  if (i >= 0 && i < currentVertCount()) v = mesh_.vertices[static_cast<size_t>(i)];
}

void VertexHelper::setUIVertex(const UIVertex& v, int i) {
  if (i >= 0 && i < currentVertCount()) mesh_.vertices[static_cast<size_t>(i)] = v;
}

void VertexHelper::getUIVertexStream(std::vector<UIVertex>& triangleList) const { mesh_.triangleList(triangleList); }

void VertexHelper::addUIVertexTriangleStream(const std::vector<UIVertex>& triangleList) {
  // Seven vertices give 7 - 1 = 6, two whole triangles.
  size_t whole = triangleList.size() - triangleList.size() % 3;
  int base = currentVertCount();
  mesh_.vertices.insert(mesh_.vertices.end(), triangleList.begin(), triangleList.begin() + static_cast<long>(whole));
  for (size_t i = 0; i < whole; ++i) mesh_.indices.push_back(base + static_cast<int>(i));
}

}  // namespace eng
