// The house ads of the test ad network drawn over the real game: where each format sits on the
// screen and what the full-screen ads put in front of the player.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/adsdk/adsdk.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/io/settings_store.h"
#include "engine/platform/headless/runner.h"
#include "engine/platform/sdl/window.h"
#include "engine/ui/ui.h"
#include "game/GameSetup.h"
#include "game/ads/MAXAdManager.h"
#include "game/character/BottleControl.h"
#include "support/picture.h"

namespace veggo {
namespace {

using testing_support::Picture;

// Drives the real game inside the test process and checks how ads are drawn over it, who gets the
// input while they are up, and what a refused ad configuration leaves. The fixture builds a game,
// loads its first scene and steps frames by hand, so ad timing is counted in frames and not in
// real time. Tests ask for ads through MAXAdManager, then look at the outcome through the ad SDK's
// state, the named ad objects in the scene, the UI raycast or a screenshot. The engine pointer
// belongs to the Game held beside it and changes whenever SetUp runs again. The configuration test
// at the end stands apart and builds its own game from a temporary content folder.
struct AdsOnScreen : ::testing::Test {
  Game g;
  eng::Engine* e = nullptr;
  std::filesystem::path dir = std::filesystem::path(VEGGO_BINARY_DIR) / "ads_shots";

  void SetUp() override {
    eng::Log::setEcho(false);
    // The screen size is fixed before the game is made, because the pixel positions expected below
    // are worked out for 540 x 960.
    eng::Device::current().setScreen(540, 960);
    g = makeGame({});
    e = g.engine.get();
    // Works on a copy of the current configuration, so changing one field and handing it back
    // leaves the others as they were loaded.
    eng::ads::AdConfig c = eng::ads::AdSdk::of(*e)->config();
    // The tests step the game for at least a second before they ask for a full-screen ad, which is
    // longer than this delay.
    c.latency = 0.5f;
    eng::ads::AdSdk::of(*e)->configure(c);
    ASSERT_TRUE(e->loadSceneNow("Start"));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    e->clear();
  }
  void run(float seconds) {
    // Adding 0.5 rounds to the nearest frame, since a float product just under a whole number
    // would otherwise lose one: run(1.6f) steps 96 frames.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) e->frame(1 / 60.f);
  }
  eng::ads::AdSdk& sdk() { return *eng::ads::AdSdk::of(*e); }
  // Screen rectangle (pixels from the lower left) of a drawn ad object.
  eng::Rect screenRect(const char* name) {
    eng::Object* o = e->findByName(name, false);
    // A function that returns a value cannot use ASSERT, so a missing object is recorded as a
    // failure and an empty rectangle goes back instead of a null dereference.
    EXPECT_NE(o, nullptr) << name;
    if (!o) return {};
    eng::Rect r = o->getComponent<eng::RectTransform>()->worldRect();
    // worldRect is in canvas units; multiplying by the canvas scale turns it into screen pixels.
    float k = eng::canvasScale();
    return {r.x * k, r.y * k, r.w * k, r.h * k};
  }
  std::filesystem::path shot(const std::string& name) {
    auto f = dir / (name + ".png");
    EXPECT_TRUE(eng::renderScreenshot(*e, f, 540, 960));
    return f;
  }
};

TEST_F(AdsOnScreen, BannerAtTheBottomCentreRectangleInTheMiddleBothScaledToTheScreen) {
  run(1.f);
  ASSERT_TRUE(sdk().viewVisible(eng::ads::AdFormat::Banner)) << "the banner shows from the start";
  EXPECT_FALSE(sdk().viewVisible(eng::ads::AdFormat::MRec));
  // 320 x 50 and 300 x 250 ad units; on a 540-pixel-wide screen one unit is 1.5 pixels.
  eng::Rect b = screenRect("AdBanner");
  // 320 x 1.5 = 480 wide and 50 x 1.5 = 75 high, resting on the lower edge with its centre at 540
  // / 2 = 270.
  EXPECT_NEAR(b.w, 480, 1);
  EXPECT_NEAR(b.h, 75, 1);
  EXPECT_NEAR(b.x + b.w / 2, 270, 1);
  EXPECT_NEAR(b.y, 0, 1);
  Picture banner(shot("banner"));
  ASSERT_NE(banner.s, nullptr);
  MAXAdManager::Instance()->ShowRectangle();
  run(0.1f);
  eng::Rect m = screenRect("AdMRec");
  // 300 x 1.5 = 450 and 250 x 1.5 = 375; the centre (270, 480) is half of the screen in both
  // directions.
  EXPECT_NEAR(m.w, 450, 1);
  EXPECT_NEAR(m.h, 375, 1);
  EXPECT_NEAR(m.x + m.w / 2, 270, 1);
  EXPECT_NEAR(m.y + m.h / 2, 480, 1);
  Picture both(shot("banner_and_mrec"));
  ASSERT_NE(both.s, nullptr);
  // The rectangle's frame is the art's outline brown; the middle of the screen was the room.
  eng::Color32 edge = both.atFromBottom(static_cast<int>(m.x + 2), static_cast<int>(m.y + m.h / 2));
  // The sample lies two pixels inside the left edge, at about x = 45 + 2 = 47 and half height. A
  // channel sum under 330 means an average under 110, so a dark pixel passes.
  EXPECT_LT(edge.r + edge.g + edge.b, 3 * 110) << "the rectangle's outline is drawn";
  MAXAdManager::Instance()->HideBanner();
  run(0.1f);
  EXPECT_EQ(e->findByName("AdBanner", false), nullptr) << "a hidden banner is not drawn";
}

TEST_F(AdsOnScreen, FullScreenAdsCoverTheGameAndShowTheirCloseButtonAndCountdown) {
  run(1.f);
  MAXAdManager::Instance()->ShowInterstitial();
  run(0.5f);
  ASSERT_TRUE(sdk().fullScreenShowing());
  EXPECT_EQ(e->findByName("AdClose", false), nullptr) << "no close button in the first 2 s";
  // Together with the 0.5 s above this makes 2.1 s since the ad was shown, just past the 2 s wait
  // for the close button.
  run(1.6f);
  eng::Object* close = e->findByName("AdClose", false);
  ASSERT_NE(close, nullptr);
  Picture inter(shot("interstitial"));
  ASSERT_NE(inter.s, nullptr);
  // Pointers land on the ad, not on the game under it; the close button takes a real press.
  auto* ui = eng::UiSystem::of(*e);
  eng::Object* kickButton = e->findByName("KickButton");
  ASSERT_NE(kickButton, nullptr);
  eng::Rect kick = kickButton->getComponent<eng::RectTransform>()->worldRect();
  eng::Graphic* hit = ui->raycast(*e, {kick.x + kick.w / 2, kick.y + kick.h / 2});
  ASSERT_NE(hit, nullptr);
  // rfind with position 0 can only match at the start, so this tests that the path begins with
  // AdOverlay.
  EXPECT_TRUE(hit->object().path().rfind("AdOverlay", 0) == 0) << hit->object().path();
  eng::Rect cr = close->getComponent<eng::RectTransform>()->worldRect();
  eng::Vec2 at{cr.x + cr.w / 2, cr.y + cr.h / 2};
  EXPECT_EQ(&ui->raycast(*e, at)->object(), close);
  e->input().pushPointer({eng::PointerEvent::Kind::Press, at});
  // A frame between press and release makes the button see them separately, unlike pressAt, which
  // queues both for one frame.
  e->frame(1 / 60.f);
  e->input().pushPointer({eng::PointerEvent::Kind::Release, at});
  run(0.1f);
  EXPECT_FALSE(sdk().fullScreenShowing());

  run(1.f);  // the next rewarded ad is loaded since the start
  MAXAdManager::Instance()->ShowRewardedAd([] {});
  run(1.f);
  eng::Object* count = e->findByName("AdCountdown", false);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->getComponent<eng::Text>()->text, "Reward in 4");
  EXPECT_NE(e->findByName("AdClose", false), nullptr) << "a rewarded ad may be closed early";
  Picture rewarded(shot("rewarded"));
  ASSERT_NE(rewarded.s, nullptr);
}

TEST_F(AdsOnScreen, HeadlessAFullScreenAdWaitsForAScriptedCloseUnlessWatchIsAuto) {
  // One headless run: the ad's watch setting, the script to play and the state expected
  // afterwards.
  struct Case {
    const char* name;
    bool watchAuto;
    const char* script;
    bool showingAtEnd;  // still on screen after 5 s
    bool missed;  // the tap found no close button
  };
  // The taps at 2.5 s and 1.5 s fall on either side of the 2 s at which the close button appears,
  // so the first closes the ad and the second finds nothing to press.
  const Case cases[] = {
      {"waits for the tap", false, "", true, false},
      {"closed by a scripted tap", false, "2.5 tap AdClose", false, false},
      {"a tap before the button is up misses", false, "1.5 tap AdClose", true, true},
      {"closes by itself", true, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework has already set up one game, so it is cleared first and a new one built.
    // Each case then starts with no ad left from the case before.
    TearDown();
    SetUp();
    eng::ads::AdConfig cfg = sdk().config();
    cfg.watchAuto = c.watchAuto;
    sdk().configure(cfg);
    run(1.f);
    MAXAdManager::Instance()->ShowInterstitial();  // its close button comes 2 s into the run
    std::string err;
    auto script = eng::headless::parseScript(c.script, err);
    ASSERT_TRUE(script) << err;
    eng::headless::RunOptions ro;
    ro.script = *script;
    ro.frames = 5 * 60;
    // The capture has to exist before the run, because the missed tap is only reported in the log.
    eng::LogCapture log;
    eng::headless::run(*e, ro);
    EXPECT_EQ(sdk().fullScreenShowing(), c.showingAtEnd);
    EXPECT_EQ(log.contains("tap AdClose: no active button of that name"), c.missed);
  }
}

// Presses and releases a pointer at a canvas point.
void pressAt(eng::Engine& e, eng::Vec2 at) {
  // Both events are queued before the single frame below, so the whole click is handled in that
  // frame.
  e.input().pushPointer({eng::PointerEvent::Kind::Press, at});
  e.input().pushPointer({eng::PointerEvent::Kind::Release, at});
  e.frame(1 / 60.f);
}

// The result is in canvas units, as pointer events are, so it can go straight to pressAt.
eng::Vec2 centreOf(eng::Object* o) {
  eng::Rect r = o->getComponent<eng::RectTransform>()->worldRect();
  return {r.x + r.w / 2, r.y + r.h / 2};
}

TEST_F(AdsOnScreen, WhileAFullScreenAdIsUpTheGameUnderItTakesNoInput) {
  run(0.5f);
  ASSERT_TRUE(e->input().tap("MenuButton"));
  run(1.f);
  eng::Object* kickButton = e->findByName("KickButton");
  ASSERT_NE(kickButton, nullptr);
  BottleControl* bottle = BottleControl::Instance.get();
  ASSERT_NE(bottle, nullptr);
  MAXAdManager::Instance()->ShowInterstitial();
  // 2.2 s is past the 2 s wait, so the game must stay blocked even once the close button is up.
  run(2.2f);
  ASSERT_TRUE(sdk().fullScreenShowing());
  ASSERT_NE(e->findByName("AdClose", false), nullptr);

  struct Case {
    const char* name;
    const char* script;
  };
  const Case cases[] = {
      {"Space", "0 key-down Space\n0.1 key-up Space"},
      {"gamepad A", "0 key-down GamepadA\n0.1 key-up GamepadA"},
      {"Escape", "0 key-down Escape\n0.1 key-up Escape"},
      {"scripted tap", "0 tap KickButton"},
  };
  // The cases share one game and one ad, so the jump count is never reset: a kick that slips
  // through in one case also fails those after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    auto script = eng::headless::parseScript(c.script, err);
    ASSERT_TRUE(script) << err;
    eng::headless::RunOptions ro;
    ro.script = *script;
    // 20 frames are a third of a second, enough for the key-up at 0.1 s to be played as well.
    ro.frames = 20;
    eng::LogCapture log;
    eng::headless::RunResult r = eng::headless::run(*e, ro);
    // Only the scripted tap names a button, so only it can be reported as covered; the key cases
    // must end with no failed tap.
    bool tap = std::string(c.script).find("tap") != std::string::npos;
    EXPECT_EQ(r.failedTaps, tap ? 1 : 0);
    EXPECT_EQ(log.contains("tap KickButton: the button is covered by AdFullScreen"), tap);
    EXPECT_EQ(bottle->getJumps(), 0);
    EXPECT_FALSE(e->quitRequested());
  }
  pressAt(*e, centreOf(kickButton));
  EXPECT_EQ(bottle->getJumps(), 0) << "a press on the kick button's place";
  ASSERT_TRUE(sdk().fullScreenShowing());

  ASSERT_TRUE(e->input().tap("AdClose"));
  run(0.1f);
  ASSERT_FALSE(sdk().fullScreenShowing());
  e->input().keyDown("Space");
  e->frame(1 / 60.f);
  e->input().keyUp("Space");
  // Shows that the zeros above came from the ad and not from a bottle that could not jump at all.
  EXPECT_EQ(bottle->getJumps(), 1) << "Space kicks again once the ad is closed";
}

TEST_F(AdsOnScreen, TheBannerAndTheRectangleTakeThePressesThatLandOnThem) {
  run(0.5f);
  ASSERT_TRUE(e->input().tap("MenuButton"));
  run(1.f);
  MAXAdManager::Instance()->ShowRectangle();
  run(0.2f);
  ASSERT_TRUE(sdk().viewVisible(eng::ads::AdFormat::Banner));
  ASSERT_TRUE(sdk().viewVisible(eng::ads::AdFormat::MRec));
  // A game button over the whole screen, on top of the game's own canvas.
  eng::Object* root = e->findByName("KickButton");
  ASSERT_NE(root, nullptr);
  while (root->parent()) root = root->parent();
  eng::Object* probe = e->createObject("ProbeButton", root);
  auto* rt = probe->addComponent<eng::RectTransform>();
  // Anchors at opposite corners stretch the probe over its parent, so it lies under both ads as
  // well as the free part of the screen.
  rt->setAnchorMin({0, 0});
  rt->setAnchorMax({1, 1});
  // Raycasts return graphics, so the button needs an image to be hit.
  probe->addComponent<eng::Image>();
  int gamePresses = 0;
  probe->addComponent<eng::Button>()->addListener([&] { ++gamePresses; });
  // Index 0 counts banner clicks and index 1 rectangle clicks, so a click credited to the wrong ad
  // shows up.
  int adClicks[2] = {0, 0};
  sdk().bannerEvents.clicked.subscribe([&](std::string) { ++adClicks[0]; });
  sdk().mrecEvents.clicked.subscribe([&](std::string) { ++adClicks[1]; });

  pressAt(*e, centreOf(e->findByName("AdBanner")));
  pressAt(*e, centreOf(e->findByName("AdMRec")));
  run(0.1f);
  EXPECT_EQ(adClicks[0], 1);
  EXPECT_EQ(adClicks[1], 1);
  EXPECT_EQ(gamePresses, 0);
  // The point is in canvas units, which is why 1700 can exceed the 960 pixels of screen height. It
  // proves the probe does react, so the zero above means the ads took the presses.
  pressAt(*e, {540, 1700});  // above both ads
  EXPECT_EQ(gamePresses, 1);
}

}  // namespace
}  // namespace veggo

namespace veggo {
namespace {

TEST(AdsConfiguration, ARefusedFileNamesTheFieldAndTheGameRunsWithoutAds) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  auto dir = std::filesystem::temp_directory_path() / ("veggo_ads_cfg_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "config");
  {
    std::ifstream in(std::filesystem::path(VEGGO_CONTENT_DIR) / "config" / "ads.json");
    nlohmann::json j = nlohmann::json::parse(in);
    // Only this field differs from the shipped file, so the single error expected below has to
    // come from it.
    j["units"]["mrec"] = "3200B6D7EA76FA56";
    std::ofstream(dir / "config" / "ads.json") << j.dump(2);
  }
  eng::Log::setEcho(false);
  // Capturing starts before makeGame, since the configuration is read and refused while the game
  // is built.
  eng::LogCapture log;
  GameSetup setup;
  setup.contentDir = dir;
  Game g = makeGame(std::move(setup));
  auto errors = log.texts(eng::LogLevel::Error);
  // Must stop the test on failure, because the next line reads the first error.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("ads.json: field 'units.mrec'"), std::string::npos) << errors[0];
  const eng::ads::AdConfig& c = eng::ads::AdSdk::of(*g.engine)->config();
  // A fill of zero for every format is how the game ends up running without ads.
  for (float f : c.fill) EXPECT_EQ(f, 0.f);
  EXPECT_TRUE(c.sdkKey.empty()) << "nothing of a refused file is used";
  g.engine->clear();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace veggo
