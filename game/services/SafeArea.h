#pragma once
// Fits a panel's anchors to the screen's safe area (the part no notch, rounded corner or system
// bar covers), every frame, so rotation and safe-area changes are followed at once. The panel's
// parent is expected to span the whole screen (the canvas).

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace veggo {

class SafeArea : public eng::Component {
 public:
  eng::Ref<eng::RectTransform> rectTransform;  // the element's own, taken on creation
  void describe(auto& v) { v.field("rectTransform", rectTransform); }

  void onCreate() override;
  void onFrame() override { ApplySafeArea(); }
  void ApplySafeArea();
};

}  // namespace veggo
