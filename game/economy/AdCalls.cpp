#include "game/economy/AdCalls.h"

#include "engine/core/log.h"
#include "game/ads/MAXAdManager.h"
#include "game/services/ButtonNotice.h"

namespace veggo::adcalls {

// The ad manager is optional here: a scene run on its own (tests, tools) has none, and then
// nothing is shown and nothing is paid.
namespace {
MAXAdManager* manager() { return MAXAdManager::Find(); }
}  // namespace

bool CanShowInste() {
  MAXAdManager* m = manager();
  return m && m->CanShowInste();
}

bool AddInsteCountShown() {
  MAXAdManager* m = manager();
  if (!m) return false;
  bool asked = m->CanShowInste();
  m->AddInsteCount();
  return asked && m->InterstitialStarted();
}

void ResetInsteTimer() {
  if (MAXAdManager* m = manager()) m->crntInsteInterval = 0;
}

bool ShowRewardedAd(std::function<void()> reward) {
  bool started = false;
  if (MAXAdManager* m = manager()) {
    m->ShowRewardedAd(std::move(reward));
    started = m->RewardedStarted();
  } else {
    eng::Log::warning("no ad manager: the rewarded advertisement is not shown");
  }
  if (!started) ButtonNotice::ShowNoVideo();
  return started;
}

void ShowBanner() {
  if (MAXAdManager* m = manager()) m->ShowBanner();
}
void HideBanner() {
  if (MAXAdManager* m = manager()) m->HideBanner();
}
void ShowRectangle() {
  if (MAXAdManager* m = manager()) m->ShowRectangle();
}
void HideRectangle() {
  if (MAXAdManager* m = manager()) m->HideRectangle();
}

}  // namespace veggo::adcalls
