#pragma once
// The wallet, the skin panel with its 51 skin buttons and looks, the coin effect, the three result screens and
// (optionally) a level assembler with one plain room, built in code and wired as the game scene wires
// them: everything that reads and writes coins, skins and the level, and nothing else, so a
// fuzz input can build it many times a second.

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "game/economy/CoinEffectCtrl.h"
#include "game/economy/ContinuePanel.h"
#include "game/economy/GameParameter.h"
#include "game/economy/LevelComplete.h"
#include "game/economy/LevelFail.h"
#include "game/economy/SkinSelector.h"
#include "game/base/UI.h"
#include "game/world/RoomDef.h"
#include "game/world/WorldControl.h"

namespace veggo::fuzz {

// A plain room made in code: a floorless box with its start, end and spawn points (and a finish
// where asked), enough for the assembler to build a level whole. A level it cannot build whole is
// a load error, so the assembler here needs real rooms.
class PlainRoom : public eng::ObjectTemplate {
 public:
  PlainRoom(std::string id, bool finish) : id_(std::move(id)), finish_(finish) {}
  const std::string& id() const override { return id_; }
  eng::Object* build(eng::Engine& e, eng::Object* parent) const override {
    eng::Object* root = e.constructObject(id_, parent);
    auto* r = root->addComponent<RoomDef>();
    auto point = [&](const char* name, eng::Vec3 p) {
      eng::Object* o = e.constructObject(name, root);
      o->transform().setLocalPosition(p);
      return &o->transform();
    };
    r->startPoint = point("start", {0, 0, 0});
    r->endPoint = point("end", {6, 0, 0});
    r->spawnPoint = point("spawn", {1, 1, 0});
    r->spawnPoint->object().setActive(false);
    if (finish_) r->finishPos = point("finishPos", {5, 1, 0});
    return root;
  }
  static eng::TemplateRef ref(const std::string& id, bool finish) {
    return {id, std::make_shared<PlainRoom>(id, finish)};
  }

 private:
  std::string id_;
  bool finish_;
};

struct EconomyScene {
  static constexpr int kSkins = 51;
  GameParameter* gp = nullptr;
  SkinSelector* ss = nullptr;
  UI* ui = nullptr;
  LevelComplete* complete = nullptr;
  LevelFail* fail = nullptr;
  ContinuePanel* offer = nullptr;

  static EconomyScene build(eng::Engine& e, bool withWorld) {
    EconomyScene s;
    auto text = [&e](eng::Object* parent, const char* name) {
      return e.constructObject(name, parent)->addComponent<eng::Text>();
    };
    auto button = [&e](eng::Object* parent, const char* name, bool shown = true) {
      eng::Object* o = e.constructObject(name, parent);
      o->addComponent<eng::Image>();
      o->setActive(shown);
      return o->addComponent<eng::Button>();
    };
    eng::Object* panel = e.constructObject("CoinEffect");
    auto* fx = panel->addComponent<CoinEffectCtrl>();
    eng::Object* bg = e.constructObject("WalletBG", panel);
    fx->coinBG = &bg->transform();
    fx->coinIcon = &e.constructObject("CoinIcon", bg)->transform();
    fx->coinFxContainer = &e.constructObject("CoinFx", panel)->transform();
    fx->coinViewGet = e.constructObject("CoinViewGet", panel);
    panel->setActive(false);

    eng::Object* world = nullptr;
    if (withWorld) {
      world = e.constructObject("World");
      auto* w = world->addComponent<WorldControl>();
      w->roomsTemplates = {PlainRoom::ref("rooms/Plain", true)};
      w->emptyRoomTemplate = PlainRoom::ref("rooms/PlainEmpty", false);
    }

    eng::Object* root = e.constructObject("Economy");
    s.gp = root->addComponent<GameParameter>();
    s.ss = root->addComponent<SkinSelector>();
    GameParameter& gp = *s.gp;
    SkinSelector& ss = *s.ss;
    gp.storedCoinTexts = {text(root, "Coins")};
    gp.getCoinText = text(root, "GetCoin");
    gp.notificationBadge = e.constructObject("Badge", root);
    ss.SkinPanel = e.constructObject("SkinPanel", root);
    ss.NewGetPanel = e.constructObject("NewGetPanel", root);
    ss.gachaCostText = text(root, "GachaCost");
    ss.skinPanelAdGetCoinText = text(root, "AdGetCoin");
    ss.skinNameText = text(root, "SkinName");
    ss.newGetNameText = text(root, "NewGetName");
    ss.buyButton = button(root, "buyButton");
    ss.skinPanelAdGetCoinButton = button(root, "skinPanelAdGetCoinButton");
    ss.timeTextOverray = e.constructObject("TimeTextOverray", root);
    ss.adGetRemainingTimeText = text(ss.timeTextOverray.get(), "RemainingTime");
    ss.selectBG = e.constructObject("SelectBG", root);
    eng::Object* pages = e.constructObject("Content", ss.SkinPanel.get());
    for (int p = 0; p < 4; ++p) ss.pageList.push_back(e.constructObject("Page", pages));
    for (int i = 0; i < kSkins; ++i) {
      eng::Button* b = button(ss.pageList[static_cast<size_t>(std::min(i / 16, 3))].get(), "SkinButton");
      e.constructObject("LockBG", &b->object())->setActive(false);
      ss.skinButtons.push_back(b);
      ss.skinObjects.push_back(e.constructObject("Skin", root));
    }
    // The preview images are presentation only (and looked up with bounds): left out for speed.
    ss.coinEffectCtrl = fx;

    eng::Object* u = e.constructObject("UI");
    s.ui = u->addComponent<UI>();
    eng::Object* lc = e.constructObject("LevelComplete", u);
    s.complete = lc->addComponent<LevelComplete>();
    s.complete->coinEffectCtrl = fx;
    s.complete->tapToContinue = button(lc, "tapToContinue", false);
    s.complete->tapToContinueOrange = button(lc, "tapToContinueOrange", false);
    s.complete->clearAdGetCoinButton = button(lc, "clearAdGetCoinButton", false);
    s.complete->clearAdGetCoinText = text(lc, "ClearAdGetCoin");
    lc->setActive(false);
    eng::Object* lf = e.constructObject("LevelFail", u);
    s.fail = lf->addComponent<LevelFail>();
    s.fail->failedAdGetCoinButton = button(lf, "failedAdGetCoinButton");
    s.fail->failedAdGetCoinText = text(lf, "FailedAdGetCoin");
    s.fail->continueButton = button(lf, "continueButton");
    lf->setActive(false);
    eng::Object* cl = e.constructObject("ContinueLevel", u);
    s.offer = cl->addComponent<ContinuePanel>();
    s.offer->noContinueButton = button(cl, "noContinueButton", false);
    cl->setActive(false);
    s.ui->levelComplete = lc;
    s.ui->levelFail = lf;
    s.ui->continueLevel = cl;
    gp.LevelComplete = s.complete;
    gp.LevelFail = s.fail;
    e.finishConstruction(panel);
    if (world) e.finishConstruction(world);
    e.finishConstruction(root);
    e.finishConstruction(u);
    return s;
  }

  int ownedSkins() const { return kSkins - static_cast<int>(ss->lockSkinButtons.size()); }
};

}  // namespace veggo::fuzz
