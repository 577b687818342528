#include "game/economy/EconomyComponents.h"

#include <charconv>
#include <string>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "game/economy/ChangeSpriteAnimation.h"
#include "game/economy/CoinEffectCtrl.h"
#include "game/economy/ContinuePanel.h"
#include "game/economy/DelayedCalls.h"
#include "game/economy/GameParameter.h"
#include "game/economy/LevelComplete.h"
#include "game/economy/LevelFail.h"
#include "game/economy/PageScrollRect.h"
#include "game/economy/SkinSelector.h"
#include "game/world/WorldControl.h"

namespace veggo {

namespace {

// An observable's starting value as a plain scene field.
void observableField(eng::FieldVisitor& v, std::string_view name, eng::ObservableInt& o) {
  int value = o.value();
  v.field(name, value);
  o = value;
}

bool intArg(std::string_view arg, int& out, const eng::Component& c, const char* op) {
  auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), out);
  if (ec == std::errc() && end == arg.data() + arg.size()) return true;
  eng::Log::warning(std::string(op) + " needs a whole number, got \"" + std::string(arg) + "\"", c.object().name());
  return false;
}

}  // namespace

void registerEconomyComponents() {
  auto& reg = eng::ComponentRegistry::global();
  if (reg.has<GameParameter>()) return;

  reg.add<GameParameter>("GameParameter")
      .fields([](GameParameter& c, eng::FieldVisitor& v) {
        v.field("LevelComplete", c.LevelComplete);
        v.field("LevelFail", c.LevelFail);
        observableField(v, "storedCoin", c.storedCoin);
        observableField(v, "getCoin", c.getCoin);
        v.field("storedCoinTexts", c.storedCoinTexts);
        v.field("getCoinText", c.getCoinText);
        v.field("notificationBadge", c.notificationBadge);
        observableField(v, "gachaCost", c.gachaCost);
        observableField(v, "skinPanelAdGetCoin", c.skinPanelAdGetCoin);
        observableField(v, "clearAdGetCoin", c.clearAdGetCoin);
        observableField(v, "failedAdGetCoin", c.failedAdGetCoin);
        v.field("ClearCoin", c.ClearCoin);
        v.field("gachaCostIndex", c.gachaCostIndex);
      })
      .opWithArg("PushAdGetCoin", [](GameParameter& c, std::string_view a) { c.PushAdGetCoin(std::string(a)); })
      .op("IncreaseGachaCost", &GameParameter::IncreaseGachaCost);

  reg.add<CoinEffectCtrl>("CoinEffectCtrl")
      .fields([](CoinEffectCtrl& c, eng::FieldVisitor& v) {
        v.field("coinBG", c.coinBG);
        v.field("coinIcon", c.coinIcon);
        v.field("coinViewGet", c.coinViewGet);
        v.field("coinFxContainer", c.coinFxContainer);
        v.field("coinFx", c.coinFx);
      })
      .op("hidePnl", &CoinEffectCtrl::hidePnl)
      .opWithArg("GetCoinEffect", [](CoinEffectCtrl& c, std::string_view a) {
        int n = 0;
        if (intArg(a, n, c, "CoinEffectCtrl.GetCoinEffect")) c.GetCoinEffect(n);
      });

  reg.add<LevelComplete>("LevelComplete")
      .fields([](LevelComplete& c, eng::FieldVisitor& v) {
        v.field("worldControl", c.worldControl);
        v.field("tapToContinue", c.tapToContinue);
        v.field("tapToContinueOrange", c.tapToContinueOrange);
        v.field("openSkinPanelButton", c.openSkinPanelButton);
        v.field("clearAdGetCoinButton", c.clearAdGetCoinButton);
        v.field("clearAdGetCoinText", c.clearAdGetCoinText);
        v.field("coinEffectCtrl", c.coinEffectCtrl);
        v.field("isLevelCompleteInste", c.isLevelCompleteInste);
      })
      .op("GetCoin", &LevelComplete::GetCoin)
      .op("showInste", &LevelComplete::showInste)
      .op("showCoinViewGet", &LevelComplete::showCoinViewGet)
      .op("DisplayButtons", &LevelComplete::DisplayButtons)
      .op("loadNextScene", &LevelComplete::loadNextScene)
      .op("ClearAdGetCoin", &LevelComplete::ClearAdGetCoin);

  reg.add<LevelFail>("LevelFail")
      .fields([](LevelFail& c, eng::FieldVisitor& v) {
        v.field("continueButton", c.continueButton);
        v.field("completeText", c.completeText);
        v.field("tapToContinueText", c.tapToContinueText);
        v.field("completed", c.completed);
        v.field("progressBar", c.progressBar);
        v.field("failedAdGetCoinButton", c.failedAdGetCoinButton);
        v.field("failedAdGetCoinText", c.failedAdGetCoinText);
      })
      .op("DisplayTexts", &LevelFail::DisplayTexts)
      .op("SameScene", &LevelFail::SameScene)
      .op("FailedAdGetCoin", &LevelFail::FailedAdGetCoin);

  reg.add<ContinuePanel>("ContinuePanel")
      .fields([](ContinuePanel& c, eng::FieldVisitor& v) {
        v.field("continueButton", c.continueButton);
        v.field("noContinueButton", c.noContinueButton);
      })
      .op("PushContinue", &ContinuePanel::PushContinue)
      .op("Revive", &ContinuePanel::Revive)
      .op("levelFail", &ContinuePanel::levelFail)
      .op("DisplayTexts", &ContinuePanel::DisplayTexts);

  reg.add<SkinSelector>("SkinSelector")
      .fields([](SkinSelector& c, eng::FieldVisitor& v) {
        v.field("SkinPanel", c.SkinPanel);
        v.field("NewGetPanel", c.NewGetPanel);
        v.field("openSkinPanelButton", c.openSkinPanelButton);
        v.field("closeSkinPanelButton", c.closeSkinPanelButton);
        v.field("closeNewGetPanelButton", c.closeNewGetPanelButton);
        v.field("selectBG", c.selectBG);
        v.field("skinButtons", c.skinButtons);
        v.field("skinObjects", c.skinObjects);
        v.field("tableVegImg", c.tableVegImg);
        v.field("tableVegImgNext", c.tableVegImgNext);
        v.field("newGetVegImg", c.newGetVegImg);
        v.field("skinNameText", c.skinNameText);
        v.field("newGetNameText", c.newGetNameText);
        v.field("currentSkinNum", c.currentSkinNum);
        v.field("coinEffectCtrl", c.coinEffectCtrl);
        v.field("buyButton", c.buyButton);
        v.field("skinPanelAdGetCoinButton", c.skinPanelAdGetCoinButton);
        v.field("skinPanelAdGetCoinText", c.skinPanelAdGetCoinText);
        v.field("timeTextOverray", c.timeTextOverray);
        v.field("adGetRemainingTimeText", c.adGetRemainingTimeText);
        v.field("movieIcon", c.movieIcon);
        v.field("gachaCostText", c.gachaCostText);
        v.field("_pageScrollRect", c._pageScrollRect);
        v.field("pageList", c.pageList);
        v.field("crntPage", c.crntPage);
        v.field("pageDots", c.pageDots);
        v.field("_animator", c._animator);
        v.field("initialAdGetRemainingTime", c.initialAdGetRemainingTime);
      })
      .op("OpenSkinPanel", &SkinSelector::OpenSkinPanel)
      .op("CloseSkinPanel", &SkinSelector::CloseSkinPanel)
      .op("OpenNewGetPanel", &SkinSelector::OpenNewGetPanel)
      .op("CloseNewGetPanel", &SkinSelector::CloseNewGetPanel)
      .op("BuyGacha", &SkinSelector::BuyGacha)
      .op("CowntDown", &SkinSelector::CowntDown)
      .op("SkinPanelAdGetCoin", &SkinSelector::SkinPanelAdGetCoin)
      .op("changeTableSpriteSkin", &SkinSelector::changeTableSpriteSkin)
      .op("changeTableSpriteSkinNext", &SkinSelector::changeTableSpriteSkinNext)
      .opWithArg("SelectSkin", [](SkinSelector& c, std::string_view a) {
        int n = 0;
        if (intArg(a, n, c, "SkinSelector.SelectSkin")) c.SelectSkin(n);
      });

  reg.add<PageScrollRect>("PageScrollRect")
      .fields([](PageScrollRect& c, eng::FieldVisitor& v) {
        v.field("content", c.content);
        v.field("viewport", c.viewport);
        v.field("horizontal", c.horizontal);
        v.field("vertical", c.vertical);
        v.field("inertia", c.inertia);
        v.field("decelerationRate", c.decelerationRate);
        v.field("clampContent", c.clampContent);
      })
      .opWithArg("movePageTo", [](PageScrollRect& c, std::string_view a) {
        int n = 0;
        if (intArg(a, n, c, "PageScrollRect.movePageTo")) c.movePageTo(n, true);
      });

  reg.add<SkinPanelCloser>("SkinPanelCloser").fields([](SkinPanelCloser&, eng::FieldVisitor&) {});
  reg.add<ChangeSpriteAnimation>("ChangeSpriteAnimation")
      .fields([](ChangeSpriteAnimation&, eng::FieldVisitor&) {})
      .op("changeSprite", &ChangeSpriteAnimation::changeSprite)
      .op("changeSpriteNext", &ChangeSpriteAnimation::changeSpriteNext)
      .op("InitJumpAnimTrigger", &ChangeSpriteAnimation::InitJumpAnimTrigger);

  reg.add<DelayedCalls>("DelayedCalls").fields([](DelayedCalls& c, eng::FieldVisitor& v) {
    v.field("delay", c.delay);
    v.field("calls", c.calls);
  });
  reg.add<ClickSound>("ClickSound").fields([](ClickSound& c, eng::FieldVisitor& v) { v.field("sound", c.sound); });
  reg.add<ActiveMirror>("ActiveMirror").fields([](ActiveMirror& c, eng::FieldVisitor& v) {
    v.field("source", c.source);
    v.field("target", c.target);
  });
}

}  // namespace veggo
