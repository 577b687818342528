// The ad manager and its four format controllers against the test ad network: pacing of
// interstitials, the stored reward action, load retries, display failures, scene reloads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/adsdk/adsdk.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/device/device.h"
#include "engine/ui/widgets.h"
#include "game/ads/MAXAdManager.h"
#include "game/ads/MAXInsteManager.h"
#include "game/ads/MAXRewardManager.h"
#include "game/base/GameContext.h"
#include "support/ad_manager.h"

using namespace eng;
using namespace veggo;
using eng::ads::AdConfig;
using eng::ads::AdSdk;

namespace {

// Expected timer values are worked out in multiples of this step.
constexpr float kFrame = 1 / 60.f;

// The latency of 1 s is why tests that need a loaded ad run 1.5 s after the start. The unit ids
// all differ, so a record shows which one a format was given.
AdConfig testConfig() {
  AdConfig c;
  c.sdkKey = std::string(80, 'k') + "-_AZ09";
  c.units = {"00000000000000b1", "00000000000000a2", "00000000000000c3", "00000000000000d4"};
  c.latency = 1.f;
  return c;
}

struct AdRecord {
  double t;  // game time of the record
  nlohmann::json j;
};

// mgr, inste and reward point into holder and are set by start(), or by the test itself when it
// must change the manager before its first frame. Tests with a table call TearDown and SetUp by
// hand, so each row gets a new engine, a full timer and an empty record list.
struct AdsFixture : ::testing::Test {
  std::unique_ptr<Engine> owned;
  Engine* e = nullptr;
  AdSdk* sdk = nullptr;
  Object* holder = nullptr;
  MAXAdManager* mgr = nullptr;
  MAXInsteManager* inste = nullptr;
  MAXRewardManager* reward = nullptr;
  std::vector<AdRecord> ads;

  void SetUp() override {
    registerAdsComponents();
    owned = std::make_unique<Engine>();
    e = owned.get();
    Log::setEcho(false);
    sdk = e->addSubsystem<AdSdk>(*e, testConfig());
    Trace::setSink([this](const std::string& type, nlohmann::json j) {
      if (type == "ad") ads.push_back({e->time().time(), std::move(j)});
    });
  }
  // The records are emptied last, so anything traced while the engine is cleared does not reach
  // the next row. The raw pointers are stale from here until SetUp and the manager's creation set
  // them again.
  void TearDown() override {
    e->clear();
    owned.reset();
    ads.clear();
  }
  // Starts from testConfig() each time, so the tweaks of two calls do not add up. The parameter is
  // a plain function pointer, so the lambda passed in cannot capture.
  void configure(void (*tweak)(AdConfig&)) {
    AdConfig c = testConfig();
    tweak(c);
    sdk->configure(c);
  }
  Object* makeManager(Engine& en, float interval) { return &testing_support::addAdManager(en, interval)->object(); }
  // Runs one frame because the manager sets itself up on its first frame, not when it is created.
  // A test that changes the manager's fields before that has to call makeManager itself.
  void start(float interval = 60) {
    holder = makeManager(*e, interval);
    mgr = holder->getComponent<MAXAdManager>();
    inste = holder->getComponent<MAXInsteManager>();
    reward = holder->getComponent<MAXRewardManager>();
    e->frame(kFrame);
  }
  // Rounds to whole frames, so float error cannot drop one: 2.1 s at the usual step is 126 frames.
  // A coarser step keeps very long waits affordable.
  void run(float seconds, float step = kFrame) {
    for (int n = static_cast<int>(std::lround(seconds / step)); n > 0; --n) e->frame(step);
  }
  // A null format takes the calls of all formats, in the order they were traced. The key is tested
  // before it is read, because [] on a const json needs the key to exist.
  std::vector<std::string> calls(const char* format = nullptr) const {
    std::vector<std::string> out;
    for (auto& r : ads)
      if (r.j.contains("call") && (!format || r.j["format"] == format)) out.push_back(r.j["call"]);
    return out;
  }
  std::vector<std::string> events(const char* format) const {
    std::vector<std::string> out;
    for (auto& r : ads)
      if (r.j.contains("event") && r.j["format"] == format) out.push_back(r.j["event"]);
    return out;
  }
  // Game times of the "load" calls of a format.
  std::vector<double> loadTimes(const char* format) const {
    // value() gives an empty string for records with no call, so event records are passed over.
    std::vector<double> out;
    for (auto& r : ads)
      if (r.j.value("call", "") == "load" && r.j["format"] == format) out.push_back(r.t);
    return out;
  }
  // Returns false when no close button is up yet. Callers assert on the result, so a button that
  // comes late fails at the tap and not in some later check.
  bool tapClose() {
    if (Object* o = e->findByName("AdClose", false))
      if (auto* b = o->getComponent<Button>()) {
        b->click();
        return true;
      }
    return false;
  }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(AdsFixture, SetUpOnTheFirstFrameInOrderWithTheTimerFull) {
  LogCapture log;
  start(60);
  EXPECT_EQ(log.texts(LogLevel::Info), (Lines{"InitializeInterstitialAds!", "InitializeRewardedAds!"}));
  EXPECT_EQ(calls(), (Lines{"create-banner", "show-banner", "create-mrec", "hide-mrec", "load", "load"}));
  // The records line up with the six calls just checked, so indexes 4 and 5 are the two loads.
  EXPECT_EQ(ads[4].j["format"], "interstitial");
  EXPECT_EQ(ads[5].j["format"], "rewarded");
  EXPECT_EQ(ads[0].j["unit"], "00000000000000b1") << "unit ids come from the ad configuration";
  EXPECT_EQ(ads[5].j["unit"], "00000000000000d4");
  EXPECT_TRUE(holder->keptAcrossLoads());
  EXPECT_FLOAT_EQ(mgr->crntInsteInterval, 60.f);
  EXPECT_TRUE(mgr->CanShowInste()) << "the first level complete of a run may show one at once";
  run(0.1f);
  EXPECT_TRUE(sdk->isInitialized());
}

TEST_F(AdsFixture, WithoutInitialisingTheControllersAreStillSetUp) {
  // Built by hand because start() would already have run the frame in which the flag matters.
  holder = makeManager(*e, 60);
  holder->getComponent<MAXAdManager>()->doInitialize = false;
  e->frame(kFrame);
  run(0.1f);
  EXPECT_FALSE(sdk->isInitialized());
  // The same six calls as with initialising on: two for the banner, two for the rectangle and one
  // load for each full-screen format.
  EXPECT_EQ(calls().size(), 6u);
}

TEST_F(AdsFixture, AddInsteCountByTimerLoadAndTestSwitch) {
  struct Case {
    const char* name;
    float interval;
    bool loaded;
    bool testSwitch;
    bool emptyTimer;  // the timer was emptied just before asking
    Lines logs;
    bool shown;
  };
  // The log alone cannot tell whether an ad appeared: the test switch row logs the same lines as a
  // real show, and the last line is written even with nothing loaded. That is why shown is a
  // column of its own. Below the interval nothing is logged, as the request is never made. With
  // interval 0 an emptied timer already counts as full.
  const Case cases[] = {
      {"first of the run", 60, true, false, false, {"[MAX] ShowInterstitial called.", "インステ表示"}, true},
      {"interval 0 after a close", 0, true, false, true, {"[MAX] ShowInterstitial called.", "インステ表示"}, true},
      {"below the interval", 60, true, false, true, {}, false},
      {"nothing loaded", 60, false, false, false,
       {"[MAX] ShowInterstitial called.", "読み込めてません！", "インステ表示"}, false},
      {"test switch", 60, true, true, false, {"[MAX] ShowInterstitial called.", "インステ表示"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Has to come before start(), whose frame asks for the first loads.
    if (!c.loaded) configure([](AdConfig& a) { a.fill.fill(0.f); });
    start(c.interval);
    mgr->TestNoInsteFlag = c.testSwitch;
    run(1.5f);
    // Emptied after the wait and not before it, since 1.5 s of play would have put 1.5 s back into
    // the timer.
    if (c.emptyTimer) mgr->resetInsteTimer();
    float timer = mgr->crntInsteInterval;
    LogCapture log;
    mgr->AddInsteCount();
    EXPECT_EQ(log.texts(LogLevel::Info), c.logs);
    // The manager reports the start at once, while the ad on screen is checked a few frames later.
    EXPECT_EQ(mgr->InterstitialStarted(), c.shown);
    EXPECT_EQ(mgr->crntInsteInterval, timer) << "asking never changes the timer";
    run(0.1f);
    EXPECT_EQ(sdk->fullScreenShowing(), c.shown);
  }
}

TEST_F(AdsFixture, TestSwitchKeepsTheTimerFullSoEveryRequestAsksAgain) {
  start(60);
  mgr->TestNoInsteFlag = true;
  run(1.5f);
  for (int i = 0; i < 3; ++i) {
    LogCapture log;
    // With the switch on nothing is shown, so nothing closes, and the timer that a close would
    // empty stays full. All three requests therefore get past the interval check.
    mgr->AddInsteCount();
    EXPECT_EQ(log.texts(LogLevel::Info), (Lines{"[MAX] ShowInterstitial called.", "インステ表示"}));
    run(1.f);
  }
  Lines inter = calls("interstitial");
  EXPECT_EQ(std::count(inter.begin(), inter.end(), "show"), 0);
  EXPECT_TRUE(mgr->CanShowInste());
}

TEST_F(AdsFixture, ClosingAnInterstitialEmptiesTheTimerAndReloads) {
  start(60);
  run(1.5f);
  mgr->AddInsteCount();
  run(2.1f);  // the close button comes after 2 s
  ASSERT_TRUE(tapClose());
  run(0.1f);
  // Six frames ran since the tap but only five count: the timer reads 5/60, about 0.083 s.
  EXPECT_NEAR(mgr->crntInsteInterval, 5 * kFrame, 1e-4) << "emptied at the close, then grows with play";
  EXPECT_EQ(calls("interstitial"), (Lines{"load", "is-ready", "show", "load"}));
  EXPECT_EQ(events("interstitial"), (Lines{"loaded", "displayed", "hidden"}));
  EXPECT_FALSE(mgr->CanShowInste());
  // 0.083 + 59 is still short of 60; the further second below brings it to about 60.083.
  run(59.f);
  EXPECT_FALSE(mgr->CanShowInste());
  run(1.f);
  EXPECT_TRUE(mgr->CanShowInste()) << "a full interval of play later";
}

TEST_F(AdsFixture, TimerFollowsScaledTimeAndStopsOnceFull) {
  struct Case {
    float timeScale;
    float seconds;  // real seconds of frames
    float expected;
  };
  // Growth is frame time multiplied by the time scale: 10 s at 0.25 gives 2.5. The last row would
  // reach 30, but growth ends at the interval of 20.
  const Case cases[] = {{1.f, 10.f, 10.f}, {0.f, 10.f, 0.f}, {0.25f, 10.f, 2.5f}, {1.f, 30.f, 20.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeScale);
    TearDown();
    SetUp();
    start(20);
    // The timer starts full, so it has to be emptied before any growth can be seen.
    mgr->resetInsteTimer();
    e->time().setTimeScale(c.timeScale);
    run(c.seconds);
    if (c.expected < 20.f) {
      EXPECT_NEAR(mgr->crntInsteInterval, c.expected, 1e-3);
    } else {
      // The step that fills the timer may carry it past the interval by up to one frame, so a
      // range is checked here instead of a value.
      EXPECT_GE(mgr->crntInsteInterval, 20.f);
      EXPECT_LT(mgr->crntInsteInterval, 20.f + kFrame + 1e-4f) << "stops growing, within one step";
    }
  }
}

TEST_F(AdsFixture, OnlyTheNewestRewardActionRunsAndOnlyOnce) {
  start();
  run(1.5f);
  int first = 0, second = 0;
  LogCapture log;
  // Each request stores its action whether or not an ad can be shown. The second therefore
  // replaces the first while the first one's ad is playing, and that ad pays the second.
  mgr->ShowRewardedAd([&] { ++first; });
  mgr->ShowRewardedAd([&] { ++second; });  // the first is on screen, nothing else loaded
  EXPECT_EQ(log.texts(LogLevel::Info), (Lines{"[MAX] ShowRewardedAd called.", "広告表示！",
                                              "[MAX] ShowRewardedAd called.", "読み込めてません！"}));
  run(5.1f);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // No "hidden" yet: after the reward the ad stays up until it is closed, unless watchAuto is set.
  EXPECT_EQ(events("rewarded"), (Lines{"loaded", "displayed", "reward"}));
  mgr->OnRewarded();
  EXPECT_EQ(second, 1) << "the action was emptied when it ran";
  ASSERT_TRUE(tapClose());
  run(0.1f);
  EXPECT_EQ(events("rewarded").back(), "hidden");
  EXPECT_EQ(calls("rewarded").back(), "load") << "the next one is asked for at the close";
}

TEST_F(AdsFixture, RewardWithNoActionOnlyLogs) {
  start();
  LogCapture log;
  // No ad was requested, so no action is stored, and the call has to end quietly after its log
  // line.
  mgr->OnRewarded();
  EXPECT_EQ(log.texts(), (Lines{"[MAX] OnRewarded called."}));
}

TEST_F(AdsFixture, RewardedClosedEarlyRunsNoActionAndReloads) {
  start();
  run(1.5f);
  int paid = 0;
  mgr->ShowRewardedAd([&] { ++paid; });
  // Long enough for the close button to appear, too short for the reward.
  run(2.f);
  ASSERT_TRUE(tapClose()) << "a rewarded ad can be closed before its end";
  // Covers the 1 s reload and also the moment the reward would have been due, so a late payment
  // would show up.
  run(6.f);
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(events("rewarded"), (Lines{"loaded", "displayed", "hidden", "loaded"}));
  EXPECT_FLOAT_EQ(mgr->crntInsteInterval, 60.f) << "a rewarded close leaves the interstitial timer alone";
}

TEST_F(AdsFixture, WatchedToTheEndPaysThenClosesByItselfWhenAsked) {
  configure([](AdConfig& a) { a.watchAuto = true; });
  start();
  run(1.5f);
  int paid = 0;
  mgr->ShowRewardedAd([&] { ++paid; });
  // There is no tap here: with watchAuto the ad closes itself after paying, so "hidden" follows
  // "reward" within these 5.2 s.
  run(5.2f);
  EXPECT_EQ(paid, 1);
  EXPECT_FALSE(sdk->fullScreenShowing());
  EXPECT_EQ(events("rewarded"), (Lines{"loaded", "displayed", "reward", "hidden"}));
}

TEST_F(AdsFixture, FailedLoadsRetryAfterDoublingDelaysUntilOneLoads) {
  for (const char* format : {"interstitial", "rewarded"}) {
    SCOPED_TRACE(format);
    TearDown();
    SetUp();
    // With no latency the time between two loads is the retry delay alone. Twenty failures are
    // more than the first stretch uses up.
    configure([](AdConfig& a) {
      a.latency = 0.f;
      a.forcedLoads = std::vector<std::string>(20, "nofill");
    });
    // One format at a time, so the forced answers go to it alone.
    holder = makeManager(*e, 60);
    mgr = holder->getComponent<MAXAdManager>();
    bool inter = std::string(format) == "interstitial";
    // Must happen before the first frame, where set-up would otherwise have the other controller
    // load and use up forced answers.
    if (inter)
      mgr->rewardManager = nullptr;
    else
      mgr->insteManager = nullptr;
    inste = holder->getComponent<MAXInsteManager>();
    reward = holder->getComponent<MAXRewardManager>();
    auto retry = [&] { return inter ? inste->retryAttempt : reward->retryAttempt; };
    e->frame(kFrame);
    // The delays 2 + 4 + ... + 1024 add up to 2046 s, with one second to spare. That makes the
    // first load and ten retries, 11 loads in all, and as each fails the counter ends at 11.
    run(2046.f + 1.f, 0.25f);
    std::vector<double> t = loadTimes(format);
    ASSERT_EQ(t.size(), 11u);
    // A retry can only happen on a frame, so a gap may be off by one step of 0.25 s.
    for (int n = 1; n <= 10; ++n) EXPECT_NEAR(t[n] - t[n - 1], std::pow(2.0, n), 0.26) << "retry " << n;
    EXPECT_EQ(retry(), 11);
    // The twelfth load gets an ad; after a failed display the next failure waits 2 s again.
    AdConfig c = sdk->config();
    // Replaces the failures left over: the load now waiting gets an ad, and the reload after the
    // failed display gets none.
    c.forcedLoads = {"fill", "nofill"};
    c.forcedShows = {"fail"};
    sdk->configure(c);
    // The eleventh failure waits 2^11 = 2048 s, so the twelfth load falls inside this stretch and
    // its success puts the counter back to 0.
    run(2048.f + 1.f, 0.25f);
    EXPECT_EQ(retry(), 0);
    size_t before = loadTimes(format).size();
    inter ? mgr->ShowInterstitial() : mgr->ShowRewardedAd({});
    run(0.5f, 0.25f);  // the failure, then the answer to the reload it asks for
    EXPECT_EQ(retry(), 1);
    run(2.25f, 0.25f);
    std::vector<double> u = loadTimes(format);
    // One load is the reload after the failed display, the other its retry 2^1 = 2 s later, which
    // shows that the doubling began again.
    ASSERT_EQ(u.size(), before + 2);
    EXPECT_NEAR(u.back() - u[u.size() - 2], 2.0, 0.26);
  }
}

TEST_F(AdsFixture, ARetryIsNeverCancelledByALoadInBetween) {
  // Forced answers are used up in the order of the loads. The first two go to the set-up loads of
  // the two formats, so both controllers wait for a retry at the same time.
  configure([](AdConfig& a) {
    a.latency = 0.f;
    a.forcedLoads = {"nofill", "nofill", "fill"};
  });
  start();
  run(0.1f);
  EXPECT_TRUE(inste->isInvoking("LoadInterstitial"));
  EXPECT_TRUE(reward->isInvoking("LoadRewardedAd"));
  // Just past the first delay of 2 s, so each format should have its first load and one retry.
  run(2.1f);
  EXPECT_EQ(loadTimes("interstitial").size(), 2u);
  EXPECT_EQ(loadTimes("rewarded").size(), 2u);
}

TEST_F(AdsFixture, DisplayFailureReloadsAtOnceWithTheCounterUnchanged) {
  for (const char* format : {"interstitial", "rewarded"}) {
    SCOPED_TRACE(format);
    TearDown();
    SetUp();
    configure([](AdConfig& a) { a.forcedShows = {"fail"}; });
    start();
    run(1.5f);
    // The counter is set to 3 below because that differs from both 0, a reset, and 4, a counted
    // failure, so either mistake would show.
    bool inter = std::string(format) == "interstitial";
    (inter ? inste->retryAttempt : reward->retryAttempt) = 3;
    int paid = 0;
    if (inter)
      mgr->ShowInterstitial();
    else
      mgr->ShowRewardedAd([&] { ++paid; });
    // Counted after the request but before the next frame, since the failure arrives with that
    // frame.
    size_t loadsBefore = loadTimes(format).size();
    e->frame(kFrame);
    EXPECT_EQ(events(format).back(), "failed-to-display");
    EXPECT_EQ(loadTimes(format).size(), loadsBefore + 1) << "reloaded in the frame of the failure";
    EXPECT_EQ(inter ? inste->retryAttempt : reward->retryAttempt, 3);
    EXPECT_FALSE(sdk->fullScreenShowing());
    EXPECT_EQ(paid, 0);
    EXPECT_FLOAT_EQ(mgr->crntInsteInterval, 60.f) << "no close, so the timer stays full";
  }
}

TEST_F(AdsFixture, BannerAndRectangleRequestsRepeatTheirCalls) {
  start();
  // Drops the set-up calls, which also include show-banner and hide-mrec.
  ads.clear();
  LogCapture log;
  // A repeated request must reach the network again even when the banner or rectangle is already
  // in that state.
  mgr->ShowBanner();
  mgr->ShowBanner();
  mgr->HideRectangle();
  mgr->HideRectangle();
  mgr->ShowRectangle();
  mgr->HideBanner();
  EXPECT_EQ(log.texts(), (Lines{"[MAX] ShowBanner called.", "[MAX] ShowBanner called.", "[MAX] HideRectangle called.",
                                "[MAX] HideRectangle called.", "[MAX] ShowRectangle called.",
                                "[MAX] HideBanner called."}));
  EXPECT_EQ(calls(), (Lines{"show-banner", "show-banner", "hide-mrec", "hide-mrec", "show-mrec", "hide-banner"}));
}

TEST_F(AdsFixture, FocusLineAndReachability) {
  start();
  LogCapture log;
  mgr->onFocus(true);
  mgr->onFocus(false);
  EXPECT_EQ(log.texts(), (Lines{"[MAXAdManager] OnApplicationFocus:True", "[MAXAdManager] OnApplicationFocus:False"}));
  // The answer follows the device at the moment of asking: it flips below with no frame in
  // between.
  EXPECT_TRUE(mgr->CheckInternet());
  Device::current().setNetworkReachable(false);
  EXPECT_FALSE(mgr->CheckInternet());
}

TEST_F(AdsFixture, ManagerAndControllersSurviveReloadsWithOneSetOfSubscriptions) {
  bool managerInMain = false;
  // "Start" makes the first manager. "Main" makes one only while the flag is set, so the first two
  // reloads show that the manager survives and the last that a second one gives way.
  e->setSceneBuilder([&](Engine& en, const std::string& name) {
    if (name == "Start" || (name == "Main" && managerInMain)) makeManager(en, 60);
    en.createObject(name + "Level");
    return true;
  });
  ASSERT_TRUE(e->loadSceneNow("Start"));
  e->frame(kFrame);
  // The scene builder made this manager, not start(), so the fixture's own pointers are unset and
  // the test works through the instance.
  MAXAdManager* first = MAXAdManager::Instance();
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 3; ++i) {
    managerInMain = i == 2;  // the last reload brings a second manager with it
    LogCapture log;
    e->loadScene("Main");
    run(0.5f);
    EXPECT_EQ(MAXAdManager::Instance(), first);
    EXPECT_EQ(e->findComponents<MAXAdManager>().size(), 1u) << "a second manager removes itself";
    EXPECT_FALSE(log.contains("InitializeInterstitialAds!")) << "set up once per run";
  }
  // A second subscription would make one event run its handler twice, asking for two reloads after
  // a single close.
  EXPECT_EQ(sdk->interstitialEvents.loaded.size(), 1u);
  EXPECT_EQ(sdk->interstitialEvents.hidden.size(), 1u);
  EXPECT_EQ(sdk->rewardedEvents.reward.size(), 1u);
  EXPECT_EQ(sdk->rewardedEvents.hidden.size(), 1u);
  // And the controllers still answer their events.
  int paid = 0;
  first->ShowRewardedAd([&] { ++paid; });
  run(5.2f);
  EXPECT_EQ(paid, 1);
  ASSERT_TRUE(tapClose());
  run(0.1f);
  // The timer is still full here, because only a rewarded ad has closed so far, so the
  // interstitial may show at once.
  first->AddInsteCount();
  run(2.1f);
  ASSERT_TRUE(tapClose());
  run(0.1f);
  // Far below the interval of 60: the interstitial's close was heard and emptied the timer, and
  // only a few frames have passed since.
  EXPECT_LT(first->crntInsteInterval, 1.f);
}
