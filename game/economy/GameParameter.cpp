/*
 * Keeps the coin wallet and the draw price, and carries them between the settings store, the
 * screen texts and the payouts. At the first frame the stored values are loaded and subscriptions
 * are made; from then on a change to an observed value refreshes its texts, and a change to
 * storedCoin is also saved. Payouts shown with a count-up are first noted as pending coins and
 * then moved into the wallet bit by bit, so an interrupted one is completed at the next load.
 * Rewards that outlive their scene are paid through static functions.
 */
#include "game/economy/GameParameter.h"

#include <algorithm>
#include <limits>

#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "game/economy/AdCalls.h"
#include "game/economy/EconomyKeys.h"
#include "game/economy/LevelComplete.h"
#include "game/economy/LevelFail.h"
#include "game/economy/SkinSelector.h"
#include "game/services/TextTrace.h"
#include "game/world/WorldControl.h"

namespace veggo {

// Shares its step numbering with kAdGetCoins: step 0 pairs 50 with 30, and step 10 pairs 180 with
// 110.
const std::array<int, GameParameter::kLadderSteps> GameParameter::kGachaCosts{
    50,  60,  90,  100, 110, 120, 130, 140, 150, 160,  //
    180, 190, 200, 210, 220, 230, 250, 260, 270, 280,  //
    290, 300, 320, 330, 340, 350, 360, 370, 380, 400,  //
    410, 420, 430, 440, 450, 470, 480, 490, 500, 510,  //
    520, 540, 550, 560, 570, 580, 590, 610, 620, 630};

// Neighbouring steps may hold the same value, as steps 4 and 5 do with 70, but the values never
// fall.
const std::array<int, GameParameter::kLadderSteps> GameParameter::kAdGetCoins{
    30,  40,  50,  60,  70,  70,  80,  80,  90,  100,  //
    110, 110, 120, 130, 130, 140, 150, 160, 160, 170,  //
    170, 180, 190, 200, 200, 210, 220, 220, 230, 240,  //
    250, 250, 260, 260, 270, 280, 290, 290, 300, 310,  //
    310, 320, 330, 340, 340, 350, 350, 370, 370, 380};

int GameParameter::clampStep(int step) { return std::clamp(step, 0, kLadderSteps - 1); }

void GameParameter::onFirstFrame() {
  // Loading comes before subscribing because the storedCoin subscriber writes the wallet back to
  // the store; it should only ever see the loaded amount.
  LoadParameters();
  subscribeTexts();
  eng::Ref<GameParameter> self(this);
  failListener_ = eng::Settings::of(engine()).addFailListener(
      [self](const std::vector<std::string>&, std::string_view) {
        if (self) self->ReadBackStored();
      });
}

void GameParameter::onDestroy() {
  // An id of 0 means no listener was added, as when the object is destroyed before its first
  // frame.
  if (failListener_) eng::Settings::of(engine()).removeFailListener(failListener_);
  failListener_ = 0;
}

// Adds in 64 bits and clamps to the int range, so a full wallet never wraps to a negative one. For
// example, 2147483600 + 100 stops at 2147483647 and the warning reports 53 coins that do not fit.
// The lower limit clamps without a warning.
int GameParameter::SaturatingAdd(int a, long long b, const char* what) {
  constexpr long long kMax = std::numeric_limits<int>::max();
  constexpr long long kMin = std::numeric_limits<int>::min();
  long long sum = static_cast<long long>(a) + b;
  if (sum > kMax) {
    eng::Log::warning(std::string("GameParameter: ") + what + " is full at " + std::to_string(kMax) + "; " +
                      std::to_string(sum - kMax) + " coins more do not fit");
    return static_cast<int>(kMax);
  }
  if (sum < kMin) return static_cast<int>(kMin);
  return static_cast<int>(sum);
}

// Runs when the store reports a failed write: the values in memory are replaced by what the store
// holds, so the game does not go on with coins, skins or a level that were not kept.
void GameParameter::ReadBackStored() {
  eng::SettingsStore& st = eng::Settings::of(engine());
  // While this is set, SetCoinText updates the texts but does not save, so reading back does not
  // trigger another write.
  readingBack_ = true;
  storedCoin = st.getInt(keys::kCoin, 0);
  gachaCostIndex = clampStep(st.getInt(keys::kGachaCostIndex, 0));
  gachaCost = gachaCostList[gachaCostIndex];
  skinPanelAdGetCoin = adGetCoinList[gachaCostIndex];
  if (SkinSelector* s = SkinSelector::Find()) s->ReadBackStored();
  if (WorldControl* w = WorldControl::Instance.get()) w->currentLevel = st.getInt(keys::kCurrentLevel, 0);
  readingBack_ = false;
  eng::Log::info("GameParameter: back to the stored wallet of " + std::to_string(storedCoin.value()) + " coins",
                 object().name());
}

void GameParameter::LoadParameters() {
  eng::SettingsStore& st = eng::Settings::of(engine());
  int coin = st.getInt(keys::kCoin, 0);
  int pending = st.getInt(keys::kPendingCoin, 0);
  if (st.has(keys::kPendingCoin)) {
    // A count-up was cut short (the game was killed or the scene reloaded): pay the rest now.
    eng::SettingsStore::Batch batch(st);
    // With 120 coins stored and 30 pending, the wallet opens at 150. A zero or negative pending
    // amount is dropped with a warning.
    if (pending > 0) {
      eng::Log::info("GameParameter: adding " + std::to_string(pending) + " coins of an unfinished payout",
                     object().name());
      coin = SaturatingAdd(coin, pending, "the wallet");
      st.setInt(keys::kCoin, coin);
    } else {
      eng::Log::warning("GameParameter: ignoring a pending payout of " + std::to_string(pending), object().name());
    }
    // Removed in both cases, or the next load would add the same payout again.
    st.remove(keys::kPendingCoin);
  }
  storedCoin = coin;
  int step = st.getInt(keys::kGachaCostIndex, 0);
  if (step != clampStep(step)) {
    eng::Log::warning("GameParameter: stored gachaCostIndex " + std::to_string(step) + " is outside 0-" +
                          std::to_string(kLadderSteps - 1) + "; using " + std::to_string(clampStep(step)),
                      object().name());
    step = clampStep(step);
  }
  gachaCostIndex = step;
  gachaCost = gachaCostList[gachaCostIndex];
  skinPanelAdGetCoin = adGetCoinList[gachaCostIndex];
}

void GameParameter::subscribeTexts() {
  // From here on ChangeCoin leaves saving the wallet to the storedCoin subscriber.
  subscribed_ = true;
  storedCoin.subscribe([this](const int&) {
    SetCoinText();
    CheckNotificationBadge();
  }).addTo(*this);
  getCoin.subscribe([this](const int&) { SetGetCoinText(); }).addTo(*this);
  // The badge answers "can I draw?": a new price asks it again as much as a new wallet does.
  gachaCost.subscribe([this](const int&) {
    SetGachaCostText();
    CheckNotificationBadge();
  }).addTo(*this);
  skinPanelAdGetCoin.subscribe([this](const int&) { SetAdGetCoinText(); }).addTo(*this);
  clearAdGetCoin.subscribe([this](const int&) { SetAdGetCoinText(); }).addTo(*this);
  failedAdGetCoin.subscribe([this](const int&) { SetAdGetCoinText(); }).addTo(*this);
}

// This is also the wallet's save path: the subscription calls it when storedCoin changes.
void GameParameter::SetCoinText() {
  const std::string text = std::to_string(storedCoin.value());
  for (auto& t : storedCoinTexts) SetText(t.get(), text);
  if (!readingBack_) eng::Settings::of(engine()).setInt(keys::kCoin, storedCoin.value());
}

void GameParameter::SetGetCoinText() { SetText(getCoinText.get(), "+" + std::to_string(getCoin.value())); }

void GameParameter::SetGachaCostText() {
  if (SkinSelector* s = SkinSelector::Find())
    SetText(s->gachaCostText.get(), std::to_string(gachaCostList[clampStep(gachaCostIndex)]));
}

void GameParameter::SetAdGetCoinText() {
  if (SkinSelector* s = SkinSelector::Find())
    SetText(s->skinPanelAdGetCoinText.get(), "+" + std::to_string(adGetCoinList[clampStep(gachaCostIndex)]));
  if (LevelComplete) SetText(LevelComplete->clearAdGetCoinText.get(), "+" + std::to_string(clearAdGetCoin.value()));
  if (LevelFail) SetText(LevelFail->failedAdGetCoinText.get(), "+" + std::to_string(failedAdGetCoin.value()));
}

void GameParameter::CheckNotificationBadge() {
  if (!notificationBadge) return;
  SkinSelector* s = SkinSelector::Find();
  // Without a skin selector nothing counts as locked, so the badge stays hidden however many coins
  // there are.
  bool anyLocked = s && !s->lockSkinButtons.empty();
  notificationBadge->setActive(hasGachaCost() && anyLocked);
}

void GameParameter::IncreaseGachaCost() {
  // The last draw leaves the price and the bonus on the last step.
  gachaCostIndex = clampStep(gachaCostIndex + 1);
  // The index has to move first: the subscribers of the price and the bonus build their texts from
  // the lists at gachaCostIndex, not from the value they are handed.
  gachaCost = gachaCostList[gachaCostIndex];
  skinPanelAdGetCoin = adGetCoinList[gachaCostIndex];
  eng::Settings::of(engine()).setInt(keys::kGachaCostIndex, gachaCostIndex);
}

int GameParameter::bonusOf(const std::string& buttonName) const {
  if (buttonName == "skin") return adGetCoinList[clampStep(gachaCostIndex)];
  if (buttonName == "clear") return clearAdGetCoin.value();
  if (buttonName == "failed") return failedAdGetCoin.value();
  return 0;
}

void GameParameter::PushAdGetCoin(const std::string& buttonName) {
  if (buttonName == "skin") {
    // The overlay covers the button during the cool-down; a press that gets past it (a key, a
    // script) is refused here as well, or the bonus would be paid twice.
    if (SkinSelector* s = SkinSelector::Find(); s && s->CoolingDown()) {
      eng::Log::info("GameParameter: the skin panel's bonus is cooling down (" +
                         SkinSelector::RemainingTimeText(s->adGetRemainingTime) + " left)",
                     object().name());
      return;
    }
  }
  eng::Ref<GameParameter> self(this);
  eng::Engine* e = &engine();
  // The amount is taken before the advertisement starts, because the wallet and the screen that
  // know it may be gone when the reward arrives. While the wallet still exists, the screen's own
  // method pays instead.
  const int late = bonusOf(buttonName);
  adcalls::ShowRewardedAd([self, buttonName, e, late] {
    // The screen that asked is gone (NEXT pressed with the bonus, the scene reloaded under the
    // ad): the reward is still the player's.
    if (!self) return PayAfterItsScene(*e, buttonName, late);
    if (buttonName == "skin") {
      if (SkinSelector* s = SkinSelector::Instance()) s->SkinPanelAdGetCoin();
    }
    if (buttonName == "clear") {
      if (self->LevelComplete) self->LevelComplete->ClearAdGetCoin();
      adcalls::ResetInsteTimer();
    }
    if (buttonName == "failed") {
      if (self->LevelFail) self->LevelFail->FailedAdGetCoin();
    }
  });
}

void GameParameter::PayAfterItsScene(eng::Engine& e, const std::string& buttonName, int amount) {
  if (buttonName == "clear") adcalls::ResetInsteTimer();
  // The cool-down starts even if no skin panel is loaded; then only its start is stored. This
  // comes before the amount check, so a zero bonus starts it too.
  if (buttonName == "skin") {
    if (SkinSelector* s = SkinSelector::Find())
      s->StartCoolDown();
    else
      SkinSelector::StoreCoolDownStart(e);
  }
  if (amount <= 0) return;
  eng::Log::info("GameParameter: the \"" + buttonName + "\" bonus of " + std::to_string(amount) +
                 " coins came after its screen was gone; paying it now");
  // The wallet of the scene now loaded takes it at once; before that wallet has read the store,
  // it waits with the payouts cut short, which the next wallet to load adds.
  GameParameter* gp = Find();
  // Here subscribed_ tells that LoadParameters has run. Before that storedCoin has not been read,
  // and ChangeCoin would save a total that leaves out the stored coins.
  if (gp && gp->subscribed_ && !gp->destroyMarked())
    gp->ChangeCoin(amount);
  else
    addPending(eng::Settings::of(e), amount);
}

// Changes the wallet by delta and takes paidFromPending off the promised coins. If a payout of 100
// has counted 30, the wallet is up by 30 and 70 stay pending; a game killed then gets those 70 at
// the next load.
void GameParameter::ChangeCoin(int delta, int paidFromPending) {
  eng::SettingsStore& st = eng::Settings::of(engine());
  eng::SettingsStore::Batch batch(st);
  if (paidFromPending != 0) {
    int left = st.getInt(keys::kPendingCoin, 0) - paidFromPending;
    if (left > 0)
      st.setInt(keys::kPendingCoin, left);
    else
      st.remove(keys::kPendingCoin);
  }
  // Placed after the pending part, so a call with no wallet change can still settle a promise.
  if (delta == 0) return;
  storedCoin = SaturatingAdd(storedCoin.value(), delta, "the wallet");
  // Before subscribing, no subscriber saves the new total, so it is written here.
  if (!subscribed_) st.setInt(keys::kCoin, storedCoin.value());
}

void GameParameter::AddPendingCoin(int amount) { addPending(eng::Settings::of(engine()), amount); }

void GameParameter::addPending(eng::SettingsStore& st, int amount) {
  if (amount == 0) return;
  // Adds to what is already waiting, so overlapping payouts are all kept: 40 pending and 30 more
  // make 70.
  st.setInt(keys::kPendingCoin, SaturatingAdd(st.getInt(keys::kPendingCoin, 0), amount, "the unfinished payout"));
}

}  // namespace veggo
