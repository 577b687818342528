#include "game/economy/EconomyComponents.h"

#include <charconv>
#include <string>

#include "engine/core/from_chars.h"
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

bool intArg(std::string_view arg, int& out, const eng::Component& c, const char* op) {
  auto [end, ec] = eng::fromChars(arg.data(), arg.data() + arg.size(), out);
  if (ec == std::errc() && end == arg.data() + arg.size()) return true;
  eng::Log::warning(std::string(op) + " needs a whole number, got \"" + std::string(arg) + "\"", c.object().name());
  return false;
}

}  // namespace

void registerEconomyComponents() {
  auto& reg = eng::ComponentRegistry::global();
  if (reg.has<GameParameter>()) return;

  reg.add<GameParameter>("GameParameter")
      .opWithArg("PushAdGetCoin", [](GameParameter& c, std::string_view a) { c.PushAdGetCoin(std::string(a)); })
      .op("IncreaseGachaCost", &GameParameter::IncreaseGachaCost);

  reg.add<CoinEffectCtrl>("CoinEffectCtrl")
      .op("hidePnl", &CoinEffectCtrl::hidePnl)
      .opWithArg("GetCoinEffect", [](CoinEffectCtrl& c, std::string_view a) {
        int n = 0;
        if (intArg(a, n, c, "CoinEffectCtrl.GetCoinEffect")) c.GetCoinEffect(n);
      });

  reg.add<LevelComplete>("LevelComplete")
      .op("GetCoin", &LevelComplete::GetCoin)
      .op("showInste", &LevelComplete::showInste)
      .op("showCoinViewGet", &LevelComplete::showCoinViewGet)
      .op("DisplayButtons", &LevelComplete::DisplayButtons)
      .op("loadNextScene", &LevelComplete::loadNextScene)
      .op("ClearAdGetCoin", &LevelComplete::ClearAdGetCoin);

  reg.add<LevelFail>("LevelFail")
      .op("DisplayTexts", &LevelFail::DisplayTexts)
      .op("SameScene", &LevelFail::SameScene)
      .op("FailedAdGetCoin", &LevelFail::FailedAdGetCoin);

  reg.add<ContinuePanel>("ContinuePanel")
      .op("PushContinue", &ContinuePanel::PushContinue)
      .op("Revive", &ContinuePanel::Revive)
      .op("levelFail", &ContinuePanel::levelFail)
      .op("DisplayTexts", &ContinuePanel::DisplayTexts);

  reg.add<SkinSelector>("SkinSelector")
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
      .opWithArg("movePageTo", [](PageScrollRect& c, std::string_view a) {
        int n = 0;
        if (intArg(a, n, c, "PageScrollRect.movePageTo")) c.movePageTo(n, true);
      });

  reg.add<SkinPanelCloser>("SkinPanelCloser");
  reg.add<ChangeSpriteAnimation>("ChangeSpriteAnimation")
      .op("changeSprite", &ChangeSpriteAnimation::changeSprite)
      .op("changeSpriteNext", &ChangeSpriteAnimation::changeSpriteNext)
      .op("InitJumpAnimTrigger", &ChangeSpriteAnimation::InitJumpAnimTrigger);

  reg.add<DelayedCalls>("DelayedCalls");
  reg.add<ClickSound>("ClickSound");
  reg.add<ActiveMirror>("ActiveMirror");
}

}  // namespace veggo
