#pragma once
// The continue offer after a miss in a generated level: a rewarded advertisement revives the
// character where it missed; declining leads to the fail screen.

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace veggo {

class ContinuePanel : public eng::Component {
 public:
  static inline eng::ContextRef<ContinuePanel> instance;

  eng::Ref<eng::Button> continueButton;
  eng::Ref<eng::Button> noContinueButton;
  void describe(auto& v) {
    v.field("continueButton", continueButton);
    v.field("noContinueButton", noContinueButton);
  }

  void onCreate() override { instance = this; }

  void PushContinue();
  void Revive();
  void levelFail();
  void DisplayTexts();
  static void operations(auto& o) {
    o.op("PushContinue", &ContinuePanel::PushContinue);
    o.op("Revive", &ContinuePanel::Revive);
    o.op("levelFail", &ContinuePanel::levelFail);
    o.op("DisplayTexts", &ContinuePanel::DisplayTexts);
  }
};

}  // namespace veggo
