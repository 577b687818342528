// The ad SDK and its local test ad network: event order per format, delivery in the frame,
// fill and failure settings, the configuration's form checks and the command-line overrides.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/adsdk/adsdk.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

using namespace eng;
using namespace eng::ads;

namespace {

constexpr float kFrame = 1 / 60.f;
const std::string kUnitI = "00000000000000c3", kUnitR = "00000000000000d4";

// The baseline that the cases vary: a key of 86 characters, distinct unit ids in the order banner,
// rectangle, interstitial, rewarded, and half a second of latency. Fill is left at its default,
// and the cases that expect a load to succeed lean on that.
AdConfig config() {
  AdConfig c;
  c.sdkKey = std::string(86, 'k');
  c.units = {"00000000000000b1", "00000000000000a2", kUnitI, kUnitR};
  c.latency = 0.5f;
  return c;
}

// Records every event of both full-screen formats as "format:event".
struct SdkFixture : ::testing::Test {
  Engine e;
  // Initialised from e, so it has to stay declared below it. The engine holds the subsystem and
  // this is only a pointer to it.
  AdSdk* sdk = e.addSubsystem<AdSdk>(e, config());
  std::vector<std::string> got;

  void SetUp() override {
    Log::setEcho(false);
    listen("interstitial", sdk->interstitialEvents);
    listen("rewarded", sdk->rewardedEvents);
  }
  // The handlers write into got, which is declared after e and so is destroyed before it. Clearing
  // the engine here happens while that vector still exists.
  void TearDown() override { e.clear(); }
  // f is taken by value and copied into each handler, because the handlers outlive this call. Load
  // and display failures also append their code, so a case can check the reason as well as the
  // order.
  void listen(std::string f, FullScreenEvents& ev) {
    ev.loaded.subscribe([this, f](std::string) { got.push_back(f + ":loaded"); });
    ev.loadFailed.subscribe([this, f](std::string, int c) { got.push_back(f + ":load-failed " + std::to_string(c)); });
    ev.displayed.subscribe([this, f](std::string) { got.push_back(f + ":displayed"); });
    ev.failedToDisplay.subscribe(
        [this, f](std::string, int c) { got.push_back(f + ":failed-to-display " + std::to_string(c)); });
    ev.clicked.subscribe([this, f](std::string) { got.push_back(f + ":clicked"); });
    ev.hidden.subscribe([this, f](std::string) { got.push_back(f + ":hidden"); });
    ev.reward.subscribe([this, f](std::string, AdReward) { got.push_back(f + ":reward"); });
  }
  // Rounds to whole frames instead of cutting off: 0.6 s gives 36 steps and 0.1 s gives 6, even
  // when the float division lands just below the whole number.
  void run(float seconds) {
    for (int n = static_cast<int>(seconds / kFrame + 0.5f); n > 0; --n) e.frame(kFrame);
  }
  // Starts from config() each time, so a tweak made earlier in a test does not carry over. The
  // plain function pointer means only lambdas without captures can be passed.
  void set(void (*tweak)(AdConfig&)) {
    AdConfig c = config();
    tweak(c);
    sdk->configure(c);
  }
  using Lines = std::vector<std::string>;
};

}  // namespace

TEST_F(SdkFixture, EventsComeInTheFrameNeverInsideTheCall) {
  set([](AdConfig& c) { c.latency = 0; });
  // With zero latency the answer is due at once, which is the case where an SDK could be tempted
  // to call back from inside the load. Both the event list and the ready flag must wait for the
  // next frame.
  sdk->loadInterstitial(kUnitI);
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(sdk->isInterstitialReady(kUnitI));
  e.frame(kFrame);
  EXPECT_EQ(got, (Lines{"interstitial:loaded"}));
  EXPECT_TRUE(sdk->isInterstitialReady(kUnitI));
  // A handler that calls the SDK again gets its answer in a later frame, not re-entrantly.
  int depth = 0;
  sdk->interstitialEvents.displayed.subscribe([&](std::string) {
    ++depth;
    sdk->closeFullScreen();
    EXPECT_EQ(depth, 1);
    --depth;
  });
  sdk->showInterstitial(kUnitI);
  // No frame has run since the show, so the list still holds just the loaded event. The displayed
  // event is not delivered from inside showInterstitial.
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(SdkFixture, EventOrderOfEachFullScreenFormat) {
  struct Case {
    const char* name;
    bool rewarded;
    bool autoClose;
    float closeAt;  // seconds after the show to press close; 0 = never
    Lines events;
  };
  const Case cases[] = {
      {"interstitial closed", false, false, 2.5f, {"interstitial:loaded", "interstitial:displayed", "interstitial:hidden"}},
      {"interstitial closes by itself", false, true, 0,
       {"interstitial:loaded", "interstitial:displayed", "interstitial:hidden"}},
      {"rewarded watched", true, false, 5.5f, {"rewarded:loaded", "rewarded:displayed", "rewarded:reward", "rewarded:hidden"}},
      {"rewarded closes by itself after the reward", true, true, 0,
       {"rewarded:loaded", "rewarded:displayed", "rewarded:reward", "rewarded:hidden"}},
      {"rewarded closed early", true, false, 1.f, {"rewarded:loaded", "rewarded:displayed", "rewarded:hidden"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    got.clear();
    AdConfig cfg = config();
    cfg.watchAuto = c.autoClose;
    sdk->configure(cfg);
    c.rewarded ? sdk->loadRewarded(kUnitR) : sdk->loadInterstitial(kUnitI);
    // 36 frames, just over the configured latency of 0.5 s, so the load has been answered before
    // the show.
    run(0.6f);
    c.rewarded ? sdk->showRewarded(kUnitR) : sdk->showInterstitial(kUnitI);
    // Checked before another frame runs: a show takes the ad out of the ready state at once, not
    // when its displayed event arrives.
    EXPECT_FALSE(c.rewarded ? sdk->isRewardedReady(kUnitR) : sdk->isInterstitialReady(kUnitI)) << "used up";
    if (c.closeAt > 0) {
      // The times straddle the limits. 2.5 s is past the interstitial's two-second wait and 5.5 s
      // is late enough for the reward, while 1 s closes the rewarded ad before it is earned.
      run(c.closeAt);
      sdk->closeFullScreen();
    }
    // Long enough for the self-closing cases to finish. For the rewarded ad closed early it also
    // shows that no reward turns up after the hidden event.
    run(6.f);
    EXPECT_EQ(got, c.events);
    EXPECT_FALSE(sdk->fullScreenShowing());
  }
}

TEST_F(SdkFixture, InterstitialCloseButtonWaitsTwoSeconds) {
  sdk->loadInterstitial(kUnitI);
  run(0.6f);
  sdk->showInterstitial(kUnitI);
  run(1.5f);
  sdk->closeFullScreen();  // no button yet
  run(0.1f);
  EXPECT_TRUE(sdk->fullScreenShowing());
  // Brings the total since the show to 1.5 + 0.1 + 0.5 = 2.1 s, just past the wait. The early
  // press was dropped, not remembered, since the ad was still up at 1.6 s.
  run(0.5f);
  sdk->closeFullScreen();
  run(0.1f);
  EXPECT_FALSE(sdk->fullScreenShowing());
}

TEST_F(SdkFixture, FillAndFailureSettingsAreHonoured) {
  // No fill: every load fails with the no-fill code; nothing is ready, a show fails.
  set([](AdConfig& c) { c.fill.fill(0.f); });
  sdk->loadRewarded(kUnitR);
  run(0.6f);
  sdk->showRewarded(kUnitR);
  run(0.1f);
  // Two different codes: 204 comes from the load that found no ad, -24 from showing a unit that
  // has nothing ready.
  EXPECT_EQ(got, (Lines{"rewarded:load-failed 204", "rewarded:failed-to-display -24"}));
  // Every show failing to display.
  got.clear();
  set([](AdConfig& c) { c.displayFail = 1.f; });
  sdk->loadInterstitial(kUnitI);
  run(0.6f);
  sdk->showInterstitial(kUnitI);
  run(0.1f);
  EXPECT_EQ(got, (Lines{"interstitial:loaded", "interstitial:failed-to-display -23"}));
  // A show that fails still uses the ad up, so a caller has to load again before the next attempt.
  EXPECT_FALSE(sdk->isInterstitialReady(kUnitI));
  // A well-formed unit is needed.
  got.clear();
  set([](AdConfig&) {});
  sdk->loadInterstitial("not-a-unit");
  run(0.6f);
  // A malformed id is also answered through the load-failed event, with its own code, so callers
  // have one path for load errors.
  EXPECT_EQ(got, (Lines{"interstitial:load-failed -5"}));
}

TEST_F(SdkFixture, FillRateIsSeededAndRepeats) {
  // Plays 200 loads under one seed and writes one character for each, 1 for filled and 0 for not.
  // Configuring at the start restarts the random sequence, which is what makes two runs with the
  // same seed comparable.
  auto outcomes = [&](uint64_t seed) {
    AdConfig c = config();
    c.fill.fill(0.5f);
    c.latency = 0;
    c.seed = seed;
    sdk->configure(c);
    std::string out;
    for (int i = 0; i < 200; ++i) {
      got.clear();
      sdk->loadInterstitial(kUnitI);
      e.frame(kFrame);
      // at(0) throws if the frame delivered nothing, so a missing answer is not counted as a
      // failed load.
      out += got.at(0) == "interstitial:loaded" ? '1' : '0';
      if (sdk->isInterstitialReady(kUnitI)) {
        sdk->showInterstitial(kUnitI);
        // Just past the close button's two seconds. Each filled ad is shown and closed so that the
        // next load starts with nothing ready and nothing on screen.
        run(2.1f);
        sdk->closeFullScreen();
        e.frame(kFrame);
      }
    }
    return out;
  };
  std::string a = outcomes(7), b = outcomes(7), c = outcomes(8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  long filled = std::count(a.begin(), a.end(), '1');
  // 200 loads at one half give 100 on average with a standard deviation of about 7, so 70 and 130
  // lie more than four deviations out. The fixed seed keeps the result the same on each run.
  EXPECT_GT(filled, 70);
  EXPECT_LT(filled, 130);
}

TEST_F(SdkFixture, ForcedOutcomesAreUsedUpInOrderFirst) {
  set([](AdConfig& c) {
    c.latency = 0;
    c.forcedLoads = {"nofill", "fill", "fill"};
    c.forcedShows = {"fail", "ok"};
    c.watchAuto = true;
  });
  for (int i = 0; i < 3; ++i) {
    sdk->loadInterstitial(kUnitI);
    e.frame(kFrame);
    // The first load is forced to fail, so no show is made and the forced "fail" stays for the
    // second round. The third round then takes "ok", and the ad closes itself within the 2.2 s.
    if (sdk->isInterstitialReady(kUnitI)) sdk->showInterstitial(kUnitI);
    run(2.2f);
  }
  EXPECT_EQ(got, (Lines{"interstitial:load-failed 204", "interstitial:loaded", "interstitial:failed-to-display -23",
                        "interstitial:loaded", "interstitial:displayed", "interstitial:hidden"}));
}

TEST_F(SdkFixture, BannerAndRectangleViews) {
  sdk->createBanner(config().units[0], BannerPosition::BottomCenter);
  sdk->showBanner(config().units[0]);
  sdk->createMRec(config().units[1], MRecPosition::Centered);
  // Hidden before its load is answered. The wish has to survive the load, so after 0.6 s the
  // banner is visible and the rectangle is not.
  sdk->hideMRec(config().units[1]);
  EXPECT_FALSE(sdk->viewVisible(AdFormat::Banner)) << "nothing to show before the load";
  run(0.6f);
  EXPECT_TRUE(sdk->viewVisible(AdFormat::Banner));
  EXPECT_FALSE(sdk->viewVisible(AdFormat::MRec));
  sdk->showMRec(config().units[1]);
  sdk->hideBanner(config().units[0]);
  // Hiding a view that is already hidden must change nothing.
  sdk->hideBanner(config().units[0]);
  EXPECT_TRUE(sdk->viewVisible(AdFormat::MRec));
  EXPECT_FALSE(sdk->viewVisible(AdFormat::Banner));
  // Without fill the views stay empty.
  set([](AdConfig& c) { c.fill.fill(0.f); });
  sdk->createBanner(config().units[0], BannerPosition::BottomCenter);
  sdk->showBanner(config().units[0]);
  run(0.6f);
  EXPECT_FALSE(sdk->viewVisible(AdFormat::Banner));
}

TEST(AdConfigForm, ShippedFileIsWellFormed) {
  std::string err;
  auto c = loadAdConfig(std::filesystem::path(VEGGO_CONTENT_DIR) / "config" / "ads.json", err);
  ASSERT_TRUE(c) << err;
  EXPECT_TRUE(isValidSdkKey(c->sdkKey));
}

TEST(AdConfigForm, MalformedValuesAreRefusedNamingTheField) {
  // Each bad case below is this file with one value changed. The key has 84 + 2 = 86 characters
  // and includes both punctuation marks that are allowed; fill leaves out the rectangle to show
  // that it defaults to 1.
  const nlohmann::json good = {
      {"version", 1},
      {"sdkKey", std::string(84, 'a') + "-_"},
      {"units", {{"banner", "0123456789abcdef"}, {"mrec", "1123456789abcdef"}, {"interstitial", "2123456789abcdef"},
                 {"rewarded", "3123456789abcdef"}}},
      {"fill", {{"banner", 1}, {"rewarded", 0.5}}},
      {"latency", 0.2},
      {"forced", {{"loads", {"fill", "nofill"}}, {"shows", {"ok"}}}},
  };
  std::string err;
  auto ok = parseAdConfig(good, err);
  ASSERT_TRUE(ok) << err;
  EXPECT_FLOAT_EQ(ok->fill[static_cast<int>(AdFormat::Rewarded)], 0.5f);
  EXPECT_FLOAT_EQ(ok->fill[static_cast<int>(AdFormat::MRec)], 1.f);

  struct Case {
    const char* pointer;  // JSON pointer of the value to change
    nlohmann::json value;
    const char* field;    // the field the message must name
  };
  // Mostly near misses: a key one character short or with a plus sign, a unit id in capitals, of
  // 15 digits or with a g, and a closeDelay of 31 where 30 is accepted.
  const Case cases[] = {
      {"/version", 2, "version"},
      {"/sdkKey", std::string(85, 'a'), "sdkKey"},
      {"/sdkKey", std::string(85, 'a') + "+", "sdkKey"},
      {"/sdkKey", 5, "sdkKey"},
      {"/units/banner", "0123456789ABCDEF", "units.banner"},
      {"/units/mrec", "123456789abcdef", "units.mrec"},
      {"/units/interstitial", "0123456789abcdeg", "units.interstitial"},
      {"/units/rewarded", "0123456789abcdef", "units.rewarded"},  // same as the banner's
      {"/fill/banner", 1.5, "fill.banner"},
      {"/fill/poster", 1, "fill.poster"},
      {"/latency", -1, "latency"},
      {"/displayFail", "often", "displayFail"},
      {"/forced/loads/1", "maybe", "forced.loads[1]"},
      {"/seed", -3, "seed"},
      {"/closeDelay", 31, "closeDelay"},
      {"/closeDelay", 1e30, "closeDelay"},
      {"/rewardLength", 3600, "rewardLength"},
      {"/rewardLength", -0.5, "rewardLength"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    nlohmann::json j = good;
    // Assigning through a JSON pointer creates keys that are absent, so fields the good file
    // leaves out, such as seed or closeDelay, can be tested too.
    j[nlohmann::json::json_pointer(c.pointer)] = c.value;
    err.clear();
    EXPECT_FALSE(parseAdConfig(j, err));
    // The quotes are part of the search, so a message that names only 'fill' does not pass for
    // 'fill.banner'.
    EXPECT_NE(err.find(std::string("'") + c.field + "'"), std::string::npos) << err;
  }
  nlohmann::json noUnits = good;
  noUnits.erase("units");
  EXPECT_FALSE(parseAdConfig(noUnits, err));
  EXPECT_NE(err.find("'units'"), std::string::npos) << err;
}

TEST(AdConfigForm, CommandLineOverrides) {
  struct Case {
    const char* text;
    bool ok;
    const char* errorPart;
  };
  const Case cases[] = {
      {"fill=0", true, ""},
      {"fill.rewarded=0.25,latency=3", true, ""},
      {"loads=nofill/fill,shows=fail,seed=9,watch=auto", true, ""},
      {"fill=2", false, "fill"},
      {"fill.poster=1", false, "poster"},
      {"latency=-1", false, "latency"},
      {"closeDelay=30,rewardLength=0", true, ""},
      {"closeDelay=1e9", false, "closeDelay"},
      {"rewardLength=30.5", false, "rewardLength"},
      {"loads=nofill/maybe", false, "loads"},
      {"watch=sometimes", false, "watch"},
      {"colour=red", false, "colour"},
      {"fill", false, "KEY=VALUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AdConfig cfg = config();
    AdConfig before = cfg;
    std::string err;
    EXPECT_EQ(applyAdOverrides(cfg, std::string("latency=7,") + c.text, err), c.ok) << err;
    // Each text is prefixed with a valid latency=7. When a later part is bad the latency must
    // still be the 0.5 from config(), which proves that the overrides apply all together or not at
    // all.
    if (!c.ok) {
      EXPECT_NE(err.find(c.errorPart), std::string::npos) << err;
      EXPECT_FLOAT_EQ(cfg.latency, before.latency) << "nothing changes when a part is bad";
    }
  }
  AdConfig cfg = config();
  std::string err;
  // Commas separate settings and slashes separate the entries of a list. fill=0 covers all the
  // formats and fill.banner=1 lifts the banner alone, so index 0 ends at 1 and index 3 at 0.
  ASSERT_TRUE(applyAdOverrides(cfg, "fill=0,fill.banner=1,loads=nofill/fill,watch=auto,seed=9", err));
  EXPECT_FLOAT_EQ(cfg.fill[0], 1.f);
  EXPECT_FLOAT_EQ(cfg.fill[3], 0.f);
  EXPECT_EQ(cfg.forcedLoads, (std::vector<std::string>{"nofill", "fill"}));
  EXPECT_TRUE(cfg.watchAuto);
  EXPECT_EQ(cfg.seed, 9u);
}
