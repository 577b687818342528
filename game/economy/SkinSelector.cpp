/*
 * Runs the skin panel: which skins are owned, which one is worn, the gacha draw that unlocks a
 * random one, and the cool-down of the coin bonus. The LockBG covers on the skin buttons are the
 * lock state itself; lockSkinButtons is the draw pool built from them, and saving reads the covers
 * back. Lock state is loaded at creation and the worn skin on the first frame, since that check
 * needs the covers. Wearing a skin and storing it are separate steps, so that stored values can be
 * put back without writing.
 */
#include "game/economy/SkinSelector.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/device/device.h"
#include "engine/io/settings.h"
#include "game/character/BottleControl.h"
#include "game/economy/AdCalls.h"
#include "game/economy/CoinEffectCtrl.h"
#include "game/economy/EconomyKeys.h"
#include "game/economy/GameParameter.h"
#include "game/economy/LocalTimeText.h"
#include "game/economy/PageScrollRect.h"
#include "game/economy/SkinNames.h"
#include "game/services/AudioManager.h"
#include "game/services/TextTrace.h"

namespace veggo {

namespace {

// Empty pieces are kept so that an entry's index stays its skin number: "True,,False" gives three
// entries, and an empty text gives one empty entry.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t comma = s.find(',', start);
    out.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

const char* trueFalse(bool b) { return b ? "True" : "False"; }

// The price label's shake when a draw is short of coins (canvas units, seconds).
constexpr eng::Vec3 kCostShake{14.f, 0.f, 0.f};
constexpr float kCostShakeLength = 0.4f;
constexpr int kCostShakeVibrato = 12;

}  // namespace

// ---------------------------------------------------------------- lifecycle

void SkinSelector::onCreate() {
  // A component that fails the singleton check stops here, before it binds a listener or touches
  // the covers.
  if (!CheckInstance()) return;
  updatePageDots(crntPage);
  InitializeButtons();
  LoadLockedButton();
  LoadAdGetRemainingTime();
}

void SkinSelector::onFirstFrame() {
  // Relies on the names and covers set up in onCreate: wear shows the name, and isLocked reads the
  // cover.
  LoadSkin();
  invokeRepeating("CowntDown", 1.f, 1.f);
}

int SkinSelector::skinCount() const {
  // Without buttons the skin objects set the range, so a scene that has no panel can still wear a
  // stored skin.
  return static_cast<int>(skinButtons.empty() ? skinObjects.size() : skinButtons.size());
}

int SkinSelector::validSkin(int skinNum, const char* what) const {
  if (skinNum >= 0 && skinNum < skinCount()) return skinNum;
  eng::Log::warning(std::string("SkinSelector: ") + what + " " + std::to_string(skinNum) +
                        " is not a skin number; wearing skin 0",
                    object().name());
  return 0;
}

// ---------------------------------------------------------------- buttons

void SkinSelector::InitializeButtons() {
  // The listeners hold this Ref and test it on each press instead of capturing a bare this.
  eng::Ref<SkinSelector> self(this);
  auto bind = [&](const eng::Ref<eng::Button>& b, void (SkinSelector::*fn)()) {
    if (b)
      b->addListener([self, fn] {
        if (self) (self.get()->*fn)();
      });
  };
  bind(openSkinPanelButton, &SkinSelector::OpenSkinPanel);
  bind(closeSkinPanelButton, &SkinSelector::CloseSkinPanel);
  bind(closeNewGetPanelButton, &SkinSelector::CloseNewGetPanel);
  bind(buyButton, &SkinSelector::BuyGacha);
  if (skinPanelAdGetCoinButton)
    skinPanelAdGetCoinButton->addListener([] {
      // The press just asks for the bonus; the cool-down starts in SkinPanelAdGetCoin, so a press
      // that earns nothing costs no waiting time.
      if (GameParameter* gp = GameParameter::Instance()) gp->PushAdGetCoin("skin");
    });
  SetSkinNameList();
  for (size_t i = 0; i < skinButtons.size(); ++i)
    if (skinButtons[i])
      skinButtons[i]->addListener([self, i] {
        if (self) self->SelectSkin(static_cast<int>(i));
      });
}

void SkinSelector::SetSkinNameList() { skinName = SkinNamesFor(currentDisplayLanguage()); }

// ---------------------------------------------------------------- lock state

eng::Object* SkinSelector::lockBG(int skinNum) const {
  // Null covers three cases: a number out of range, an empty button slot and a button without a
  // LockBG child. isLocked reads all three as not locked.
  if (skinNum < 0 || skinNum >= static_cast<int>(skinButtons.size()) || !skinButtons[skinNum]) return nullptr;
  return skinButtons[skinNum]->object().find("LockBG");
}

bool SkinSelector::isLocked(int skinNum) const {
  eng::Object* bg = lockBG(skinNum);
  // The cover's own active flag is read, so the answer does not depend on the panel being open.
  return bg && bg->activeSelf();
}

std::string SkinSelector::CreateDefaultSkinData() const {
  // Skin 0 is owned from the start: three buttons give "True,False,False".
  std::string s = "True";
  for (size_t i = 1; i < skinButtons.size(); ++i) s += ",False";
  return s;
}

void SkinSelector::LoadLockedButton() {
  eng::SettingsStore& st = eng::Settings::of(engine());
  std::string data = st.has(keys::kUnlockedData) ? st.getString(keys::kUnlockedData) : CreateDefaultSkinData();
  std::vector<std::string> entries = split(data);
  eng::Log::info("dataLength: " + std::to_string(entries.size()));
  if (entries.size() != skinButtons.size()) {
    eng::Log::warning("スキンのセーブデータが不正です。デフォルトデータを使用します。");
    // Owned skins that can be read are kept; the missing ones count as locked.
    eng::Log::warning("SkinSelector: the stored lock state has " + std::to_string(entries.size()) +
                          " entries for " + std::to_string(skinButtons.size()) +
                          " skins; keeping the owned ones it names, the rest locked",
                      object().name());
  }
  applyLockState(entries);
}

void SkinSelector::applyLockState(const std::vector<std::string>& entries) {
  // Entries beyond the buttons are kept, and SaveLockState appends them again. With 51 buttons and
  // 53 stored entries the last two survive a save, so a scene with fewer buttons does not wipe
  // ownership.
  extraEntries_.assign(entries.begin() + static_cast<long>(std::min(entries.size(), skinButtons.size())), entries.end());
  lockSkinButtons.clear();
  // Just the exact text "True" counts as owned; a missing or damaged entry locks its skin.
  for (size_t i = 0; i < skinButtons.size(); ++i) {
    // Skin 0 is the default look and is always owned.
    bool owned = i == 0 || (i < entries.size() && entries[i] == "True");
    eng::Object* bg = lockBG(static_cast<int>(i));
    if (!bg) {
      eng::Log::warning("SkinSelector: skin button " + std::to_string(i) + " has no LockBG child", object().name());
      continue;
    }
    bg->setActive(!owned);
    // A button without a cover was skipped above, so it does not enter the draw pool.
    if (!owned) lockSkinButtons.push_back(eng::Ref<eng::Object>(&skinButtons[i]->object()));
  }
  CheckLockedButtonExist();
}

void SkinSelector::SaveLockState() {
  std::string s = "True";
  // The covers are the source here, so a newly won skin must have its cover removed before this
  // runs.
  for (size_t i = 1; i < skinButtons.size(); ++i) s += isLocked(static_cast<int>(i)) ? ",False" : ",True";
  for (const std::string& e : extraEntries_) s += "," + e;
  eng::Settings::of(engine()).setString(keys::kUnlockedData, s);
}

// Puts the panel back to what the store holds after a write that failed. The locks come first
// because the check on the worn skin reads them.
void SkinSelector::ReadBackStored() {
  eng::SettingsStore& st = eng::Settings::of(engine());
  applyLockState(split(st.has(keys::kUnlockedData) ? st.getString(keys::kUnlockedData) : CreateDefaultSkinData()));
  // CheckLockedButtonExist can hide the buy button but not show it, so it is brought back here
  // when a draw that emptied the pool is undone.
  if (buyButton && !lockSkinButtons.empty()) buyButton->object().setActive(true);
  int n = st.getInt(keys::kSkinNum, 0);
  // Uses wear rather than SetSkin, which would write to the store again.
  wear(n >= 0 && n < skinCount() && !isLocked(n) ? n : 0);
  changeTableSpriteSkin();
}

void SkinSelector::CheckLockedButtonExist() {
  if (lockSkinButtons.empty() && buyButton) buyButton->object().setActive(false);
}

// ---------------------------------------------------------------- the worn skin

void SkinSelector::SelectSkin(int i) {
  // Tapping the skin already worn neither saves nor replays the change animation.
  if (i == currentSkinNum) return;
  // The lock cover stops the pointer; a tap that gets past it (a script, a key) still must not
  // put on a skin the player does not own.
  if (isLocked(i)) {
    eng::Log::info("SkinSelector: skin " + std::to_string(i) + " is locked", object().name());
    return;
  }
  changeTableSpriteSkin();
  SetSkin(i);
  if (_animator) _animator->setTrigger("changeSkin");
  SendTabelVegImgJumpAnimTrigger(true);
}

// Puts the skin on and stores it. A number out of range becomes 0 before both steps, so the store
// receives a usable number.
void SkinSelector::SetSkin(int n) {
  n = validSkin(n, "skin");
  wear(n);
  SaveSkin(n);
}

// Changes the looks without storing anything. n must not be negative, since just the upper bounds
// are checked here; callers pass a validated number.
void SkinSelector::wear(int n) {
  currentSkinNum = n;
  if (selectBG && n < static_cast<int>(skinButtons.size()) && skinButtons[n]) {
    eng::Transform& b = skinButtons[n]->transform();
    selectBG->transform().setParent(&b, true);
    selectBG->transform().setPosition(b.position());
    if (auto* rt = selectBG->getComponent<eng::RectTransform>()) rt->sync();
  }
  // All skin objects go off before one goes on, so two cannot show at once whatever state the
  // scene started in.
  for (auto& o : skinObjects)
    if (o) o->setActive(false);
  // The bottle's animator moves along with the skin object, or it would go on driving the one just
  // hidden.
  if (n < static_cast<int>(skinObjects.size()) && skinObjects[n]) {
    skinObjects[n]->setActive(true);
    if (BottleControl::Instance) BottleControl::Instance->VegAnim = skinObjects[n]->getComponent<eng::Animator>();
  }
  if (n < static_cast<int>(skinName.size())) SetText(skinNameText.get(), skinName[n]);
}

void SkinSelector::SaveSkin(int n) {
  eng::SettingsStore& st = eng::Settings::of(engine());
  st.setInt(keys::kSkinNum, n);
  st.flush();
}

void SkinSelector::LoadSkin() {
  int n = validSkin(eng::Settings::of(engine()).getInt(keys::kSkinNum, 0), "stored skinNum");
  if (isLocked(n)) {
    eng::Log::warning("SkinSelector: stored skinNum " + std::to_string(n) + " is a locked skin; wearing skin 0",
                      object().name());
    n = 0;
  }
  // SetSkin also writes the number, so a stored one that was out of range or locked is replaced by
  // 0 in the store.
  SetSkin(n);
  changeTableSpriteSkin();
}

// ---------------------------------------------------------------- gacha

void SkinSelector::BuyGacha() {
  GameParameter* gp = GameParameter::Instance();
  const int lockCount = static_cast<int>(lockSkinButtons.size());
  const bool has = gp && gp->hasGachaCost();
  const bool canTap = lockCount > 0 && has;
  eng::Log::info("lockCount:" + std::to_string(lockCount) + " has:" + trueFalse(has) + "canTap:" + trueFalse(canTap));
  if (!canTap) {
    // With skins left to win, the refusal can only be about coins. With none left the press does
    // nothing.
    if (lockCount > 0) refuseShortDraw();
    return;
  }

  OpenNewGetPanel();
  // pick is a place in the draw pool, not a skin number: with skins 2, 5 and 9 locked, pick 1 wins
  // skin 5. The loop below finds that number by comparing button objects.
  int pick = engine().random().range(0, lockCount);
  eng::Ref<eng::Object> won = lockSkinButtons[pick];
  int skin = -1;
  for (size_t i = 0; i < skinButtons.size(); ++i)
    if (skinButtons[i] && &skinButtons[i]->object() == won.get()) skin = static_cast<int>(i);
  if (skin < 0) {
    eng::Log::error("SkinSelector: a locked entry is not a skin button; no draw", object().name());
    return;
  }
  showOnly(newGetVegImg, skin);
  if (skin < static_cast<int>(skinName.size())) SetText(newGetNameText.get(), skinName[skin]);
  // Has to happen before SaveLockState, which reads ownership from the covers.
  if (eng::Object* bg = lockBG(skin)) bg->setActive(false);
  // The page is found by the button's direct parent, so skin buttons must sit immediately under
  // their page object for the view to turn to them.
  for (size_t p = 0; p < pageList.size(); ++p)
    if (pageList[p] && won->parent() == pageList[p].get() && _pageScrollRect)
      _pageScrollRect->movePageTo(static_cast<int>(p), true);
  // Taken out of the pool before CheckLockedButtonExist, which hides the buy button once the pool
  // is empty.
  lockSkinButtons.erase(lockSkinButtons.begin() + pick);

  // Price, step, lock state and worn skin reach the store together.
  eng::SettingsStore& st = eng::Settings::of(engine());
  eng::SettingsStore::Batch batch(st);
  // The price is read before IncreaseGachaCost moves the ladder on, so this draw is paid at the
  // price that was checked.
  gp->ChangeCoin(-gp->gachaCost.value());
  gp->IncreaseGachaCost();
  CheckLockedButtonExist();
  SaveLockState();
  SetSkin(skin);
  changeTableSpriteSkin();
}

void SkinSelector::refuseShortDraw() {
  // Short of coins: the price shakes and the miss sound plays, so the press is not lost on
  // the player; nothing else changes.
  if (AudioManager::Instance) AudioManager::Instance->PlayMiss();
  eng::Tweens* tweens = eng::Tweens::of(engine());
  if (!gachaCostText || !tweens) return;
  costShake_.kill(true);  // back to rest first, so quick presses do not walk the label away
  costShake_ = tweens->punchPosition(gachaCostText->transform(), kCostShake, kCostShakeLength, kCostShakeVibrato, 1.f)
                   .setUpdate(true);
}

// ---------------------------------------------------------------- panels

void SkinSelector::OpenSkinPanel() {
  CoinEffectCtrl* fx = coinEffectCtrl ? coinEffectCtrl.get() : CoinEffectCtrl::Find();
  // The state to return to is noted on the first opening only. A repeated call while open would
  // find the coin view already switched on and record that instead.
  if (!panelOpen_) {
    fxShownAtOpen_ = fx && fx->object().activeSelf();
    GameParameter* gp = GameParameter::Find();
    getCoinAtOpen_ = gp ? gp->getCoin.value() : 0;
  }
  panelOpen_ = true;
  adcalls::HideBanner();
  if (SkinPanel) SkinPanel->setActive(true);
  if (fx) fx->object().setActive(true);
}

void SkinSelector::CloseSkinPanel() {
  if (!panelOpen_) return;
  // Cleared before the panel is deactivated: SkinPanelCloser calls CloseSkinPanel on deactivation,
  // and that second call has to return at the check above.
  panelOpen_ = false;
  adcalls::ShowBanner();
  if (SkinPanel) SkinPanel->setActive(false);
  CoinEffectCtrl* fx = coinEffectCtrl ? coinEffectCtrl.get() : CoinEffectCtrl::Find();
  // Opened over the complete screen, the panel leaves that screen as it found it: its wallet
  // stays, and its label shows the level's payout again rather than the panel's bonus.
  if (fx && !fxShownAtOpen_) fx->hidePnl();
  if (GameParameter* gp = GameParameter::Find(); gp && fxShownAtOpen_) gp->getCoin = getCoinAtOpen_;
  // The table follows the skin chosen while the panel was open.
  changeTableSpriteSkin();
}

// Gives a panel that is switched off by other means the same clean-up as the close button. While a
// scene load is pending nothing is restored, as the screen is going away.
void SkinPanelCloser::onDeactivate() {
  if (engine().sceneLoadPending()) return;
  if (SkinSelector* s = SkinSelector::Find()) s->CloseSkinPanel();
}

void SkinSelector::OpenNewGetPanel() {
  if (NewGetPanel) NewGetPanel->setActive(true);
}

void SkinSelector::CloseNewGetPanel() {
  if (NewGetPanel) NewGetPanel->setActive(false);
}

// ---------------------------------------------------------------- bonus cool-down

std::chrono::seconds SkinSelector::remaining() const {
  // Zero or less means the cool-down is over. With an initialAdGetRemainingTime of 600, 240
  // seconds after the tap leave 360. The cast drops fractions, so the last part of a second
  // already counts as 0.
  auto r = lastTapTime + std::chrono::seconds(initialAdGetRemainingTime) - eng::Device::current().now();
  return std::chrono::duration_cast<std::chrono::seconds>(r);
}

std::string SkinSelector::RemainingTimeText(std::chrono::seconds r) {
  // The sign is dropped and minutes wrap at 60, so hours do not show: 125 seconds and 3725 seconds
  // both give "02:05".
  long long total = r.count() < 0 ? -r.count() : r.count();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", (total / 60) % 60, total % 60);
  return buf;
}

void SkinSelector::LoadAdGetRemainingTime() {
  eng::SettingsStore& st = eng::Settings::of(engine());
  if (st.has(keys::kLastTapTime)) {
    std::string text = st.getString(keys::kLastTapTime);
    if (auto t = ParseLocalTime(text, currentDisplayLanguage())) {
      lastTapTime = *t;
    } else {
      // Unreadable (the language changed, or damage): no cool-down.
      lastTapTime = {};
      eng::Log::warning("SkinSelector: cannot read lastTapTime \"" + text + "\"; no cool-down", object().name());
    }
  } else {
    // With no stored tap, the time is set back by a full cool-down, so the remaining time is
    // already 0 or less and the bonus is open at once.
    lastTapTime = eng::Device::current().now() - std::chrono::seconds(initialAdGetRemainingTime);
  }
  ToggleTimeTextOverray();
}

void SkinSelector::CowntDown() {
  // Runs once a second through the invokeRepeating in onFirstFrame, by name, so renaming the
  // method means changing that string too. At zero the label keeps its last text, and the toggle
  // below hides the overlay.
  adGetRemainingTime = remaining();
  if (adGetRemainingTime.count() > 0) SetText(adGetRemainingTimeText.get(), RemainingTimeText(adGetRemainingTime));
  ToggleTimeTextOverray();
}

void SkinSelector::ToggleTimeTextOverray() {
  adGetRemainingTime = remaining();
  bool running = adGetRemainingTime.count() > 0;
  if (timeTextOverray) timeTextOverray->setActive(running);
  // The overlay and the movie icon are opposites: one shows the wait, the other the offer.
  if (movieIcon) movieIcon->setEnabled(!running);
}

void SkinSelector::SkinPanelAdGetCoin() {
  // The cool-down and the promise of its coins reach the store together.
  eng::SettingsStore::Batch batch(eng::Settings::of(engine()));
  StartCoolDown();
  GameParameter* gp = GameParameter::Instance();
  CoinEffectCtrl* fx = coinEffectCtrl ? coinEffectCtrl.get() : CoinEffectCtrl::Find();
  if (fx && gp) fx->GetCoinEffect(gp->skinPanelAdGetCoin.value());
}

void SkinSelector::StartCoolDown() {
  lastTapTime = eng::Device::current().now();
  // Written in the current display language's pattern and to the whole second;
  // LoadAdGetRemainingTime reads it back with the language in use then.
  eng::Settings::of(engine()).setString(keys::kLastTapTime, FormatLocalTime(lastTapTime, currentDisplayLanguage()));
  adGetRemainingTime = remaining();
  // Switched here directly, so the overlay does not wait for the next one-second count.
  if (timeTextOverray) timeTextOverray->setActive(true);
  if (movieIcon) movieIcon->setEnabled(false);
}

// Static, for a reward that arrives when its panel is gone: only the stored time changes, and the
// next selector picks it up in LoadAdGetRemainingTime.
void SkinSelector::StoreCoolDownStart(eng::Engine& e) {
  eng::Settings::of(e).setString(keys::kLastTapTime, FormatLocalTime(eng::Device::current().now(), currentDisplayLanguage()));
}

// ---------------------------------------------------------------- presentation

void SkinSelector::showOnly(const std::vector<eng::Ref<eng::Object>>& images, int skinNum) {
  for (auto& o : images)
    if (o) o->setActive(false);
  // A number outside the list leaves every image hidden, which is how a shorter image list than
  // the skin list ends up.
  if (skinNum >= 0 && skinNum < static_cast<int>(images.size()) && images[skinNum]) images[skinNum]->setActive(true);
}

void SkinSelector::changeTableSpriteSkin() { showOnly(tableVegImg, currentSkinNum); }

void SkinSelector::changeTableSpriteSkinNext() { showOnly(tableVegImgNext, currentSkinNum); }

void SkinSelector::SendTabelVegImgJumpAnimTrigger(bool isJump) {
  // The animators are looked up anew on each call because the image changes with the skin. A
  // missing one becomes null, so the former skin's animator is not triggered by mistake.
  auto animOf = [this](const std::vector<eng::Ref<eng::Object>>& images) -> eng::Animator* {
    if (currentSkinNum < 0 || currentSkinNum >= static_cast<int>(images.size()) || !images[currentSkinNum])
      return nullptr;
    return images[currentSkinNum]->getComponent<eng::Animator>();
  };
  TableVegAnim = animOf(tableVegImg);
  TableVegAnimNext = animOf(tableVegImgNext);
  if (TableVegAnim) TableVegAnim->setBool("Jump", isJump);
  if (TableVegAnimNext) TableVegAnimNext->setBool("Jump", isJump);
}

void SkinSelector::updatePageDots(int page) {
  // The trace reports real page changes only. The dots below are set either way, which lets
  // onCreate pass the current page just to bring them into line.
  if (page != crntPage) eng::Trace::emit("page", {{"page", page}});
  crntPage = page;
  for (size_t i = 0; i < pageDots.size(); ++i)
    if (pageDots[i]) pageDots[i]->setIsOn(static_cast<int>(i) == page);
}

}  // namespace veggo
