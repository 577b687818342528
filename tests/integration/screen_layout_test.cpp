// Where the screens' buttons and words sit against the ads drawn over them, on every device
// profile: a press meant for a button must never land on an ad instead, and a full-screen ad's
// close button must be inside the safe area. Geometry from the laid out scene, not pixels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/platform/sdl/profiles.h"
#include "engine/ui/ui.h"
#include "game/GameSetup.h"
#include "game/ads/MAXAdManager.h"
#include "game/base/UI.h"

namespace veggo {
namespace {

struct Placement {
  const char* path;  // under /Canvas
  const char* ad;    // the ad object it must stay clear of
};

// Every button a screen shows, against the banner (shown on all of these screens); and what the
// fail screen shows over the medium rectangle that follows a declined continue.
const Placement kPlacements[] = {
    {"Title/Menu/MenuButton", "AdBanner"},
    {"Title/openSkinPanelButton", "AdBanner"},
    {"SaveNotice/Box", "AdBanner"},
    {"InGame/KickButton", "AdBanner"},
    {"LevelComplete/Buttons/clearAdGetCoinButton", "AdBanner"},
    {"LevelComplete/Buttons/tapToContinue", "AdBanner"},
    {"LevelComplete/Buttons/tapToContinueOrange", "AdBanner"},
    {"LevelComplete/Buttons/openSkinPanelButton", "AdBanner"},
    {"ContinueLevel/Buttons/continueButton", "AdBanner"},
    {"ContinueLevel/Buttons/noContinueButton", "AdBanner"},
    {"LevelFail/Buttons/failedAdGetCoinButton", "AdBanner"},
    {"LevelFail/Buttons/continueButton", "AdBanner"},
    {"LevelFail/Buttons/FailTitle", "AdMRec"},
    {"LevelFail/Buttons/CompleteText", "AdMRec"},
    {"LevelFail/Buttons/TapToContinueText", "AdMRec"},
    {"LevelFail/Buttons/failedAdGetCoinButton", "AdMRec"},
    {"LevelFail/Buttons/continueButton", "AdMRec"},
};

struct ScreenLayout : ::testing::Test {
};

eng::Rect rectOf(eng::Object* o) { return o->getComponent<eng::RectTransform>()->worldRect(); }

std::string describe(const eng::Rect& r) {
  return "x " + std::to_string(r.x) + ".." + std::to_string(r.xMax()) + " y " + std::to_string(r.y) + ".." +
         std::to_string(r.yMax());
}

TEST_F(ScreenLayout, ButtonsAndWordsStayClearOfTheAdsOnEveryDeviceProfile) {
  eng::Log::setEcho(false);
  for (const std::string& profile : eng::deviceProfileNames()) {
    SCOPED_TRACE(profile);
    eng::applyDeviceProfile(*eng::deviceProfile(profile));
    Game g = makeGame({});
    eng::Engine& e = *g.engine;
    ASSERT_TRUE(e.loadSceneNow("Start"));
    auto run = [&](float seconds) {
      for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) e.frame(1 / 60.f);
    };
    run(1.5f);
    ASSERT_NE(UI::instance.get(), nullptr);
    ASSERT_NE(MAXAdManager::Instance(), nullptr);
    MAXAdManager::Instance()->ShowBanner();
    MAXAdManager::Instance()->ShowRectangle();
    // Every screen and each of its buttons at once: only their places are looked at here.
    for (const auto& [field, root] : UI::instance->roots())
      if (root) root->setActive(true);
    for (const Placement& p : kPlacements)
      if (eng::Object* o = e.find(std::string("Canvas/") + p.path)) o->setActive(true);
    run(0.2f);

    for (const Placement& p : kPlacements) {
      SCOPED_TRACE(std::string(p.path) + " against " + p.ad);
      eng::Object* o = e.find(std::string("Canvas/") + p.path);
      eng::Object* ad = e.findByName(p.ad, false);
      ASSERT_NE(o, nullptr);
      ASSERT_NE(ad, nullptr) << "the ad is shown";
      eng::Rect r = rectOf(o), a = rectOf(ad);
      ASSERT_GT(r.w * r.h, 0.f);
      ASSERT_GT(a.w * a.h, 0.f);
      eng::Rect both = r.intersect(a);
      EXPECT_LE(both.w * both.h, 0.f) << "element " << describe(r) << "; ad " << describe(a);
    }

    eng::RectPx px = eng::Device::current().safeArea();
    float k = eng::canvasScale();
    eng::Rect safe{px.x / k, px.y / k, px.w / k, px.h / k};
    eng::Rect notice = rectOf(e.find("Canvas/SaveNotice/Box"));  // no notch over the words
    eng::Rect seen = notice.intersect(safe);
    EXPECT_NEAR(seen.w * seen.h, notice.w * notice.h, 1.f) << "notice " << describe(notice) << "; safe area " << describe(safe);

    MAXAdManager::Instance()->ShowInterstitial();
    run(2.5f);  // its close button comes after 2 s
    eng::Object* close = e.findByName("AdClose", false);
    ASSERT_NE(close, nullptr);
    eng::Rect c = rectOf(close);
    eng::Rect inside = c.intersect(safe);
    EXPECT_NEAR(inside.w * inside.h, c.w * c.h, 1.f) << "close button " << describe(c) << "; safe area " << describe(safe);
    e.clear();
  }
}

}  // namespace
}  // namespace veggo
