#pragma once
// Swaps an image element's picture for Japanese or Chinese devices, once, on the first frame;
// optionally resizes the element to the picture's natural size.

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace veggo {

class LocalizeImg : public eng::Component {
 public:
  eng::AssetRef ImageJP;  // shown in Japanese even when unset (the picture is then cleared)
  eng::AssetRef ImageZH;  // unset keeps the authored picture
  bool SetNS = false;
  void describe(auto& v) {
    v.field("ImageJP", ImageJP);
    v.field("ImageZH", ImageZH);
    v.field("SetNS", SetNS);
  }

  void onFirstFrame() override;
};

}  // namespace veggo
