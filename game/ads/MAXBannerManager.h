#pragma once
// Banner controller: creates the banner at the bottom centre and shows it at once; show and
// hide pass straight to the SDK.

#include <string>

#include "engine/adsdk/adsdk.h"
#include "engine/core/engine.h"

namespace veggo {

class MAXBannerManager : public eng::Component {
 public:
  std::string bannerAdUnitId;
  void describe(auto& v) { v.field("bannerAdUnitId", bannerAdUnitId); }
  void InitializeBannerAds();
  void ShowBanner();
  void HideBanner();
  static void operations(auto& o) {
    o.op("InitializeBannerAds", &MAXBannerManager::InitializeBannerAds);
    o.op("ShowBanner", &MAXBannerManager::ShowBanner);
    o.op("HideBanner", &MAXBannerManager::HideBanner);
  }
  void onCreate() override;
};

}  // namespace veggo
