#pragma once
// The player's coins: the wallet, the latest payout, the gacha price ladder with the player's
// step on it and the coin bonuses of the three advertisement buttons. Every label showing one of
// these numbers follows its observable value. Coins come in only through the coin effect and go
// out only through a gacha draw.

#include <array>
#include <string>
#include <vector>

#include "engine/io/settings_store.h"
#include "engine/reactive/reactive.h"
#include "engine/ui/ui.h"
#include "game/base/SingletonComponent.h"

namespace veggo {

class LevelComplete;
class LevelFail;

class GameParameter : public SingletonComponent<GameParameter> {
 public:
  static constexpr int kLadderSteps = 50;
  static const std::array<int, kLadderSteps> kGachaCosts;
  static const std::array<int, kLadderSteps> kAdGetCoins;

  eng::Ref<veggo::LevelComplete> LevelComplete;
  eng::Ref<veggo::LevelFail> LevelFail;
  eng::ObservableInt storedCoin{0};
  eng::ObservableInt getCoin{0};
  std::vector<eng::Ref<eng::Text>> storedCoinTexts;
  eng::Ref<eng::Text> getCoinText;
  eng::Ref<eng::Object> notificationBadge;
  eng::ObservableInt gachaCost{0};
  eng::ObservableInt skinPanelAdGetCoin{0};
  eng::ObservableInt clearAdGetCoin{50};
  eng::ObservableInt failedAdGetCoin{30};
  int ClearCoin = 20;
  const std::vector<int> gachaCostList{kGachaCosts.begin(), kGachaCosts.end()};
  int gachaCostIndex = 0;
  const std::vector<int> adGetCoinList{kAdGetCoins.begin(), kAdGetCoins.end()};
  void describe(auto& v) {
    v.field("LevelComplete", LevelComplete);
    v.field("LevelFail", LevelFail);
    observableField(v, "storedCoin", storedCoin);
    observableField(v, "getCoin", getCoin);
    v.field("storedCoinTexts", storedCoinTexts);
    v.field("getCoinText", getCoinText);
    v.field("notificationBadge", notificationBadge);
    observableField(v, "gachaCost", gachaCost);
    observableField(v, "skinPanelAdGetCoin", skinPanelAdGetCoin);
    observableField(v, "clearAdGetCoin", clearAdGetCoin);
    observableField(v, "failedAdGetCoin", failedAdGetCoin);
    v.field("ClearCoin", ClearCoin);
    v.field("gachaCostIndex", gachaCostIndex);
  }
  // An observable's starting value is a plain whole number in scene files.
  static void observableField(eng::FieldVisitor& v, std::string_view name, eng::ObservableInt& o) {
    int value = o.value();
    v.field(name, value);
    o = value;
  }

  void onFirstFrame() override;
  void onDestroy() override;

  void LoadParameters();
  void SetCoinText();
  void SetGetCoinText();
  void SetGachaCostText();
  void SetAdGetCoinText();
  void CheckNotificationBadge();
  bool hasGachaCost() const { return storedCoin.value() >= gachaCost.value(); }
  void IncreaseGachaCost();
  void PushAdGetCoin(const std::string& buttonName);
  static void operations(auto& o) {
    o.opWithArg("PushAdGetCoin", [](GameParameter& c, std::string_view a) { c.PushAdGetCoin(std::string(a)); });
    o.op("IncreaseGachaCost", &GameParameter::IncreaseGachaCost);
  }

  // The wallet moves by `delta` (a count-up step or a draw's price); the part of a payout not
  // yet counted moves by -`paidFromPending` in the same store transaction.
  void ChangeCoin(int delta, int paidFromPending = 0);
  // Marks `amount` as promised but not yet in the wallet, so a kill during the count-up keeps it.
  void AddPendingCoin(int amount);
  // After a write that did not reach the store: the wallet, the step and what hangs on them go
  // back to the stored values, so nothing shown or written later rests on coins never kept.
  void ReadBackStored();

  // a + b, held at the largest int (with a log line) instead of wrapping.
  static int SaturatingAdd(int a, long long b, const char* what);
  // What the reward of the bonus button `buttonName` pays now; 0 for an unknown name.
  int bonusOf(const std::string& buttonName) const;
  // A bonus reward whose screen was reloaded away before it came: paid into the wallet now
  // loaded, or kept as a pending payout for the next one to load; "skin" starts the cool-down.
  static void PayAfterItsScene(eng::Engine& engine, const std::string& buttonName, int amount);

 private:
  static int clampStep(int step);
  static void addPending(eng::SettingsStore& store, int amount);
  void subscribeTexts();
  bool subscribed_ = false;  // the wallet label writes "coin" from then on
  bool readingBack_ = false;  // the stored values are being put back: nothing to write
  int failListener_ = 0;
};

}  // namespace veggo
