#pragma once
// The level fail screen: how much of the level was covered, a coin bonus for a rewarded
// advertisement, and retry from the level's start.

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "game/services/DisplayLanguage.h"

namespace veggo {

class LevelFail : public eng::Component {
 public:
  static inline eng::ContextRef<LevelFail> instance;

  eng::Ref<eng::Button> continueButton;
  eng::Ref<eng::Text> completeText;
  eng::Ref<eng::Text> tapToContinueText;
  float completed = 0;  // percent of the level covered, 0-100, not rounded
  eng::Ref<eng::Object> progressBar;
  eng::Ref<eng::Button> failedAdGetCoinButton;
  eng::Ref<eng::Text> failedAdGetCoinText;
  void describe(auto& v) {
    v.field("continueButton", continueButton);
    v.field("completeText", completeText);
    v.field("tapToContinueText", tapToContinueText);
    v.field("completed", completed);
    v.field("progressBar", progressBar);
    v.field("failedAdGetCoinButton", failedAdGetCoinButton);
    v.field("failedAdGetCoinText", failedAdGetCoinText);
  }

  // "45% Complete" and its translations, for a share covered in percent.
  static std::string CompleteLine(float completedPercent, DisplayLanguage language);

  void onCreate() override { instance = this; }
  void onFirstFrame() override;
  void onActivate() override;

  void DisplayTexts();
  void SameScene();
  void FailedAdGetCoin();
  static void operations(auto& o) {
    o.op("DisplayTexts", &LevelFail::DisplayTexts);
    o.op("SameScene", &LevelFail::SameScene);
    o.op("FailedAdGetCoin", &LevelFail::FailedAdGetCoin);
  }
};

}  // namespace veggo
