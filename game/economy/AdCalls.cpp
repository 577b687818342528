#include "game/economy/AdCalls.h"

#include "engine/core/log.h"

namespace veggo::adcalls {

// No advertising in this build yet: nothing is shown, nothing is paid.
bool CanShowInste() { return false; }
bool AddInsteCountShown() { return false; }
void ResetInsteTimer() {}
void ShowRewardedAd(std::function<void()>) { eng::Log::info("読み込めてません！"); }
void ShowBanner() {}
void HideBanner() {}
void ShowRectangle() {}
void HideRectangle() {}

}  // namespace veggo::adcalls
