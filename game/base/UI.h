#pragma once
// Holder of the game scene's screen roots; every screen switch shows or hides one of them.

#include "engine/core/engine.h"

namespace veggo {

class UI : public eng::Component {
 public:
  static inline eng::ContextRef<UI> instance;

  eng::Ref<eng::Object> menu;
  eng::Ref<eng::Object> inGame;
  eng::Ref<eng::Object> levelComplete;
  eng::Ref<eng::Object> levelFail;
  eng::Ref<eng::Object> continueLevel;
  eng::Ref<eng::Object> title;
  void describe(auto& v) {
    v.field("menu", menu);
    v.field("inGame", inGame);
    v.field("levelComplete", levelComplete);
    v.field("levelFail", levelFail);
    v.field("continueLevel", continueLevel);
    v.field("title", title);
  }

  void onCreate() override { instance = this; }
  // Reloads "Main"; called from outside, nothing in the game calls it.
  void Reset();
  static void operations(auto& o) {
    o.op("Reset", &UI::Reset);
  }
  // The six roots with their field names, in field order.
  std::vector<std::pair<const char*, eng::Object*>> roots() const;
};

// Shows or hides a screen root; an empty reference is ignored.
void setRootActive(const eng::Ref<eng::Object>& root, bool active);

class Menu : public eng::Component {
 public:
  static inline eng::ContextRef<Menu> instance;
  void onCreate() override { instance = this; }
  void MenuButtonClicked();
  static void operations(auto& o) {
    o.op("MenuButtonClicked", &Menu::MenuButtonClicked);
  }
};

class GamePlayControl : public eng::Component {
 public:
  static inline eng::ContextRef<GamePlayControl> Instance;
  void onCreate() override;
};

class PreLoad : public eng::Component {
 public:
  void onFirstFrame() override;
};

void registerFlowComponents();

}  // namespace veggo
