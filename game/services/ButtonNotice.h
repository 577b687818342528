#pragma once
// A short line over every screen saying why a pressed button did nothing ("No video available
// right now"). Its object starts hidden; Show() brings it up for `seconds` of real time and a
// second Show() meanwhile starts the time again. Takes no pointers.

#include "engine/core/engine.h"

namespace veggo {

class ButtonNotice : public eng::Component {
 public:
  float seconds = 2.f;  // unscaled, so a paused or slowed game still takes it down
  void describe(auto& v) { v.field("seconds", seconds); }

  void Show();
  // The notice of the loaded scene, shown; false (logged) when the scene has none.
  static bool ShowNoVideo();

  void onFrame() override;

 private:
  float left_ = 0;
};

}  // namespace veggo
