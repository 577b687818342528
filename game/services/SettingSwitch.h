#pragma once
// An on/off player setting behind a Toggle on the same object (the title's sound and vibration
// switches): the stored int under `key` (absent means on) sets the toggle at creation, and every
// flip stores 1 or 0 and shows `offMark` while off.

#include <string>

#include "engine/core/engine.h"

namespace veggo {

class SettingSwitch : public eng::Component {
 public:
  std::string key;
  eng::Ref<eng::Object> offMark;
  void describe(auto& v) {
    v.field("key", key);
    v.field("offMark", offMark);
  }

  void onCreate() override;

 private:
  void show(bool on);
};

// The player's switches, read where the sound or the buzz is made. On unless stored as 0.
bool SoundOn();
bool VibrationOn();

}  // namespace veggo
