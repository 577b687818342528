/*
 * Builds an outline by passing over the element's triangle list once per copy, each pass tinting
 * and shifting the newest untouched vertices and appending fresh ones for the next.
 */
#include "game/services/CircleOutline.h"

#include <algorithm>
#include <cmath>

namespace veggo {

void CircleOutline::ModifyMesh(eng::VertexHelper& vh) {
  if (!isActiveAndEnabled()) return;
  std::vector<eng::UIVertex> verts;
  vh.getUIVertexStream(verts);
  ModifyVertices(verts);
  vh.clear();
  vh.addUIVertexTriangleStream(verts);
}

void CircleOutline::ModifyVertices(std::vector<eng::UIVertex>& verts) {
  // A count below 1 leaves the mesh as it was.
  const int n = std::min(m_nEffectNumber, kMaxEffectNumber);
  if (n < 1) return;
  const float d = m_EffectDistance;
  int start = 0;
  int end = static_cast<int>(verts.size());
  for (int i = 0; i < n; ++i) {
    // Single precision, as the angle steps are defined.
    float a = (static_cast<float>(i) * 6.2831855f) / static_cast<float>(n);
    float c = static_cast<float>(std::cos(static_cast<double>(a)));
    float s = static_cast<float>(std::sin(static_cast<double>(a)));
    ApplyShadow(verts, start, end, d * c, d * s);
    // The next pass works on what this one appended. With 6 vertices and n = 2, the passes tint
    // 0-5 and 6-11, and 12-17 stay untouched, last in the list and so on top.
    start = end;
    end = static_cast<int>(verts.size());
  }
}

void CircleOutline::ApplyShadow(std::vector<eng::UIVertex>& verts, int start, int end, float x, float y) {
  const eng::Color32 effect = eng::Color32::from(m_EffectColor);
  for (int k = start; k < end; ++k) {
    // A copy, not a reference, since push_back may reallocate the vector.
    eng::UIVertex v = verts[static_cast<size_t>(k)];
    verts.push_back(v);
    eng::Color32 c = effect;
    if (m_UseGraphicAlpha)
      c.a = static_cast<uint8_t>((static_cast<float>(effect.a) * static_cast<float>(v.color.a)) / 255.f);
    v.color = c;
    v.position.x += x;
    v.position.y += y;
    verts[static_cast<size_t>(k)] = v;
  }
}

}  // namespace veggo
