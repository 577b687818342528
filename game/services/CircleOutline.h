#pragma once
// Outline for a text (or any graphic): tinted copies of its geometry spread evenly around a
// circle, drawn under the untouched geometry. Redone from the element's own mesh at every
// rebuild; the vertex count grows (m_nEffectNumber + 1) times.

#include <vector>

#include "engine/ui/ui.h"

namespace veggo {

class CircleOutline : public eng::MeshEffect {
 public:
  eng::Color m_EffectColor{0, 0, 0, 0.5f};
  float m_EffectDistance = 1.f;  // radius of the circle, element-local units
  int m_nEffectNumber = 20;      // copies around the circle
  // Each copy multiplies the mesh; past this the outline is no finer, only slower.
  static constexpr int kMaxEffectNumber = 256;
  bool m_UseGraphicAlpha = true;
  void describe(auto& v) {
    v.field("m_EffectColor", m_EffectColor);
    v.field("m_EffectDistance", m_EffectDistance);
    v.field("m_nEffectNumber", m_nEffectNumber, 0, CircleOutline::kMaxEffectNumber);
    v.field("m_UseGraphicAlpha", m_UseGraphicAlpha);
  }

  void modifyMesh(eng::VertexHelper& vh) override { ModifyMesh(vh); }

  void ModifyMesh(eng::VertexHelper& vh);
  // Appends n tinted, moved copies' worth of passes to a triangle list (see ApplyShadow).
  void ModifyVertices(std::vector<eng::UIVertex>& verts);
  // Turns verts[start, end) into one tinted copy moved by (x, y), appending an untouched copy of
  // each of them at the end of the list.
  void ApplyShadow(std::vector<eng::UIVertex>& verts, int start, int end, float x, float y);
};

}  // namespace veggo
