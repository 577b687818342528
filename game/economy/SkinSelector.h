#pragma once
// The skin collection behind the skin panel: which skins are owned, which one is worn, the
// gacha draw that unlocks a random locked skin, and the panel's coin bonus with its cool-down on
// the device clock. A skin's number is its button's position in skinButtons.

#include <chrono>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/base/SingletonComponent.h"
#include "game/character/CharacterLooks.h"

namespace veggo {

class CoinEffectCtrl;
class PageScrollRect;

class SkinSelector : public SingletonComponent<SkinSelector>, public CharacterLooks {
 public:
  eng::Ref<eng::Object> SkinPanel;
  eng::Ref<eng::Object> NewGetPanel;
  eng::Ref<eng::Button> openSkinPanelButton;
  eng::Ref<eng::Button> closeSkinPanelButton;
  eng::Ref<eng::Button> closeNewGetPanelButton;
  eng::Ref<eng::Object> selectBG;
  std::vector<eng::Ref<eng::Button>> skinButtons;
  std::vector<eng::Ref<eng::Object>> skinObjects;
  std::vector<eng::Ref<eng::Object>> tableVegImg;
  std::vector<eng::Ref<eng::Object>> tableVegImgNext;
  std::vector<eng::Ref<eng::Object>> newGetVegImg;
  eng::Ref<eng::Text> skinNameText;
  eng::Ref<eng::Text> newGetNameText;
  std::vector<std::string> skinName;
  int currentSkinNum = 0;
  eng::Ref<veggo::CoinEffectCtrl> coinEffectCtrl;
  eng::Ref<eng::Button> buyButton;
  eng::Ref<eng::Button> skinPanelAdGetCoinButton;
  eng::Ref<eng::Text> skinPanelAdGetCoinText;
  eng::Ref<eng::Object> timeTextOverray;
  eng::Ref<eng::Text> adGetRemainingTimeText;
  std::chrono::system_clock::time_point lastTapTime{};
  eng::Ref<eng::Animator> movieIcon;
  eng::Ref<eng::Text> gachaCostText;
  std::vector<eng::Ref<eng::Object>> lockSkinButtons;
  eng::Ref<PageScrollRect> _pageScrollRect;
  std::vector<eng::Ref<eng::Object>> pageList;
  int crntPage = 0;
  std::vector<eng::Ref<eng::Toggle>> pageDots;
  eng::Ref<eng::Animator> _animator;
  eng::Ref<eng::Animator> TableVegAnim;
  eng::Ref<eng::Animator> TableVegAnimNext;
  std::chrono::seconds adGetRemainingTime{0};
  int initialAdGetRemainingTime = 1800;  // seconds
  void describe(auto& v) {
    v.field("SkinPanel", SkinPanel);
    v.field("NewGetPanel", NewGetPanel);
    v.field("openSkinPanelButton", openSkinPanelButton);
    v.field("closeSkinPanelButton", closeSkinPanelButton);
    v.field("closeNewGetPanelButton", closeNewGetPanelButton);
    v.field("selectBG", selectBG);
    v.field("skinButtons", skinButtons);
    v.field("skinObjects", skinObjects);
    v.field("tableVegImg", tableVegImg);
    v.field("tableVegImgNext", tableVegImgNext);
    v.field("newGetVegImg", newGetVegImg);
    v.field("skinNameText", skinNameText);
    v.field("newGetNameText", newGetNameText);
    v.field("currentSkinNum", currentSkinNum);
    v.field("coinEffectCtrl", coinEffectCtrl);
    v.field("buyButton", buyButton);
    v.field("skinPanelAdGetCoinButton", skinPanelAdGetCoinButton);
    v.field("skinPanelAdGetCoinText", skinPanelAdGetCoinText);
    v.field("timeTextOverray", timeTextOverray);
    v.field("adGetRemainingTimeText", adGetRemainingTimeText);
    v.field("movieIcon", movieIcon);
    v.field("gachaCostText", gachaCostText);
    v.field("_pageScrollRect", _pageScrollRect);
    v.field("pageList", pageList);
    v.field("crntPage", crntPage);
    v.field("pageDots", pageDots);
    v.field("_animator", _animator);
    v.field("initialAdGetRemainingTime", initialAdGetRemainingTime);
  }

  void onCreate() override;
  const std::vector<eng::Ref<eng::Object>>& looks() const override { return skinObjects; }
  void onFirstFrame() override;

  void InitializeButtons();
  void LoadLockedButton();
  std::string CreateDefaultSkinData() const;
  void SaveLockState();
  void CheckLockedButtonExist();

  void SelectSkin(int skinNum);  // a tap on skin button skinNum
  void SetSkin(int skinNum);
  void SaveSkin(int skinNum);
  void LoadSkin();

  void BuyGacha();

  void OpenSkinPanel();
  void CloseSkinPanel();
  void OpenNewGetPanel();
  void CloseNewGetPanel();

  void LoadAdGetRemainingTime();
  void CowntDown();
  void ToggleTimeTextOverray();
  void SkinPanelAdGetCoin();
  // The bonus cool-down is running: the bonus button is covered and refused.
  bool CoolingDown() const { return remaining().count() > 0; }
  // Starts the cool-down now: stored, and the overlay up at once.
  void StartCoolDown();
  // The same with no skin panel in the scene: only the stored moment.
  static void StoreCoolDownStart(eng::Engine& engine);

  void changeTableSpriteSkin();
  void changeTableSpriteSkinNext();
  static void operations(auto& o) {
    o.op("OpenSkinPanel", &SkinSelector::OpenSkinPanel);
    o.op("CloseSkinPanel", &SkinSelector::CloseSkinPanel);
    o.op("OpenNewGetPanel", &SkinSelector::OpenNewGetPanel);
    o.op("CloseNewGetPanel", &SkinSelector::CloseNewGetPanel);
    o.op("BuyGacha", &SkinSelector::BuyGacha);
    o.op("CowntDown", &SkinSelector::CowntDown);
    o.op("SkinPanelAdGetCoin", &SkinSelector::SkinPanelAdGetCoin);
    o.op("changeTableSpriteSkin", &SkinSelector::changeTableSpriteSkin);
    o.op("changeTableSpriteSkinNext", &SkinSelector::changeTableSpriteSkinNext);
    o.opWithInt("SelectSkin", &SkinSelector::SelectSkin);
  }
  void SendTabelVegImgJumpAnimTrigger(bool isJump);
  void updatePageDots(int page);
  void SetSkinNameList();
  // After a write that did not reach the store: owned skins and the worn one as stored.
  void ReadBackStored();

  int skinCount() const;
  bool isLocked(int skinNum) const;
  // "mm:ss" of a remaining time: minutes and seconds parts only (hours are not shown).
  static std::string RemainingTimeText(std::chrono::seconds remaining);

 private:
  eng::Object* lockBG(int skinNum) const;
  void refuseShortDraw();
  std::chrono::seconds remaining() const;
  void showOnly(const std::vector<eng::Ref<eng::Object>>& images, int skinNum);
  int validSkin(int skinNum, const char* what) const;
  void applyLockState(const std::vector<std::string>& entries);
  void wear(int skinNum);
  bool panelOpen_ = false;
  // Stored lock entries past the last skin button (a save of a build with more skins): written
  // back unchanged, so no owned skin is ever dropped from the save.
  std::vector<std::string> extraEntries_;
  // What the panel covered when it opened, given back when it closes: the coin effect panel
  // (the complete screen's wallet) and the payout its label showed.
  bool fxShownAtOpen_ = false;
  int getCoinAtOpen_ = 0;
  eng::TweenHandle costShake_;
};

// On the skin panel's root: a panel hidden some other way (the back key) still closes properly.
class SkinPanelCloser : public eng::Component {
 public:
  void onDeactivate() override;
};

}  // namespace veggo
