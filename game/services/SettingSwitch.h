#pragma once
// An on/off player setting behind a Toggle on the same object (the title's sound and vibration
// switches): the stored int under `key` (absent means on) sets the toggle at creation, and every
// flip stores 1 or 0 and shows `offMark` while off.

#include <cstdint>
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

// One switch read again only when the store changed (its revision moved): the sound plays on
// every kick, landing and button, and the answer is the store's, write for write.
class SwitchReading {
 public:
  explicit SwitchReading(const char* key) : key_(key) {}
  bool on();

 private:
  const char* key_;
  std::uint64_t revision_ = 0;  // 0: not read yet (revisions start at 1)
  bool on_ = true;
};

}  // namespace veggo
