/*
 * Enters the "Main" scene, switches from the menu to the in-game screen and sets the frame rate,
 * with the screen roots reached through the shared UI instance.
 */
#include "game/base/UI.h"

namespace veggo {

void UI::Reset() { engine().loadScene("Main"); }

std::vector<std::pair<const char*, eng::Object*>> UI::roots() const {
  return {{"menu", menu.get()},
          {"inGame", inGame.get()},
          {"levelComplete", levelComplete.get()},
          {"levelFail", levelFail.get()},
          {"continueLevel", continueLevel.get()},
          {"title", title.get()}};
}

void setRootActive(const eng::Ref<eng::Object>& root, bool active) {
  if (root) root->setActive(active);
}

void Menu::MenuButtonClicked() {
  // Without a UI the click changes nothing.
  if (!UI::instance) return;
  setRootActive(UI::instance->menu, false);
  setRootActive(UI::instance->inGame, true);
}

void GamePlayControl::onCreate() {
  Instance = this;
  engine().setTargetFrameRate(60);
}

void PreLoad::onFirstFrame() { engine().loadScene("Main"); }

void registerFlowComponents() {
  auto& r = eng::ComponentRegistry::global();
  // "UI" stands for all four types here, so a repeated call adds none of them twice.
  if (r.find("UI")) return;
  r.add<UI>("UI");
  r.add<Menu>("Menu");
  r.add<GamePlayControl>("GamePlayControl");
  r.add<PreLoad>("PreLoad");
}

}  // namespace veggo
