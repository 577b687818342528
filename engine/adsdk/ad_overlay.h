#pragma once
// Internal to the ad SDK: the house ads drawn over the game. One kept root canvas on top of
// every other, built on first use; buttons on it are ordinary UI buttons, so a pointer or a
// scripted "tap AdClose" closes a full-screen ad like any other button.

#include <functional>
#include <string>

#include "engine/adsdk/ad_config.h"
#include "engine/core/engine.h"

namespace eng {
class Image;
class Text;
}  // namespace eng

namespace eng::ads {

// How many house ads each format has (art/ads/<format>_<n>.svg, n from 1).
constexpr int kCreativeCount = 3;
// Ad sizes are in the ad's own units (320 x 50 banner, 300 x 250 rectangle); one of them is
// three canvas units, so a banner spans most of the 1080-unit width as it does on a phone.
constexpr float kAdUnitToCanvas = 3.f;

struct OverlayState {
  bool banner = false, mrec = false;  // view shown and filled
  int bannerCreative = 0, mrecCreative = 0;
  // Full-screen ad on screen, if any.
  bool fullScreen = false;
  AdFormat fullFormat = AdFormat::Interstitial;
  int fullCreative = 0;
  bool closeButton = false;
  std::string countdown;  // rewarded: seconds left or "Reward earned"; empty hides it
};

class AdOverlay {
 public:
  struct Handlers {
    std::function<void(AdFormat)> click;
    std::function<void()> close;
  };
  explicit AdOverlay(Handlers h) : h_(std::move(h)) {}
  ~AdOverlay();
  // Brings the drawn objects in line with the state; builds them if needed.
  void apply(Engine& engine, const OverlayState& s);

  // An ad's art and words, kept from the build: apply runs every frame.
  struct View {
    Ref<Image> art;
    Ref<Text> headline, tagline, action;
  };

 private:
  void build(Engine& engine);
  Handlers h_;
  Ref<Object> root_, banner_, mrec_, full_, safe_, close_, countdown_;
  View bannerView_, mrecView_, fullView_;
  Ref<Image> fullBackdrop_;
  Ref<Text> countdownText_;
  OverlayState shown_;
  bool built_ = false;
};

}  // namespace eng::ads
