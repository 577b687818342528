#include "game/services/AndroidVibration.h"

#include "engine/core/trace.h"
#include "game/services/SettingSwitch.h"

namespace veggo {

namespace {
// The player activity class on the phone side; it publishes the running activity statically.
constexpr const char* kPlayerClassName = "com.veggo.player.GamePlayerActivity";
}  // namespace

void AndroidVibration::lookUpHandles() {
  auto& bridge = eng::Device::current().vibration();
  playerClass = bridge.findClass(kPlayerClassName);
  currentActivity = bridge.getStaticObjectField(playerClass, "currentActivity");
  vibrator = bridge.callObjectMethod(currentActivity, "getSystemService", "vibrator");
  handlesReady_ = true;
}

void AndroidVibration::Vibrate(int64_t milliseconds) {
  if (!VibrationOn()) {
    eng::Trace::emit("vibrate", {{"ms", milliseconds}, {"played", false}});
    return;
  }
  if (!handlesReady_) lookUpHandles();
  eng::Device::current().vibration().callVoidMethod(vibrator, "vibrate", milliseconds);
  eng::Trace::emit("vibrate", {{"ms", milliseconds}});
}

void AndroidVibration::resetHandlesForTesting() {
  playerClass = {};
  currentActivity = {};
  vibrator = {};
  handlesReady_ = false;
}

}  // namespace veggo
