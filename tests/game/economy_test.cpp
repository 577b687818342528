// Coins, the result screens, the skin collection with its gacha, and the skin panel's pieces.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "engine/adsdk/adsdk.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/io/settings.h"
#include "engine/io/size_limit_vfs.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/GameSetup.h"
#include "game/ads/MAXAdManager.h"
#include "game/ads/MAXBannerManager.h"
#include "game/ads/MAXInsteManager.h"
#include "game/ads/MAXRectanManager.h"
#include "game/ads/MAXRewardManager.h"
#include "game/economy/CoinEffectCtrl.h"
#include "game/economy/ContinuePanel.h"
#include "game/economy/GameParameter.h"
#include "game/economy/LevelComplete.h"
#include "game/economy/LevelFail.h"
#include "game/economy/LocalTimeText.h"
#include "game/economy/PageScrollRect.h"
#include "game/economy/SkinNames.h"
#include "game/economy/SkinSelector.h"
#include "game/base/GameContext.h"
#include "game/base/UI.h"
#include "game/services/AudioManager.h"
#include "game/services/ButtonNotice.h"
#include "game/world/WorldControl.h"
#include "support/ad_manager.h"

namespace veggo {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
constexpr float kDt = 1.f / 60.f;

std::chrono::system_clock::time_point localTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

std::string allOwned(int n) {
  std::string s = "True";
  for (int i = 1; i < n; ++i) s += ",True";
  return s;
}

// The wallet, the skin selector with 51 skin buttons on four pages, and the coin effect panel,
// built in code on one engine. `store` may be a file store to survive a "kill".
class Economy : public testing::Test {
 protected:
  std::unique_ptr<eng::Engine> engine;
  eng::SettingsStore* store = nullptr;
  GameParameter* gp = nullptr;
  SkinSelector* ss = nullptr;
  CoinEffectCtrl* fx = nullptr;
  eng::Text* walletText = nullptr;
  eng::Object* badge = nullptr;
  std::vector<eng::Button*> buttons;
  std::vector<eng::Object*> skins;
  std::map<std::string, int> writes;  // key -> number of writes since build

  void SetUp() override {
    eng::Log::setEcho(false);
    registerGameComponents();
  }
  void TearDown() override {
    if (engine) engine->clear();
    eng::sizeLimitVfs(0);
  }

  void makeEngine(std::unique_ptr<eng::SettingsStore> s = nullptr) {
    if (engine) engine->clear();
    engine = std::make_unique<eng::Engine>();
    auto* settings = engine->addSubsystem<eng::Settings>(s ? std::move(s) : std::make_unique<eng::SettingsStore>());
    store = &settings->store();
    engine->addSubsystem<eng::Tweens>();
    store->setListeners([this](std::string_view k, const eng::SettingValue&) { ++writes[std::string(k)]; }, nullptr);
    // An empty scene to reload, so the screens' reloads can be seen as a pending load.
    engine->setSceneBuilder([](eng::Engine&, const std::string&) { return true; });
    engine->loadSceneNow("Test");
  }

  eng::Text* text(eng::Object* parent, const char* name) {
    return engine->constructObject(name, parent)->addComponent<eng::Text>();
  }
  eng::Button* buttonObj(eng::Object* parent, const char* name) {
    eng::Object* o = engine->constructObject(name, parent);
    o->addComponent<eng::Image>();
    return o->addComponent<eng::Button>();
  }

  // Builds the objects; the first frame runs on the first step().
  void build(int skinCount = kSkinCount) {
    if (!engine) makeEngine();
    eng::Engine& e = *engine;
    buttons.clear();
    skins.clear();
    eng::Object* root = e.constructObject("Economy");
    gp = root->addComponent<GameParameter>();
    ss = root->addComponent<SkinSelector>();
    walletText = text(root, "Coins");
    gp->storedCoinTexts = {walletText};
    gp->getCoinText = text(root, "GetCoin");
    badge = e.constructObject("Badge", root);
    gp->notificationBadge = badge;

    ss->SkinPanel = e.constructObject("SkinPanel", root);
    ss->NewGetPanel = e.constructObject("NewGetPanel", root);
    ss->NewGetPanel->setActive(false);
    ss->gachaCostText = text(root, "GachaCost");
    ss->skinPanelAdGetCoinText = text(root, "AdGetCoin");
    ss->skinNameText = text(root, "SkinName");
    ss->newGetNameText = text(root, "NewGetName");
    ss->buyButton = buttonObj(root, "buyButton");
    ss->openSkinPanelButton = buttonObj(root, "openSkinPanelButton");
    ss->closeSkinPanelButton = buttonObj(root, "closeSkinPanelButton");
    ss->closeNewGetPanelButton = buttonObj(ss->NewGetPanel.get(), "closeNewGetPanelButton");
    ss->skinPanelAdGetCoinButton = buttonObj(root, "skinPanelAdGetCoinButton");
    ss->timeTextOverray = e.constructObject("TimeTextOverray", root);
    ss->adGetRemainingTimeText = text(ss->timeTextOverray.get(), "RemainingTime");
    ss->selectBG = e.constructObject("SelectBG", root);
    eng::Object* content = e.constructObject("Content", ss->SkinPanel.get());
    for (int p = 0; p < 4; ++p) ss->pageList.push_back(e.constructObject("Page" + std::to_string(p), content));
    for (int i = 0; i < skinCount; ++i) {
      char name[24];
      std::snprintf(name, sizeof name, "SkinButton%02d", i);
      eng::Button* b = buttonObj(ss->pageList[std::min(i / 16, 3)].get(), name);
      eng::Object* lock = e.constructObject("LockBG", &b->object());
      lock->setActive(false);
      buttons.push_back(b);
      ss->skinButtons.push_back(b);
      eng::Object* skin = e.constructObject(std::string("Skin") + (name + 10), root);
      skins.push_back(skin);
      ss->skinObjects.push_back(skin);
      ss->tableVegImg.push_back(e.constructObject("Table", root));
      ss->tableVegImgNext.push_back(e.constructObject("TableNext", root));
      ss->newGetVegImg.push_back(e.constructObject("NewGet", root));
    }
    e.finishConstruction(root);

    eng::Object* panel = e.constructObject("CoinEffect");
    fx = panel->addComponent<CoinEffectCtrl>();
    eng::Object* bg = e.constructObject("WalletBG", panel);
    fx->coinBG = &bg->transform();
    fx->coinIcon = &e.constructObject("CoinIcon", bg)->transform();
    eng::Object* container = e.constructObject("CoinFx", panel);
    fx->coinFxContainer = &container->transform();
    for (int i = 0; i < 10; ++i) fx->coinFx.push_back(&e.constructObject("Coin", container)->transform());
    panel->setActive(false);  // never shown before the first payout
    e.finishConstruction(panel);
    ss->coinEffectCtrl = nullptr;
    writes.clear();
  }

  void step(float secondsToRun) {
    int n = static_cast<int>(secondsToRun / kDt + 0.5f);
    for (int i = 0; i < n; ++i) engine->frame(kDt);
  }
  int coin() const { return gp->storedCoin.value(); }

  // A store file on a disk with room for the file and a little more (the store's size limit).
  static std::unique_ptr<eng::SettingsStore> storeOnASmallDisk(const fs::path& file) {
    setenv("VEGGO_STORE_MAX_BYTES", "60000", 1);
    auto s = std::make_unique<eng::SettingsStore>(file);
    unsetenv("VEGGO_STORE_MAX_BYTES");
    return s;
  }
  // Fills that disk until a write fails; with `toTheLastPage`, then small writes until one of
  // them fails too (a big write that failed can leave room for a small one).
  void fillTheDisk(bool toTheLastPage = false) {
    for (size_t bytes : {size_t{3000}, size_t{10}}) {
      if (bytes < 3000 && !toTheLastPage) break;
      bool full = false;
      for (int i = 0; i < 40 && !full; ++i) {
        store->setString("filler" + std::to_string(bytes) + "-" + std::to_string(i), std::string(bytes, 'x'));
        full = store->health() == eng::SettingsStore::Health::Full;
      }
      ASSERT_TRUE(full) << "the disk did not fill with writes of " << bytes << " bytes";
    }
  }
};

// ---------------------------------------------------------------- wallet and ladder

TEST_F(Economy, FirstLaunchIsAnEmptyWalletOnTheFirstStepWithTheBadgeHidden) {
  build();
  step(kDt);
  EXPECT_EQ(coin(), 0);
  EXPECT_EQ(walletText->text, "0");
  EXPECT_EQ(ss->gachaCostText->text, "50");
  EXPECT_EQ(ss->skinPanelAdGetCoinText->text, "+30");
  EXPECT_FALSE(badge->activeSelf());
  EXPECT_EQ(writes["coin"], 1);  // the loaded wallet is written back even though it did not change
  EXPECT_EQ(store->getInt("coin", -1), 0);
  // Only skin 0 owned and worn, its name shown, the draw button there, no cool-down.
  EXPECT_EQ(ss->lockSkinButtons.size(), 50u);
  EXPECT_EQ(ss->currentSkinNum, 0);
  EXPECT_EQ(ss->skinNameText->text, "Veggo");
  EXPECT_TRUE(ss->buyButton->object().activeSelf());
  EXPECT_FALSE(ss->timeTextOverray->activeSelf());
  EXPECT_TRUE(skins[0]->activeSelf());
  EXPECT_FALSE(skins[1]->activeSelf());
}

TEST_F(Economy, BadgeShowsAtExactlyThePriceWhileASkinIsLocked) {
  struct Case {
    int coins;
    bool everyOwned;
    bool shown;
  } cases[] = {{49, false, false}, {50, false, true}, {5000, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    makeEngine();
    store->setInt("coin", c.coins);
    if (c.everyOwned) store->setString("unlockedData", allOwned(kSkinCount));
    build();
    step(kDt);
    EXPECT_EQ(badge->activeSelf(), c.shown);
    EXPECT_EQ(ss->buyButton->object().activeSelf(), !c.everyOwned);
  }
}

TEST_F(Economy, LadderStepsGiveThePriceAndTheBonusAndAStepOutsideIsClamped) {
  struct Case {
    int stored, step, price, bonus;
  } cases[] = {{0, 0, 50, 30}, {9, 9, 160, 100}, {10, 10, 180, 110}, {49, 49, 630, 380}, {60, 49, 630, 380},
               {-3, 0, 50, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    makeEngine();
    store->setInt("gachaCostIndex", c.stored);
    build();
    eng::LogCapture log;
    step(kDt);
    EXPECT_EQ(gp->gachaCostIndex, c.step);
    EXPECT_EQ(ss->gachaCostText->text, std::to_string(c.price));
    EXPECT_EQ(ss->skinPanelAdGetCoinText->text, "+" + std::to_string(c.bonus));
    EXPECT_EQ(log.texts(eng::LogLevel::Warning).size(), c.stored == c.step ? 0u : 1u);
  }
}

// Every step of both ladders is a price or a bonus the player meets: the ladders never fall from
// one step to the next, and their sums are those of the design's table, so no step is off.
TEST(Ladders, RiseStepByStepAndAddUpToTheDesignsTotals) {
  long prices = 0, bonuses = 0;
  for (int i = 0; i < GameParameter::kLadderSteps; ++i) {
    SCOPED_TRACE(i);
    prices += GameParameter::kGachaCosts[i];
    bonuses += GameParameter::kAdGetCoins[i];
    if (i == 0) continue;
    EXPECT_GT(GameParameter::kGachaCosts[i], GameParameter::kGachaCosts[i - 1]);
    EXPECT_GE(GameParameter::kAdGetCoins[i], GameParameter::kAdGetCoins[i - 1]);
  }
  EXPECT_EQ(prices, 17210);
  EXPECT_EQ(bonuses, 10330);
}

TEST_F(Economy, TheFiftiethDrawUnlocksTheLastSkinAndTheLadderStaysOnItsLastStep) {
  makeEngine();
  std::string data = allOwned(kSkinCount - 1) + ",False";
  store->setString("unlockedData", data);
  store->setInt("gachaCostIndex", 49);
  store->setInt("coin", 1000);
  build();
  step(kDt);
  ss->BuyGacha();
  EXPECT_EQ(coin(), 1000 - 630);
  EXPECT_EQ(ss->currentSkinNum, 50);
  EXPECT_EQ(store->getInt("gachaCostIndex"), 49);
  EXPECT_EQ(ss->gachaCostText->text, "630");
  EXPECT_EQ(store->getString("unlockedData"), allOwned(kSkinCount));
  EXPECT_FALSE(ss->buyButton->object().activeSelf());
  EXPECT_TRUE(ss->lockSkinButtons.empty());
}

// ---------------------------------------------------------------- lock state and the worn skin

// A lock string of the wrong length keeps the owned skins it names, and no draw writes back
// fewer owned skins than were stored.
TEST_F(Economy, ALockStringOfTheWrongLengthKeepsTheOwnedSkinsItNames) {
  auto owned = [](const std::string& data) {
    int n = 0;
    for (size_t at = 0; (at = data.find("True", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  struct Case {
    const char* name;
    std::string data;
    std::vector<int> ownedSkins;  // besides skin 0
  } cases[] = {
      {"short", "True,False,True,True", {2, 3}},
      {"long", allOwned(10), {}},  // 60 entries, see below
  };
  for (int i = 10; i < 60; ++i) cases[1].data += i % 2 ? ",True" : ",False";
  for (int i = 1; i < 10; ++i) cases[1].ownedSkins.push_back(i);
  for (int i = 11; i < 51; i += 2) cases[1].ownedSkins.push_back(i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeEngine();
    store->setInt("coin", 1000);
    store->setString("unlockedData", c.data);
    build();
    step(kDt);
    for (int skin : c.ownedSkins) EXPECT_FALSE(ss->isLocked(skin)) << skin;
    EXPECT_EQ(ss->lockSkinButtons.size(), 50u - c.ownedSkins.size());
    ss->BuyGacha();
    std::string after = store->getString("unlockedData");
    EXPECT_EQ(owned(after), owned(c.data) + 1) << after;
    for (int skin : c.ownedSkins) EXPECT_FALSE(ss->isLocked(skin)) << skin;
  }
}

TEST_F(Economy, LockStateStringsAreReadStrictly) {
  struct Case {
    std::string data;
    size_t locked;
    bool warned;
  } cases[] = {
      {"True,False", 50, true},                                   // two entries for 51 buttons
      {allOwned(52), 0, true},                                     // written for more skins: kept
      {allOwned(50) + ",true", 1, false},                          // lower case counts as locked
      {allOwned(51), 0, false},                                    // every skin owned
      {"False" + allOwned(51).substr(4), 0, false},                // skin 0 is always owned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.substr(0, 20));
    makeEngine();
    store->setString("unlockedData", c.data);
    eng::LogCapture log;
    build();
    EXPECT_EQ(ss->lockSkinButtons.size(), c.locked);
    EXPECT_EQ(log.contains("スキンのセーブデータが不正です。デフォルトデータを使用します。"), c.warned);
    EXPECT_EQ(ss->buyButton->object().activeSelf(), c.locked > 0);
    EXPECT_EQ(store->getString("unlockedData"), c.data);  // not rewritten until a draw
  }
  makeEngine();
  store->setString("unlockedData", "True,False");
  eng::LogCapture log;
  build();
  EXPECT_TRUE(log.contains("dataLength: 2"));
}

TEST_F(Economy, ADrawBelowThePriceChangesNothingButTheLogLine) {
  makeEngine();
  store->setInt("coin", 49);
  build();
  step(kDt);
  writes.clear();
  eng::LogCapture log;
  ss->BuyGacha();
  EXPECT_EQ(log.texts(), std::vector<std::string>{"lockCount:50 has:FalsecanTap:False"});
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(coin(), 49);
  EXPECT_FALSE(ss->NewGetPanel->activeSelf());
}

// Short of coins the press is not lost on the player: the price shakes and the miss sound plays
// (without using up the once-per-load failure sound); nothing is stored.
TEST_F(Economy, ADrawShortOfCoinsShakesThePriceAndPlaysTheMissSound) {
  makeEngine();
  store->setInt("coin", 49);
  eng::Audio* audio = eng::Audio::of(*engine);
  eng::Object* sound = engine->constructObject("AudioManager");
  sound->addComponent<eng::AudioSource>();
  auto* am = sound->addComponent<AudioManager>();
  am->gameover = {"sounds/gameover"};
  engine->finishConstruction(sound);
  build();
  step(kDt);
  writes.clear();
  const eng::Vec3 rest = ss->gachaCostText->transform().localPosition();
  ss->BuyGacha();
  step(0.1f);
  EXPECT_NE(ss->gachaCostText->transform().localPosition(), rest) << "the price shakes";
  ASSERT_EQ(audio->played().size(), 1u);
  EXPECT_EQ(audio->played()[0].clipId, "sounds/gameover");
  EXPECT_FALSE(am->isPlayGameOver) << "a miss later in this scene still sounds";
  step(0.5f);
  EXPECT_EQ(ss->gachaCostText->transform().localPosition(), rest);
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(coin(), 49);

  // With every skin owned there is no draw to refuse: no sound.
  makeEngine();
  store->setString("unlockedData", allOwned(kSkinCount));
  audio = eng::Audio::of(*engine);
  build();
  step(kDt);
  ss->BuyGacha();
  EXPECT_TRUE(audio->played().empty());
}

// The badge says whether a draw is affordable: a draw that raises the price asks it again.
TEST_F(Economy, TheBadgeIsAskedAgainWhenThePriceRises) {
  makeEngine();
  store->setInt("coin", 100);
  build();
  step(kDt);
  EXPECT_TRUE(badge->activeSelf());
  ss->BuyGacha();  // 50 left against a price of 60
  EXPECT_EQ(coin(), 50);
  EXPECT_EQ(gp->gachaCost.value(), 60);
  EXPECT_FALSE(badge->activeSelf());
}

TEST_F(Economy, ADrawUnlocksWearsAndStoresAllFourKeys) {
  makeEngine();
  store->setInt("coin", 75);
  build();
  step(kDt);
  eng::LogCapture log;
  ss->BuyGacha();
  EXPECT_TRUE(log.contains("lockCount:50 has:TruecanTap:True"));
  int won = ss->currentSkinNum;
  ASSERT_GT(won, 0);
  EXPECT_FALSE(ss->isLocked(won));
  EXPECT_TRUE(ss->NewGetPanel->activeSelf());
  EXPECT_EQ(ss->newGetNameText->text, kSkinNames[won].english);
  for (size_t i = 0; i < ss->newGetVegImg.size(); ++i)
    EXPECT_EQ(ss->newGetVegImg[i]->activeSelf(), static_cast<int>(i) == won) << "the prize panel shows skin " << i;
  EXPECT_TRUE(skins[won]->activeSelf());
  EXPECT_FALSE(skins[0]->activeSelf());
  EXPECT_EQ(store->getInt("coin"), 25);
  EXPECT_EQ(store->getInt("gachaCostIndex"), 1);
  EXPECT_EQ(store->getInt("skinNum"), won);
  std::string data = store->getString("unlockedData");
  EXPECT_EQ(data.substr(0, 4), "True");
  EXPECT_EQ(std::count(data.begin(), data.end(), ','), 50);
  EXPECT_EQ(ss->gachaCostText->text, "60");
  EXPECT_EQ(ss->lockSkinButtons.size(), 49u);
  EXPECT_FALSE(badge->activeSelf());  // 25 left, below the next price
  ss->closeNewGetPanelButton->click();
  EXPECT_FALSE(ss->NewGetPanel->activeSelf()) << "the prize panel's close button leaves it up";
}

// A draw and a change of skin reach the store file itself at once (not only its write-ahead
// log), so a power cut right after them keeps the skin.
TEST_F(Economy, ADrawAndAChangeOfSkinAreSyncedIntoTheFileAtOnce) {
  fs::path dir = fs::temp_directory_path() / ("veggo-econ-sync-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  { eng::SettingsStore(dir / "settings.db").setInt("coin", 1000); }
  makeEngine(std::make_unique<eng::SettingsStore>(dir / "settings.db"));
  build();
  step(kDt);
  auto logBytes = [&] {
    std::error_code ec;
    auto n = fs::file_size(dir / "settings.db-wal", ec);
    return ec ? 0 : n;
  };
  const std::pair<const char*, std::function<void()>> moves[] = {{"a draw", [&] { ss->BuyGacha(); }},
                                                                 {"skin 0 worn again", [&] { ss->SelectSkin(0); }}};
  for (const auto& [what, move] : moves) {
    SCOPED_TRACE(what);
    store->setInt("filler", store->getInt("filler") + 1);  // a commit in the log
    ASSERT_GT(logBytes(), 0u);
    move();
    EXPECT_EQ(logBytes(), 0u);
  }
  engine.reset();
  fs::remove_all(dir);
}

TEST_F(Economy, TappingTheWornSkinOrALockedOneDoesNothing) {
  makeEngine();
  std::string data = "True,True";  // skins 0 and 1 owned
  for (int i = 2; i < kSkinCount; ++i) data += ",False";
  store->setString("unlockedData", data);
  build();
  step(kDt);
  writes.clear();
  buttons[0]->click();  // worn already
  buttons[5]->click();  // locked
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(ss->currentSkinNum, 0);
  buttons[1]->click();
  EXPECT_EQ(ss->currentSkinNum, 1);
  EXPECT_EQ(store->getInt("skinNum"), 1);
  EXPECT_EQ(ss->selectBG->parent(), &buttons[1]->object());
}

TEST_F(Economy, AStoredSkinNumberThatIsNoOwnedSkinWearsSkinZero) {
  for (int bad : {-1, 51, 1000, 7}) {  // 7 is a skin, but a locked one
    makeEngine();
    store->setInt("skinNum", bad);
    build();
    eng::LogCapture log;
    step(kDt);
    EXPECT_EQ(ss->currentSkinNum, 0) << bad;
    EXPECT_EQ(log.texts(eng::LogLevel::Warning).size(), 1u) << bad;
  }
}

// ---------------------------------------------------------------- the bonus cool-down

TEST_F(Economy, BonusCoolDownRunsOnTheLocalClockAcrossARestartAndAClockSetBack) {
  // The device of the engine in use: each new engine starts from the one before it.
  auto dev = []() -> eng::Device& { return eng::Device::current(); };
  fs::path dir = fs::temp_directory_path() / ("veggo-econ-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto fileStore = [&] { return std::make_unique<eng::SettingsStore>(dir / "settings.db"); };
  dev().setClock(localTime(2026, 5, 1, 12, 0, 0));
  makeEngine(fileStore());
  build();
  step(kDt);
  ss->SkinPanelAdGetCoin();
  EXPECT_TRUE(ss->timeTextOverray->activeSelf());
  EXPECT_EQ(store->getString("lastTapTime"), "5/1/2026 12:00:00 PM");
  dev().advanceClock(seconds(1));
  step(1.f);
  EXPECT_EQ(ss->adGetRemainingTimeText->text, "29:59");

  // A restart at 12:29:59 still shows the overlay; the first tick after 12:30:00 hides it.
  dev().setClock(localTime(2026, 5, 1, 12, 29, 59));
  makeEngine(fileStore());
  build();
  EXPECT_TRUE(ss->timeTextOverray->activeSelf());
  step(kDt);
  dev().setClock(localTime(2026, 5, 1, 12, 30, 1));
  step(1.f);
  EXPECT_FALSE(ss->timeTextOverray->activeSelf());

  // The clock set back two hours: more than the cool-down remains; minutes and seconds show.
  dev().setClock(localTime(2026, 5, 1, 10, 0, 0));
  makeEngine(fileStore());
  build();
  step(kDt);
  step(1.f);
  EXPECT_TRUE(ss->timeTextOverray->activeSelf());
  EXPECT_EQ(ss->adGetRemainingTimeText->text, "30:00");
  fs::remove_all(dir);
}

TEST(LocalTimeText, EachLanguageWritesItsPatternAndReadsItBack) {
  auto t = localTime(2021, 5, 1, 9, 4, 6);
  struct Case {
    DisplayLanguage lang;
    const char* text;
  } cases[] = {{DisplayLanguage::Japanese, "2021/05/01 09:04:06"},
               {DisplayLanguage::Chinese, "2021/5/1 9:04:06"},
               {DisplayLanguage::English, "5/1/2021 9:04:06 AM"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLocalTime(t, c.lang), c.text);
    EXPECT_EQ(ParseLocalTime(c.text, c.lang), t);
  }
  EXPECT_EQ(FormatLocalTime(localTime(2021, 5, 1, 0, 0, 0), DisplayLanguage::English), "5/1/2021 12:00:00 AM");
  for (const char* bad : {"", "2021/05/01 09:04:06", "13/1/2021 1:00:00 AM", "2/30/2021 1:00:00 AM",
                          "5/1/2021 9:04:06 AM x", "5/1/2021 0:04:06 AM"})
    EXPECT_FALSE(ParseLocalTime(bad, DisplayLanguage::English)) << bad;
}

// The skin bonus's tap time is kept as local text; a restart reads it back to resume the
// cool-down, so every real time must come back whole: midnight and noon of the 12-hour clock, the
// last hour, the 31st, January, and a summer time where the clocks go forward.
TEST(LocalTimeText, TimesAtTheEdgesOfTheDayAndYearReadBackInEveryLanguage) {
  const char* oldTz = getenv("TZ");
  std::string keptTz = oldTz ? oldTz : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // a zone with summer time, without tzdata
  tzset();
  struct Case {
    const char* name;
    int y, mo, d, h, mi, s;
  } cases[] = {{"new year's midnight", 2021, 1, 1, 0, 0, 0},
               {"the last second of the year", 2021, 12, 31, 23, 59, 59},
               {"noon in summer time", 2021, 7, 15, 12, 30, 0},
               {"an afternoon on the 31st", 2022, 10, 31, 13, 5, 9},
               {"a leap day", 2024, 2, 29, 23, 0, 1}};
  for (const Case& c : cases) {
    auto t = localTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
    for (DisplayLanguage lang : {DisplayLanguage::Japanese, DisplayLanguage::Chinese, DisplayLanguage::English}) {
      std::string text = FormatLocalTime(t, lang);
      EXPECT_EQ(ParseLocalTime(text, lang), t) << c.name << ": " << text;
    }
  }
  EXPECT_EQ(FormatLocalTime(localTime(2021, 7, 15, 12, 30, 0), DisplayLanguage::English), "7/15/2021 12:30:00 PM");
  if (oldTz)
    setenv("TZ", keptTz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(Economy, AnUnreadableStoredTimeMeansNoCoolDown) {
  makeEngine();
  store->setString("lastTapTime", "2021/05/01 12:34:56");  // written by a Japanese device
  eng::LogCapture log;
  build();
  step(1.f + kDt);
  EXPECT_FALSE(ss->timeTextOverray->activeSelf());
  EXPECT_EQ(log.texts(eng::LogLevel::Warning).size(), 1u);
}

// ---------------------------------------------------------------- the coin effect

TEST_F(Economy, APayoutOfTwentyOnAHundredCountsUpInTheWindowAndStores120) {
  makeEngine();
  store->setInt("coin", 100);
  build();
  step(kDt);
  fx->GetCoinEffect(20);
  EXPECT_EQ(gp->getCoinText->text, "+20");
  EXPECT_TRUE(fx->object().activeSelf());
  EXPECT_TRUE(fx->coinFxContainer->object().activeSelf());
  step(0.68f);
  EXPECT_EQ(coin(), 100);
  step(0.3f);
  EXPECT_GT(coin(), 100);
  EXPECT_LT(coin(), 120);
  step(0.25f);
  EXPECT_EQ(coin(), 120);
  EXPECT_EQ(store->getInt("coin"), 120);
  EXPECT_FALSE(store->has("pendingCoin"));
  EXPECT_FALSE(fx->coinFxContainer->object().activeSelf());
  step(0.3f);
  EXPECT_EQ(fx->coinBG->localPosition(), (eng::Vec3{0, 0, 0}));  // the shake comes back to rest
}

TEST_F(Economy, ADrawAndASecondPayoutDuringACountUpAreChargedAndPaidInFull) {
  makeEngine();
  store->setInt("coin", 100);
  build();
  step(kDt);
  fx->GetCoinEffect(20);
  step(0.9f);
  ss->BuyGacha();  // price 50, in the middle of the count
  fx->GetCoinEffect(30);
  step(0.6f);
  fx->GetCoinEffect(0);
  step(1.5f);
  EXPECT_EQ(coin(), 100 + 20 - 50 + 30);
  EXPECT_EQ(store->getInt("coin"), 100);
  EXPECT_FALSE(store->has("pendingCoin"));
}

TEST_F(Economy, AKillDuringACountUpLosesNothingAndPaysNothingTwice) {
  fs::path dir = fs::temp_directory_path() / ("veggo-econ-kill-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  makeEngine(std::make_unique<eng::SettingsStore>(dir / "settings.db"));
  store->setInt("coin", 100);
  build();
  step(kDt);
  fx->GetCoinEffect(20);
  step(0.9f);
  int partly = store->getInt("coin");
  EXPECT_GT(partly, 100);
  EXPECT_EQ(partly + store->getInt("pendingCoin"), 120);
  engine.reset();  // the process dies here: no more frames, nothing flushed on purpose

  for (int run = 0; run < 2; ++run) {
    makeEngine(std::make_unique<eng::SettingsStore>(dir / "settings.db"));
    build();
    step(kDt);
    EXPECT_EQ(coin(), 120) << run;
    EXPECT_FALSE(store->has("pendingCoin"));
  }
  fs::remove_all(dir);
}

// What a kill at any frame of a count-up leaves in the store: every coin, counted into the wallet
// or still promised to the next start, down to the last one.
TEST_F(Economy, AtEveryFrameOfACountUpTheStoreHoldsEveryCoinCountedOrPromised) {
  makeEngine();
  store->setInt("coin", 100);
  build();
  step(kDt);
  fx->GetCoinEffect(20);
  for (int frame = 0; frame < 90; ++frame) {
    step(kDt);
    ASSERT_EQ(store->getInt("coin") + store->getInt("pendingCoin", 0), 120) << "frame " << frame;
  }
  EXPECT_FALSE(store->has("pendingCoin"));
}

TEST_F(Economy, CoinsStopAtTheLargestIntInsteadOfWrapping) {
  struct Case {
    const char* name;
    int coin, pending, payout;
  } cases[] = {
      {"stored wallet plus an unfinished payout", 2147483647, 20, 0},
      {"a count-up near the top", 2147483640, 0, 20},
      {"an unfinished payout on top of another", 2147483000, 2147483000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeEngine();
    store->setInt("coin", c.coin);
    if (c.pending) store->setInt("pendingCoin", c.pending);
    build();
    eng::LogCapture log;
    step(kDt);
    if (c.payout) fx->GetCoinEffect(c.payout);
    step(1.5f);
    EXPECT_EQ(coin(), 2147483647);
    EXPECT_EQ(store->getInt("coin"), 2147483647);
    EXPECT_FALSE(store->has("pendingCoin"));
    bool said = false;
    for (auto& t : log.texts(eng::LogLevel::Warning)) said |= t.find("full at 2147483647") != std::string::npos;
    EXPECT_TRUE(said);
  }
  // Below the top nothing is cut.
  makeEngine();
  store->setInt("coin", 2147483600);
  build();
  step(kDt);
  fx->GetCoinEffect(20);
  step(1.5f);
  EXPECT_EQ(coin(), 2147483620);
}

// A store on a disk that fills up during a count-up, then has room again: the wallet never
// shows or stores coins the file does not hold, and the next start pays exactly what was earned.
TEST_F(Economy, AFullDiskDuringACountUpNeitherMakesUpNorLosesCoins) {
  fs::path dir = fs::temp_directory_path() / ("veggo-econ-full-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  { eng::SettingsStore(dir / "settings.db").setInt("coin", 954); }
  makeEngine(storeOnASmallDisk(dir / "settings.db"));
  build();
  step(kDt);
  fx->GetCoinEffect(20);  // promised while there is room
  ASSERT_EQ(store->getInt("pendingCoin"), 20);
  fillTheDisk();
  step(0.85f);  // part of the count-up fails to reach the file
  EXPECT_EQ(coin(), store->getInt("coin")) << "the wallet shows what the file holds";
  EXPECT_EQ(coin() + store->getInt("pendingCoin"), 974);
  eng::sizeLimitVfs(0);  // room again for the rest of the count
  step(1.f);
  EXPECT_EQ(store->health(), eng::SettingsStore::Health::Ok);
  EXPECT_EQ(coin(), store->getInt("coin"));
  EXPECT_EQ(coin() + store->getInt("pendingCoin", 0), 974);
  engine.reset();
  makeEngine(std::make_unique<eng::SettingsStore>(dir / "settings.db"));
  build();
  step(kDt);
  EXPECT_EQ(coin(), 974);
  engine.reset();
  fs::remove_all(dir);
}

// A draw whose commit the disk refuses is undone whole: coins, price step, owned and worn skins
// are what the file holds, and a draw of the last locked skin gives the buy button back (with
// every skin owned there is no draw, and the failed writes leave the button hidden).
TEST_F(Economy, ADrawTheDiskCannotKeepIsUndoneWhole) {
  for (int owned : {1, kSkinCount - 1, kSkinCount}) {
    SCOPED_TRACE(std::to_string(owned) + " skins owned");
    fs::path dir = fs::temp_directory_path() / ("veggo-econ-draw-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
      eng::SettingsStore st(dir / "settings.db");
      st.setInt("coin", 1000);
      std::string lockState = allOwned(owned);
      for (int i = owned; i < kSkinCount; ++i) lockState += ",False";
      st.setString("unlockedData", lockState);
    }
    makeEngine(storeOnASmallDisk(dir / "settings.db"));
    build();
    step(kDt);
    const size_t locked = ss->lockSkinButtons.size();
    ASSERT_EQ(locked, static_cast<size_t>(kSkinCount - owned));
    fillTheDisk(true);
    ss->BuyGacha();
    ASSERT_EQ(store->health(), eng::SettingsStore::Health::Full);
    EXPECT_EQ(coin(), 1000);
    EXPECT_EQ(gp->gachaCostIndex, 0);
    EXPECT_EQ(gp->gachaCost.value(), gp->gachaCostList[0]) << "the next draw's price";
    EXPECT_EQ(gp->skinPanelAdGetCoin.value(), gp->adGetCoinList[0]) << "the skin panel's bonus";
    EXPECT_EQ(ss->lockSkinButtons.size(), locked);
    EXPECT_EQ(ss->currentSkinNum, 0);
    EXPECT_EQ(ss->buyButton->object().activeSelf(), owned < kSkinCount);
    engine.reset();
    eng::sizeLimitVfs(0);
    fs::remove_all(dir);
  }
}

// ---------------------------------------------------------------- paging

TEST_F(Economy, DragsTurnAtMostOnePageAndOnlyFromFivePixels) {
  build();
  step(kDt);
  eng::Object* view = engine->createObject("Pages");
  view->addComponent<eng::RectTransform>();
  eng::Object* content = engine->constructObject("Content", view);
  auto* crt = content->addComponent<eng::RectTransform>();
  content->addComponent<eng::GridLayout>()->setCellSize({1000, 880});
  engine->finishConstruction(content);
  auto* pager = view->addComponent<PageScrollRect>();
  pager->content = crt;
  pager->onCreate();
  EXPECT_FLOAT_EQ(pager->pageWidth, 1000.f);

  struct Case {
    int from;
    float d;
    int to;
  } cases[] = {{1, 4, 1},   {1, -4, 1}, {1, 5, 0},    {1, -5, 2},   {0, 300, 0},
               {3, -300, 3}, {0, -5000, 1}, {3, 5000, 2}, {2, -4.99f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.d));
    pager->movePageTo(c.from, false);
    eng::LogCapture log;
    pager->onBeginDrag({{500, 900}, {}});
    pager->onEndDrag({{500 + c.d, 900}, {}});
    EXPECT_EQ(pager->prevPageIndex, c.to);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"dragPageIndex" + std::to_string(c.from) + "pageIndex" +
                                                    std::to_string(c.to)});
    step(PageScrollRect::kSnapSeconds + 0.05f);
    EXPECT_NEAR(crt->anchoredPosition().x, -1000.f * c.to, 1e-3);
    EXPECT_EQ(ss->crntPage, c.to);
  }
  // A draw may send the view past the last page; the next drag starts from there.
  pager->movePageTo(5, true);
  step(0.5f);
  EXPECT_NEAR(crt->anchoredPosition().x, -5000.f, 1e-3);
  pager->onBeginDrag({{500, 900}, {}});
  pager->onEndDrag({{520, 900}, {}});
  EXPECT_EQ(pager->prevPageIndex, 4);
}

TEST_F(Economy, OnlyTheShownPagesDotIsOn) {
  build();
  for (int p = 0; p < 4; ++p) {
    eng::Object* d = engine->createObject("Dot");
    ss->pageDots.push_back(d->addComponent<eng::Toggle>());
  }
  for (int page : {2, 0, 3}) {
    ss->updatePageDots(page);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ss->pageDots[i]->isOn, i == page) << page;
  }
}

// ---------------------------------------------------------------- names and result screens

TEST(SkinNames, TheFirstRowFollowsTheDisplayLanguage) {
  struct Case {
    eng::SystemLanguage lang;
    const char* first;
    const char* last;
  } cases[] = {{eng::SystemLanguage::Japanese, "ベッゴ", "死神"},
               {eng::SystemLanguage::ChineseTraditional, "菜宝", "死神"},
               {eng::SystemLanguage::Chinese, "菜宝", "死神"},
               {eng::SystemLanguage::Korean, "Veggo", "Reaper"},
               {eng::SystemLanguage::English, "Veggo", "Reaper"}};
  for (const Case& c : cases) {
    auto names = SkinNamesFor(displayLanguageFor(c.lang));
    ASSERT_EQ(names.size(), 51u);
    EXPECT_EQ(names.front(), c.first);
    EXPECT_EQ(names.back(), c.last);
  }
  auto zh = SkinNamesFor(DisplayLanguage::Chinese);
  EXPECT_EQ(zh[10], zh[30]);
}

TEST(LevelFailText, PercentIsRoundedDownInEachLanguage) {
  struct Case {
    float completed;
    DisplayLanguage lang;
    const char* line;
  } cases[] = {
      {0.f, DisplayLanguage::English, "0% Complete"},      {99.9f, DisplayLanguage::English, "99% Complete"},
      {100.f, DisplayLanguage::English, "100% Complete"},  {0.f, DisplayLanguage::Japanese, "0% コンプリート"},
      {99.9f, DisplayLanguage::Japanese, "99% コンプリート"}, {100.f, DisplayLanguage::Japanese, "100% コンプリート"},
      {0.f, DisplayLanguage::Chinese, "0% 已完成"},          {99.9f, DisplayLanguage::Chinese, "99% 已完成"},
      {100.f, DisplayLanguage::Chinese, "100% 已完成"},       {(1.f - 0.55f) * 100.f, DisplayLanguage::English, "45% Complete"},
  };
  for (const Case& c : cases) EXPECT_EQ(LevelFail::CompleteLine(c.completed, c.lang), c.line);
  EXPECT_EQ(displayLanguageFor(eng::SystemLanguage::ChineseTraditional), DisplayLanguage::Chinese);
}

// The three result screens with a world holding the level number.
class ResultScreens : public Economy {
 protected:
  WorldControl* world = nullptr;
  LevelComplete* complete = nullptr;
  LevelFail* fail = nullptr;
  ContinuePanel* offer = nullptr;
  UI* ui = nullptr;

  eng::Button* hiddenButton(eng::Object* parent, const char* name) {
    eng::Button* b = buttonObj(parent, name);
    b->object().setActive(false);
    return b;
  }

  // withWorld false: a scene without the level assembler.
  void buildScreens(bool withWorld = true) {
    if (!engine) makeEngine();
    store->setInt("currentlevel", 3);
    build();
    eng::Engine& e = *engine;
    eng::Object* w = nullptr;
    world = nullptr;
    if (withWorld) {
      w = e.constructObject("World");
      world = w->addComponent<WorldControl>();
      world->currentLevel = 3;
    }
    WorldControl::Instance = world;

    eng::Object* u = e.constructObject("UI");
    ui = u->addComponent<UI>();
    eng::Object* lc = e.constructObject("LevelComplete", u);
    complete = lc->addComponent<LevelComplete>();
    complete->tapToContinue = hiddenButton(lc, "tapToContinue");
    complete->tapToContinueOrange = hiddenButton(lc, "tapToContinueOrange");
    complete->clearAdGetCoinButton = hiddenButton(lc, "clearAdGetCoinButton");
    complete->clearAdGetCoinText = text(lc, "ClearAdGetCoin");
    lc->setActive(false);
    eng::Object* lf = e.constructObject("LevelFail", u);
    fail = lf->addComponent<LevelFail>();
    fail->failedAdGetCoinButton = buttonObj(lf, "failedAdGetCoinButton");
    fail->failedAdGetCoinText = text(lf, "FailedAdGetCoin");
    fail->continueButton = buttonObj(lf, "continueButton");
    lf->setActive(false);
    eng::Object* cl = e.constructObject("ContinueLevel", u);
    offer = cl->addComponent<ContinuePanel>();
    offer->noContinueButton = hiddenButton(cl, "noContinueButton");
    cl->setActive(false);
    ui->levelComplete = lc;
    ui->levelFail = lf;
    ui->continueLevel = cl;
    gp->LevelComplete = complete;
    gp->LevelFail = fail;
    if (w) e.finishConstruction(w);
    e.finishConstruction(u);
  }
  // The scene's "no video" notice, hidden.
  ButtonNotice* noVideoNotice() {
    eng::Object* n = engine->constructObject("NoVideoNotice");
    auto* notice = n->addComponent<ButtonNotice>();
    n->setActive(false);
    engine->finishConstruction(n);
    return notice;
  }
};

TEST_F(ResultScreens, TheLastIntLevelIsPlayedAgainRatherThanWrapping) {
  buildScreens();
  world->currentLevel = 2147483647;
  step(kDt);
  ui->levelComplete->setActive(true);
  step(kDt);
  EXPECT_EQ(world->currentLevel, 2147483647);
  EXPECT_EQ(store->getInt("currentlevel"), 2147483647);
}

TEST_F(ResultScreens, TheCompleteScreenStoresTheNextLevelAtOnceAndPaysTheLevelsCoins) {
  buildScreens();
  step(kDt);
  EXPECT_EQ(complete->clearAdGetCoinText->text, "+50");
  EXPECT_EQ(fail->failedAdGetCoinText->text, "+30");
  ui->levelComplete->setActive(true);
  step(kDt);
  EXPECT_EQ(store->getInt("currentlevel"), 4);
  EXPECT_EQ(world->currentLevel, 4);
  EXPECT_TRUE(fx->object().activeSelf());
  step(1.3f);
  EXPECT_EQ(coin(), 20);
  step(0.3f);
  EXPECT_TRUE(fx->coinFxContainer->object().activeSelf() == false);
  complete->DisplayButtons();
  EXPECT_TRUE(complete->clearAdGetCoinButton->object().activeSelf());
  EXPECT_TRUE(complete->tapToContinue->object().activeSelf());
  complete->loadNextScene();
  EXPECT_TRUE(engine->sceneLoadPending());
}

TEST_F(ResultScreens, ACompleteScreenInASceneWithoutALevelAssemblerStillPaysTheLevelsCoins) {
  buildScreens(false);
  step(kDt);
  ui->levelComplete->setActive(true);
  step(kDt);
  EXPECT_EQ(store->getInt("pendingCoin"), 20) << "promised at once, as with an assembler";
  EXPECT_EQ(store->getInt("currentlevel"), 3) << "no level to move on from";
  step(1.5f);
  EXPECT_EQ(coin(), 20);
  EXPECT_FALSE(store->has("pendingCoin"));
}

TEST_F(ResultScreens, TheTwoBonusRewardsPayTheirAmountsAndChangeTheirButtons) {
  buildScreens();
  step(kDt);
  ui->levelComplete->setActive(true);
  step(1.5f);
  complete->DisplayButtons();
  complete->ClearAdGetCoin();
  step(1.3f);
  EXPECT_EQ(coin(), 20 + 50);
  EXPECT_FALSE(complete->clearAdGetCoinButton->object().activeSelf());
  // Exactly one way on: the orange NEXT, not a second NEXT under it.
  EXPECT_TRUE(complete->tapToContinueOrange->object().activeSelf());
  EXPECT_FALSE(complete->tapToContinue->object().activeSelf());

  ui->levelFail->setActive(true);
  step(kDt);
  bool retryBefore = fail->continueButton->interactable;
  fail->FailedAdGetCoin();
  step(1.3f);
  EXPECT_EQ(coin(), 20 + 50 + 30);
  EXPECT_FALSE(fail->failedAdGetCoinButton->object().activeSelf());
  EXPECT_EQ(fail->continueButton->interactable, retryBefore);
}

// The skin panel opened over the complete screen gives it back whole when it closes: the wallet
// stays up and the payout label shows the level's coins again, not the panel's bonus. Opened
// from the title, closing still takes the wallet down.
TEST_F(ResultScreens, ClosingTheSkinPanelOverTheCompleteScreenLeavesThatScreenWhole) {
  buildScreens();
  step(kDt);
  ui->levelComplete->setActive(true);
  step(1.5f);
  ASSERT_EQ(gp->getCoinText->text, "+20");
  ss->OpenSkinPanel();
  ss->SkinPanelAdGetCoin();
  step(1.3f);
  EXPECT_EQ(gp->getCoinText->text, "+30");
  ss->CloseSkinPanel();
  EXPECT_TRUE(fx->object().activeSelf());
  EXPECT_EQ(gp->getCoinText->text, "+20");
  EXPECT_EQ(coin(), 50);

  makeEngine();
  buildScreens();
  step(kDt);
  ss->OpenSkinPanel();
  EXPECT_TRUE(fx->object().activeSelf());
  ss->CloseSkinPanel();
  EXPECT_FALSE(fx->object().activeSelf());
}

TEST_F(ResultScreens, ReviveSavesTheMissPointAndRetrySavesNothing) {
  buildScreens();
  step(kDt);
  world->LastCheckpoint = {42.5f, 3.f, 0.f};
  offer->Revive();
  EXPECT_FLOAT_EQ(store->getFloat("spawnPosX", -1), 42.5f);
  EXPECT_TRUE(engine->sceneLoadPending());

  makeEngine();
  buildScreens();
  step(kDt);
  store->remove("spawnPosX");
  world->LastCheckpoint = {42.5f, 3.f, 0.f};
  fail->SameScene();
  EXPECT_FALSE(store->has("spawnPosX"));
  EXPECT_TRUE(engine->sceneLoadPending());
}

TEST_F(ResultScreens, DecliningTheContinueShowsTheFailScreen) {
  buildScreens();
  step(kDt);
  ui->continueLevel->setActive(true);
  offer->DisplayTexts();
  EXPECT_TRUE(offer->noContinueButton->object().activeSelf());
  offer->levelFail();
  EXPECT_FALSE(ui->continueLevel->activeSelf());
  EXPECT_TRUE(ui->levelFail->activeSelf());
}

// With the ad manager: the reward actions of the three bonus buttons and the complete screen's
// interstitial pacing.
class WithAds : public ResultScreens {
 protected:
  MAXAdManager* ads = nullptr;
  void buildWithAds(float interval, bool testNoInste, std::unique_ptr<eng::SettingsStore> s = nullptr) {
    makeEngine(std::move(s));
    eng::Object* o = engine->constructObject("AdManager");
    ads = o->addComponent<MAXAdManager>();
    ads->insteInterval = interval;
    ads->TestNoInsteFlag = testNoInste;
    engine->finishConstruction(o);
    buildScreens();
    step(kDt);
  }
};

TEST_F(WithAds, EachRewardWordPaysItsOwnBonusAndOnlyClearEmptiesTheInterstitialTimer) {
  buildWithAds(60, true);
  ui->levelComplete->setActive(true);
  ui->levelFail->setActive(true);
  step(2.f);  // the level's own 20 are in
  complete->DisplayButtons();
  const int start = coin();
  struct Case {
    const char* word;
    int pays;
    bool timerEmptied;
  } cases[] = {{"skin", 30, false}, {"failed", 30, false}, {"clear", 50, true}, {"Clear", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    ads->crntInsteInterval = 60;
    int before = coin();
    gp->PushAdGetCoin(c.word);
    step(1.3f);
    EXPECT_EQ(coin(), before) << "nothing is paid before the reward is earned";
    ads->OnRewarded();
    EXPECT_EQ(ads->crntInsteInterval == 0, c.timerEmptied);
    step(1.3f);
    EXPECT_EQ(coin(), before + c.pays);
  }
  EXPECT_EQ(coin(), start + 110);
  EXPECT_TRUE(ss->timeTextOverray->activeSelf());
  EXPECT_FALSE(fail->failedAdGetCoinButton->object().activeSelf());
  EXPECT_FALSE(complete->clearAdGetCoinButton->object().activeSelf());
}

// During the cool-down the skin panel's bonus asks for no ad and pays nothing, however it is
// pressed; afterwards it works again.
TEST_F(WithAds, TheSkinBonusIsRefusedInCodeDuringItsCoolDown) {
  eng::Device::current().setClock(localTime(2026, 5, 1, 12, 0, 0));
  buildWithAds(60, true);
  gp->PushAdGetCoin("skin");
  ads->OnRewarded();
  step(1.3f);
  const int paid = coin();
  EXPECT_EQ(paid, 30);
  eng::LogCapture log;
  gp->PushAdGetCoin("skin");
  ads->OnRewarded();
  step(1.3f);
  EXPECT_EQ(coin(), paid);
  EXPECT_FALSE(log.contains("[MAX] ShowRewardedAd called."));
  EXPECT_TRUE(log.contains("GameParameter: the skin panel's bonus is cooling down (30:00 left)"));
  eng::Device::current().advanceClock(seconds(1801));
  gp->PushAdGetCoin("skin");
  ads->OnRewarded();
  step(1.3f);
  EXPECT_EQ(coin(), paid + 30);
}

// Every rewarded button with no ad ready says so for a moment and stays usable.
TEST_F(WithAds, AMovieButtonWithNoAdReadySaysSo) {
  buildWithAds(60, true);
  ButtonNotice* notice = noVideoNotice();
  const std::vector<std::pair<const char*, std::function<void()>>> presses = {
      {"clear", [&] { gp->PushAdGetCoin("clear"); }},
      {"failed", [&] { gp->PushAdGetCoin("failed"); }},
      {"skin", [&] { gp->PushAdGetCoin("skin"); }},
      {"revive", [&] { offer->PushContinue(); }},
  };
  for (const auto& [what, press] : presses) {
    SCOPED_TRACE(what);
    press();
    EXPECT_TRUE(notice->object().activeSelf());
    step(notice->seconds + 0.1f);
    EXPECT_FALSE(notice->object().activeSelf());
  }
}

// A reward that comes after its screen was reloaded away is paid all the same: at once into the
// wallet now loaded, or, before that wallet has read the store, as a pending payout it adds. A
// clear bonus empties the interstitial timer and the skin panel's starts its cool-down, wherever
// they are paid.
TEST_F(WithAds, ABonusRewardAfterItsScreenIsGoneIsStillPaid) {
  struct Case {
    const char* word;
    int pays;
    bool timerEmptied, coolDown;
  } cases[] = {{"clear", 50, true, false}, {"skin", 30, false, true}, {"failed", 30, false, false}};
  for (const Case& c : cases) {
    for (bool walletLoadedFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.word) + (walletLoadedFirst ? ": the next wallet is up" : ": the next wallet is not up yet"));
      buildWithAds(60, true);
      ui->levelComplete->setActive(true);
      step(2.f);
      ASSERT_EQ(coin(), 20);
      gp->PushAdGetCoin(c.word);
      engine->destroy(&gp->object());
      step(kDt);
      if (walletLoadedFirst) {
        build();
        step(kDt);
        ads->OnRewarded();
      } else {
        ads->OnRewarded();
        EXPECT_EQ(store->getInt("pendingCoin", 0), c.pays);
        build();
      }
      EXPECT_EQ(ads->crntInsteInterval == 0.f, c.timerEmptied);
      step(kDt);
      EXPECT_EQ(coin(), 20 + c.pays);
      EXPECT_EQ(store->getInt("coin", 0), 20 + c.pays);
      EXPECT_FALSE(store->has("pendingCoin"));
      EXPECT_EQ(ss->timeTextOverray->activeSelf(), c.coolDown);
      EXPECT_EQ(store->has("lastTapTime"), c.coolDown);
    }
  }
}

TEST_F(WithAds, TheCompletePayoutWaitsForAnInterstitialOnlyWhenOneIsShown) {
  // Below the interval: paid at once, no interstitial asked for.
  buildWithAds(60, false);
  ads->crntInsteInterval = 10;
  eng::LogCapture below;
  ui->levelComplete->setActive(true);
  step(kDt);
  EXPECT_EQ(store->getInt("pendingCoin"), 20);
  step(1.3f);
  EXPECT_EQ(coin(), 20);
  EXPECT_FALSE(below.contains("[MAX] ShowInterstitial called."));

  // At the interval, but none can be shown (the test switch): asked for after 0.5 s and then
  // paid at once, once; the screen waits for nothing.
  buildWithAds(60, true);
  eng::LogCapture at;
  ui->levelComplete->setActive(true);
  step(0.4f);
  EXPECT_EQ(store->getInt("pendingCoin"), 20) << "promised with the next level, before any interstitial";
  step(0.2f);
  EXPECT_TRUE(at.contains("インステ表示"));
  EXPECT_FALSE(complete->isLevelCompleteInste);
  step(1.5f);
  EXPECT_EQ(coin(), 20);
  complete->showCoinViewGet();
}

// Killed between the complete screen and the start of its payout (the interstitial's half second,
// or while it is up): the next start has the next level and pays its coins, once.
TEST_F(WithAds, AKillBeforeThePayoutStartsKeepsTheLevelAndItsCoins) {
  fs::path dir = fs::temp_directory_path() / ("veggo-econ-window-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  buildWithAds(60, false, std::make_unique<eng::SettingsStore>(dir / "settings.db"));
  ui->levelComplete->setActive(true);
  step(0.3f);
  ASSERT_EQ(store->getInt("currentlevel"), 4);
  engine.reset();  // the process dies here
  for (int run = 0; run < 2; ++run) {
    makeEngine(std::make_unique<eng::SettingsStore>(dir / "settings.db"));
    build();
    step(kDt);
    EXPECT_EQ(coin(), 20) << run;
    EXPECT_EQ(store->getInt("currentlevel"), 4);
    EXPECT_FALSE(store->has("pendingCoin"));
  }
  engine.reset();
  fs::remove_all(dir);
}

// The test ad network behind the ad manager and its four controllers: which ads the result
// screens show, and what the player is paid around them. Full-screen ads close by themselves.
class WithAdNetwork : public ResultScreens {
 protected:
  eng::ads::AdSdk* sdk = nullptr;
  MAXAdManager* ads = nullptr;

  // closeDelay: how long an interstitial stays on screen before it closes by itself.
  static eng::ads::AdConfig config(float interstitialFill, std::vector<std::string> shows = {},
                                   float closeDelay = 0.5f) {
    eng::ads::AdConfig c;
    c.sdkKey = std::string(80, 'k') + "-_AZ09";
    c.units = {"00000000000000b1", "00000000000000a2", "00000000000000c3", "00000000000000d4"};
    c.fill = {1, 1, interstitialFill, 1};
    c.latency = 0.1f;
    c.forcedShows = std::move(shows);
    c.watchAuto = true;
    c.closeDelay = closeDelay;
    c.rewardLength = 0.5f;
    return c;
  }
  void buildWithNetwork(const eng::ads::AdConfig& c) {
    makeEngine();
    sdk = engine->addSubsystem<eng::ads::AdSdk>(*engine, c);
    ads = testing_support::addAdManager(*engine, 60);
    buildScreens();
    step(0.3f);  // set up, and the first ads loaded
  }
  bool rectangleShown() const { return sdk->viewVisible(eng::ads::AdFormat::MRec); }
  bool bannerShown() const { return sdk->viewVisible(eng::ads::AdFormat::Banner); }
  // Another interstitial, asked for by no complete screen, shown until it closes.
  void anotherInterstitialCloses() {
    ads->insteManager->LoadInterstitial();
    step(0.3f);
    ads->ShowInterstitial();
    ASSERT_TRUE(sdk->fullScreenShowing());
    step(1.f);
    ASSERT_FALSE(sdk->fullScreenShowing());
  }
};

TEST_F(WithAdNetwork, TheCompleteScreensCoinsArePaidOnceWhateverItsInterstitialDoes) {
  struct Case {
    const char* name;
    float fill;
    std::vector<std::string> shows;
    bool shown;  // on screen, holding the payout until it closes
    float onScreen = 0.5f;
  } cases[] = {{"none loaded", 0.f, {}, false},
               {"shown, then closed", 1.f, {}, true},
               {"shown for longer than the count-up takes", 1.f, {}, true, 3.f},
               {"fails to display", 1.f, {"fail"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buildWithNetwork(config(c.fill, c.shows, c.onScreen));
    ui->levelComplete->setActive(true);
    step(0.6f);
    EXPECT_EQ(sdk->fullScreenShowing(), c.shown);
    step(0.3f);
    if (c.shown) {
      // The player is to see the count-up: nothing is counted behind the ad, all of it stays
      // promised until it closes.
      for (float t = 0; sdk->fullScreenShowing() && t < c.onScreen + 1.f; t += kDt) {
        ASSERT_EQ(coin(), 0) << "counted while the interstitial is on screen";
        ASSERT_EQ(store->getInt("pendingCoin"), 20);
        step(kDt);
      }
      ASSERT_FALSE(sdk->fullScreenShowing());
      EXPECT_EQ(coin(), 0) << "the count-up ran before the interstitial closed";
      step(CoinEffectCtrl::kCountStart - 2 * kDt);
      EXPECT_EQ(coin(), 0) << "the count-up began before its delay after the close";
    }
    step(1.5f);
    EXPECT_EQ(coin(), 20);
    EXPECT_FALSE(store->has("pendingCoin")) << "the count-up left coins promised to the next start";
    EXPECT_FALSE(complete->isLevelCompleteInste);
    EXPECT_EQ(ads->crntInsteInterval < 10.f, c.shown) << "only a closed interstitial empties the timer";
    sdk->configure(config(1.f));
    anotherInterstitialCloses();
    step(1.5f);
    EXPECT_EQ(coin(), 20) << "a later interstitial pays the level again";
  }
}

TEST_F(WithAdNetwork, AfterAShownInterstitialACompleteScreenWithNoneLoadedIsPaidAtOnce) {
  buildWithNetwork(config(1.f));
  anotherInterstitialCloses();
  sdk->configure(config(0.f));
  step(0.5f);  // the reload finds nothing
  ads->crntInsteInterval = ads->insteInterval;
  ui->levelComplete->setActive(true);
  step(2.5f);
  EXPECT_EQ(coin(), 20);
}

TEST_F(WithAdNetwork, DecliningTheContinueShowsTheRectangleAndAnInterstitialWhichReviveAndRetryHide) {
  struct Case {
    const char* name;
    float timer;
    bool interstitial;
  } cases[] = {{"timer full", 60.f, true}, {"timer below the interval", 10.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buildWithNetwork(config(1.f));
    EXPECT_FALSE(rectangleShown());
    ads->crntInsteInterval = c.timer;
    ui->continueLevel->setActive(true);
    offer->levelFail();
    step(0.2f);
    EXPECT_TRUE(rectangleShown());
    EXPECT_EQ(sdk->fullScreenShowing(), c.interstitial);
    step(1.f);
    fail->SameScene();
    step(kDt);
    EXPECT_FALSE(rectangleShown()) << "retry leaves the rectangle up";
  }
  buildWithNetwork(config(1.f));
  ads->ShowRectangle();
  step(0.2f);
  ASSERT_TRUE(rectangleShown());
  offer->Revive();
  step(kDt);
  EXPECT_FALSE(rectangleShown()) << "reviving leaves the rectangle up";
}

// The banner gives way to the skin panel while it is open and comes back when it closes.
TEST_F(WithAdNetwork, TheBannerHidesWhileTheSkinPanelIsOpen) {
  buildWithNetwork(config(1.f));
  ASSERT_TRUE(bannerShown());
  ss->SkinPanel->setActive(false);
  ss->openSkinPanelButton->click();
  step(kDt);
  EXPECT_TRUE(ss->SkinPanel->activeSelf());
  EXPECT_FALSE(bannerShown());
  ss->closeSkinPanelButton->click();
  step(kDt);
  EXPECT_FALSE(ss->SkinPanel->activeSelf());
  EXPECT_TRUE(bannerShown());
}

TEST_F(WithAdNetwork, AFailScreenAfterAHandMadeLevelShowsNoAd) {
  buildWithNetwork(config(1.f));
  ui->levelFail->setActive(true);
  fail->DisplayTexts();
  step(0.5f);
  EXPECT_FALSE(rectangleShown());
  EXPECT_FALSE(sdk->fullScreenShowing());
}

TEST_F(WithAdNetwork, EachBonusButtonPaysItsBonusAfterTheRewardedAdAndTheContinueRevives) {
  buildWithNetwork(config(0.f));
  ButtonNotice* notice = noVideoNotice();
  ui->levelComplete->setActive(true);
  ui->levelFail->setActive(true);
  step(2.f);  // the level's own 20 are in
  struct Case {
    const char* name;
    eng::Button* button;
    int pays;
  } cases[] = {{"complete screen", complete->clearAdGetCoinButton.get(), 50},
               {"fail screen", fail->failedAdGetCoinButton.get(), 30},
               {"skin panel", ss->skinPanelAdGetCoinButton.get(), 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = coin();
    c.button->object().setActive(true);
    c.button->click();
    step(0.2f);
    EXPECT_TRUE(sdk->fullScreenShowing());
    EXPECT_FALSE(notice->object().activeSelf()) << "says there is no video while one plays";
    EXPECT_EQ(coin(), before) << "paid before the reward";
    step(2.5f);
    EXPECT_FALSE(sdk->fullScreenShowing());
    EXPECT_EQ(coin(), before + c.pays);
  }

  world->LastCheckpoint = {42.5f, 3.f, 0.f};
  const uint64_t load = engine->sceneLoadId();
  offer->PushContinue();
  step(0.2f);
  EXPECT_FALSE(store->has("spawnPosX")) << "revived before the reward";
  step(0.5f);
  EXPECT_FLOAT_EQ(store->getFloat("spawnPosX", -1), 42.5f);
  EXPECT_EQ(engine->sceneLoadId(), load + 1) << "the revive reloads the level";
}

}  // namespace
}  // namespace veggo
