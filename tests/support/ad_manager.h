#pragma once
// The ad manager's object as the start scene holds it: the manager and its four controllers, in
// the scene's order, built in code for tests and fuzz targets that play against the test ad network.

#include "engine/core/engine.h"
#include "game/ads/MAXAdManager.h"
#include "game/ads/MAXBannerManager.h"
#include "game/ads/MAXInsteManager.h"
#include "game/ads/MAXRectanManager.h"
#include "game/ads/MAXRewardManager.h"

namespace testing_support {

// insteInterval: seconds of play between one interstitial's close and the next.
inline veggo::MAXAdManager* addAdManager(eng::Engine& e, float insteInterval) {
  eng::Object* o = e.constructObject("AdManager");
  o->addComponent<veggo::AdManager>();
  auto* banner = o->addComponent<veggo::MAXBannerManager>();
  auto* rectan = o->addComponent<veggo::MAXRectanManager>();
  auto* inste = o->addComponent<veggo::MAXInsteManager>();
  auto* reward = o->addComponent<veggo::MAXRewardManager>();
  auto* ads = o->addComponent<veggo::MAXAdManager>();
  ads->bannerManager = banner;
  ads->rectanManager = rectan;
  ads->insteManager = inste;
  ads->rewardManager = reward;
  ads->insteInterval = insteInterval;
  e.finishConstruction(o);
  return ads;
}

}  // namespace testing_support
