// The wallet through payouts, draws, ads, reloads and kills: the input is a starting save and a
// sequence of player and ad moves. After every move the durable state (what a kill at that moment
// leaves in the store) and the live wallet obey:
//   - coins (with the payouts promised but not yet counted) never go down, except by a draw's price;
//   - they are never more than was earned (starting coins, a level's coins per shown complete
//     screen, each earned bonus) less the draws' prices;
//   - a stored level gain always comes with its coins: a kill never keeps the level and loses them;
//   - owned skins never become fewer, the worn skin is owned, and the stored level never goes back.
// A kill keeps only what the store holds at that moment and starts a new game on it.
//
// Input: 12 bytes of starting save and ad network, then one move per byte (some take the next
// byte as their argument).

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/adsdk/adsdk.h"
#include "engine/core/check.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/io/settings.h"
#include "engine/tween/tween.h"
#include "fuzz/economy_scene.h"
#include "game/GameSetup.h"
#include "game/ads/MAXAdManager.h"
#include "game/ads/MAXBannerManager.h"
#include "game/ads/MAXInsteManager.h"
#include "game/ads/MAXRectanManager.h"
#include "game/ads/MAXRewardManager.h"
#include "game/economy/EconomyKeys.h"
#include "game/economy/GameParameter.h"
#include "game/base/UI.h"
#include "tests/support/ad_manager.h"

namespace {

using namespace veggo;

constexpr int kSkins = fuzz::EconomyScene::kSkins;
constexpr float kDt = 0.1f;  // coarse steps: the count-up still takes several
constexpr int kMaxFrames = 200;  // 20 s of play per input, so one input stays short

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "wallet: %s\n", what);
  __builtin_trap();
}

// The store as a kill would leave it: every committed write, by key.
using Saved = std::map<std::string, eng::SettingValue, std::less<>>;

int ownedIn(const std::string& lockState) {
  int n = 0;
  size_t start = 0;
  for (int i = 0; i < kSkins; ++i) {
    size_t comma = lockState.find(',', start);
    std::string entry = lockState.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    n += entry == "True";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return n;
}

// One run of the game: an engine with the wallet, the skin panel, the result screens and the ad
// manager, on a store filled from `saved`.
struct Life {
  std::unique_ptr<eng::Engine> engine;
  eng::SettingsStore* store = nullptr;
  eng::ads::AdSdk* sdk = nullptr;
  Saved* saved = nullptr;
  MAXAdManager* ads = nullptr;
  fuzz::EconomyScene scene;

  Life(Saved& s, const eng::ads::AdConfig& config) : saved(&s) {
    engine = std::make_unique<eng::Engine>();
    eng::Engine& e = *engine;
    auto* settings = e.addSubsystem<eng::Settings>(std::make_unique<eng::SettingsStore>());
    store = &settings->store();
    for (const auto& [k, v] : s) {
      if (v.type == eng::SettingValue::Type::Int) store->setInt(k, v.i);
      if (v.type == eng::SettingValue::Type::Float) store->setFloat(k, v.f);
      if (v.type == eng::SettingValue::Type::String) store->setString(k, v.s);
    }
    store->setListeners([this](std::string_view k, const eng::SettingValue& v) { (*saved)[std::string(k)] = v; },
                        [this](std::string_view k) {
                          if (auto it = saved->find(k); it != saved->end()) saved->erase(it);
                        });
    e.addSubsystem<eng::Tweens>();
    sdk = e.addSubsystem<eng::ads::AdSdk>(e, config);
    // No level list: the world builds only its fallback; the wallet is what is looked at here.
    eng::overrideTextResource("VeggoStageId", "");
    ads = testing_support::addAdManager(e, 30);
    e.setSceneBuilder([this](eng::Engine& en, const std::string&) {
      scene = fuzz::EconomyScene::build(en, true);  // built again at every reload, as the game scene is
      return true;
    });
    e.loadSceneNow("Main");
  }
  // Killed: the teardown below is not part of the run, so nothing it might write reaches `saved`.
  ~Life() {
    store->setListeners(nullptr, nullptr);
    engine->clear();
  }

  int storedInt(const char* key) const {
    auto it = saved->find(key);
    return it != saved->end() && it->second.type == eng::SettingValue::Type::Int ? it->second.i : 0;
  }
  int storedOwned() const {
    auto it = saved->find(keys::kUnlockedData);
    return it != saved->end() && it->second.type == eng::SettingValue::Type::String ? ownedIn(it->second.s) : 1;
  }
  int ownedNow() const { return scene.ownedSkins(); }
};

struct Run {
  Saved saved;
  eng::ads::AdConfig config;
  std::unique_ptr<Life> life;
  int frames = 0;
  int64_t initialCoins = 0;
  int initialLevel = 0;
  int64_t earned = 0;        // starting coins, every shown level's coins and earned bonus, less draws
  int64_t owedRewards = 0;   // bonuses earned, less draws: owed whatever happens afterwards
  int64_t liveFloor = 0;     // the live wallet may not drop below this (except by a draw)
  int ownedFloor = 1;
  int levelFloor = 0;
  std::string pendingReward;  // word of the rewarded ad last asked for
  uint64_t pendingRewardLoad = 0;
  int64_t pendingAmount = 0;

  int64_t bonus(const std::string& word) const {
    const GameParameter& gp = *life->scene.gp;
    return word == "skin" ? gp.skinPanelAdGetCoin.value() : word == "clear" ? gp.clearAdGetCoin.value()
                                                                             : gp.failedAdGetCoin.value();
  }
  bool winShown = false;      // a complete screen in this scene load

  void start() {
    life = std::make_unique<Life>(saved, config);
    winShown = false;
    pendingReward.clear();
    // The first frame reads the save: a restart runs it even past the frame cap.
    life->engine->frame(kDt);
    ++frames;
    // After the game's own handler has run the reward action: what the action paid is now owed.
    life->sdk->rewardedEvents.reward.subscribe([this](std::string, eng::ads::AdReward) { rewarded(); });
    const int64_t wallet = life->scene.gp->storedCoin.value();
    if (wallet > earned) broken("a start makes up coins");
    liveFloor = std::max(liveFloor, std::min(wallet, earned));
    check();
  }

  void rewarded() {
    Life& l = *life;
    if (pendingReward.empty()) return;
    // A bonus earned after its scene was reloaded is still paid; its amount is the one asked for,
    // or (in the same scene) the one on the button now, if a draw moved the ladder meanwhile.
    const int64_t now = bonus(pendingReward);
    earned += std::max(now, pendingAmount);
    owedRewards += pendingRewardLoad == l.engine->sceneLoadId() ? std::min(now, pendingAmount) : 0;
    pendingReward.clear();
  }

  void step(int n) {
    for (int i = 0; i < n && frames < kMaxFrames; ++i, ++frames) {
      uint64_t load = life->engine->sceneLoadId();
      life->engine->frame(kDt);
      if (life->engine->sceneLoadId() != load) {
        winShown = false;
        life->engine->frame(kDt);  // the new scene's first frame reads the save
        ++frames;
      }
    }
  }

  // After a frame (whose end in fuzz builds is Engine::validate: the engine's bookkeeping holds).
  void check() {
    Life& l = *life;
    const int64_t wallet = l.scene.gp->storedCoin.value();
    if (wallet < liveFloor) broken("the wallet went down without a draw");
    if (wallet > earned) broken("the wallet holds more than was earned");
    liveFloor = wallet;
    const int owned = l.ownedNow();
    if (owned < ownedFloor || l.storedOwned() < ownedFloor) broken("owned skins became fewer");
    ownedFloor = std::max(owned, l.storedOwned());
    if (l.scene.ss->currentSkinNum < 0 || l.scene.ss->currentSkinNum >= kSkins || l.scene.ss->isLocked(l.scene.ss->currentSkinNum))
      broken("a locked skin is worn");
    const int level = l.storedInt(keys::kCurrentLevel);
    if (level < levelFloor) broken("the stored level went back");
    levelFloor = level;
  }

  // Killed: only the store is left, and the next start reads it (adding every promised payout).
  void kill() {
    const int ownedBefore = ownedFloor;
    life.reset();
    start();
    const int64_t durable = life->scene.gp->storedCoin.value();
    if (durable < liveFloor) broken("a kill loses coins already in the wallet");
    if (durable > earned) broken("a kill makes up coins");
    const int64_t levelCoins = static_cast<int64_t>(life->scene.gp->ClearCoin) * (levelFloor - initialLevel);
    if (durable < initialCoins + levelCoins + owedRewards) broken("a kill keeps a level or a bonus but not its coins");
    if (life->ownedNow() < ownedBefore) broken("a kill loses owned skins");
  }

  void draw() {
    Life& l = *life;
    const int before = l.ownedNow();
    const int price = l.scene.gp->gachaCost.value();
    l.scene.ss->BuyGacha();
    if (l.ownedNow() != before) {
      earned -= price;
      owedRewards -= price;
      liveFloor -= price;
    }
  }

  void askReward(const char* word) {
    // The skin panel's bonus is refused during its cool-down: no ad is asked for, and an ad
    // already under way still pays what it was asked for.
    if (std::string(word) == "skin" && life->scene.ss->CoolingDown()) {
      life->scene.gp->PushAdGetCoin(word);
      return;
    }
    pendingReward = word;  // the newest request replaces the one before
    pendingRewardLoad = life->engine->sceneLoadId();
    pendingAmount = bonus(word);
    life->scene.gp->PushAdGetCoin(word);
  }
};

static_assert(eng::kChecks, "fuzz builds run Engine::validate after every frame");

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::Log::setEcho(false);
  registerGameComponents();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  Run run;
  uint16_t coins;
  std::memcpy(&coins, data, 2);
  run.initialCoins = coins;
  run.initialLevel = data[2];
  run.saved["coin"] = {eng::SettingValue::Type::Int, coins};
  run.saved["currentlevel"] = {eng::SettingValue::Type::Int, data[2]};
  run.saved["gachaCostIndex"] = {eng::SettingValue::Type::Int, data[3] % GameParameter::kLadderSteps};
  std::string lock = "True";
  int owned = 1;
  for (int i = 1; i < kSkins; ++i) {
    bool on = (data[4 + i / 8] >> (i % 8)) & 1;
    lock += on ? ",True" : ",False";
    owned += on;
  }
  run.saved["unlockedData"] = {eng::SettingValue::Type::String, 0, 0.f, lock};
  const uint8_t ad = data[11];
  eng::ads::AdConfig& c = run.config;
  c.sdkKey = std::string(80, 'k') + "-_AZ09";
  c.units = {"00000000000000b1", "00000000000000a2", "00000000000000c3", "00000000000000d4"};
  c.latency = 0.1f;
  c.fill = {1, 1, (ad & 1) ? 1.f : 0.f, (ad & 2) ? 1.f : 0.f};
  c.displayFail = (ad & 4) ? 1.f : 0.f;
  c.closeDelay = 0.2f;
  c.rewardLength = 0.3f;
  c.seed = ad;
  run.earned = run.initialCoins;
  run.liveFloor = run.initialCoins;
  run.ownedFloor = owned;
  run.levelFloor = run.initialLevel;
  run.start();

  for (size_t i = 12; i < size && run.frames < kMaxFrames; ++i) {
    Life& l = *run.life;
    const uint8_t op = data[i] % 12;
    const uint8_t arg = i + 1 < size ? data[i + 1] : 0;
    switch (op) {
      case 0:
        run.step(1 + arg % 20);
        ++i;
        break;
      case 1:  // the finish line shows the complete screen, once per scene load
        if (!run.winShown && !l.scene.ui->levelComplete->activeSelf()) {
          run.winShown = true;
          run.earned += l.scene.gp->ClearCoin;
          setRootActive(l.scene.ui->levelComplete, true);
        }
        break;
      case 2:
        run.askReward("clear");
        break;
      case 3:
        run.askReward("failed");
        break;
      case 4:
        run.askReward("skin");
        break;
      case 5:
        run.draw();
        break;
      case 6:
        l.sdk->closeFullScreen();
        break;
      case 7:
        run.kill();
        break;
      case 8:  // continue or retry: the scene reloads at the end of the frame
        if (l.scene.ui->levelComplete->activeSelf())
          l.scene.complete->loadNextScene();
        else
          l.scene.fail->SameScene();
        break;
      case 9:  // a miss in a generated level: the continue offer, declined or accepted
        setRootActive(l.scene.ui->continueLevel, true);
        if (arg & 1) {
          l.scene.offer->levelFail();
        } else {
          run.pendingReward.clear();
          l.scene.offer->PushContinue();
        }
        ++i;
        break;
      case 10:
        l.scene.ss->SelectSkin(arg % kSkins);
        ++i;
        break;
      case 11:
        l.ads->crntInsteInterval = (arg & 1) ? l.ads->insteInterval : 0.f;
        ++i;
        break;
    }
    run.step(1);
    run.check();
  }
  // Whatever was under way, the end is a kill too.
  run.kill();
  run.life.reset();
  return 0;
}
