#pragma once
// The in-level screen: current and next level numbers, a bar of how far the character has come
// through the level, a character icon sliding along a track in step with the bar, and the kick
// button revealed a fixed real-time delay after the screen first runs.

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace veggo {

class InGame : public eng::Component {
 public:
  // The in-level screen of the loaded scene; set on its first frame.
  static inline eng::ContextRef<InGame> instance;

  eng::Ref<eng::Transform> player;  // the character (the level's tracked object)
  eng::Ref<eng::Transform> target;  // the trailing empty room
  eng::Ref<eng::Text> currentLevel;
  eng::Ref<eng::Text> nextLevel;
  eng::Ref<eng::Image> fillImage;
  float DistanceRequired = 0;           // x from the first room's spawn point to the finish room's end
  float CurrentProgressNormalized = 0;  // remaining share of the distance: 1 at the start, 0 at the end
  eng::Ref<eng::Button> kickButton;     // expected inactive in the scene until revealed
  float timeToEnableKickButton = 0;     // real seconds, unaffected by slow motion
  eng::Ref<eng::Transform> startPos;    // left end of the icon track
  eng::Ref<eng::Transform> endPos;      // right end of the icon track
  float XLength = 0;
  eng::Ref<eng::Object> VegIcon;
  void describe(auto& v) {
    v.field("player", player);
    v.field("target", target);
    v.field("currentLevel", currentLevel);
    v.field("nextLevel", nextLevel);
    v.field("fillImage", fillImage);
    v.field("DistanceRequired", DistanceRequired);
    v.field("CurrentProgressNormalized", CurrentProgressNormalized);
    v.field("kickButton", kickButton);
    v.field("timeToEnableKickButton", timeToEnableKickButton);
    v.field("startPos", startPos);
    v.field("endPos", endPos);
    v.field("XLength", XLength);
    v.field("VegIcon", VegIcon);
  }

  // Measures the course over the rooms the level assembly laid; zeroes the progress.
  void Init();
  // `distanceNow`: x still to go, from the character to the trailing empty room.
  void UpdateDistance(float distanceNow);
  static void operations(auto& o) {
    o.op("Init", &InGame::Init);
    o.opWithNumber("UpdateDistance", &InGame::UpdateDistance);
  }

  void onFirstFrame() override;
  void onFrame() override;

 private:
  void setUp();
  void revealKickButtonLater();
};

}  // namespace veggo
