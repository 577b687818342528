#pragma once
// What the coin and skin screens ask of advertising, in one place.

#include <functional>

namespace veggo::adcalls {

bool CanShowInste();
// Asks for an interstitial if the pacing timer allows; true when one was really shown.
bool AddInsteCountShown();
void ResetInsteTimer();
// `reward` runs only if the advertisement reports the reward as earned. When no ad can be
// shown the player is told so ("No video available right now") and false comes back.
bool ShowRewardedAd(std::function<void()> reward);
void ShowBanner();
void HideBanner();
void ShowRectangle();
void HideRectangle();

}  // namespace veggo::adcalls
