#pragma once
// Medium-rectangle controller: creates the rectangle in the centre and hides it at once; show
// and hide pass straight to the SDK.

#include <string>

#include "engine/adsdk/adsdk.h"
#include "engine/core/engine.h"

namespace veggo {

class MAXRectanManager : public eng::Component {
 public:
  std::string mrecAdUnitId;
  void describe(auto& v) { v.field("mrecAdUnitId", mrecAdUnitId); }
  void InitializeMRecAds();
  void ShowRectangle();
  void HideRectangle();
  static void operations(auto& o) {
    o.op("InitializeMRecAds", &MAXRectanManager::InitializeMRecAds);
    o.op("ShowRectangle", &MAXRectanManager::ShowRectangle);
    o.op("HideRectangle", &MAXRectanManager::HideRectangle);
  }
  void onCreate() override;
};

}  // namespace veggo
