/*
 * Sends a timed vibration to the phone's vibrator service over the device bridge if the switch
 * allows it, and traces the request either way.
 */
#include "game/services/AndroidVibration.h"

#include "engine/core/context.h"
#include "engine/core/trace.h"
#include "game/services/SettingSwitch.h"

namespace veggo {

namespace {
// The player activity class on the phone side; it publishes the running activity statically.
constexpr const char* kPlayerClassName = "com.veggo.player.GamePlayerActivity";

AndroidVibration::Handles& held() { return eng::Context::current().state<AndroidVibration::Handles>(); }
}  // namespace

const AndroidVibration::Handles& AndroidVibration::handles() { return held(); }

void AndroidVibration::lookUpHandles() {
  auto& bridge = eng::Device::current().vibration();
  Handles& h = held();
  // The order is fixed, as each lookup needs the one before: the class yields the running
  // activity, and the activity yields the vibrator service.
  h.playerClass = bridge.findClass(kPlayerClassName);
  h.currentActivity = bridge.getStaticObjectField(h.playerClass, "currentActivity");
  h.vibrator = bridge.callObjectMethod(h.currentActivity, "getSystemService", "vibrator");
  h.ready = true;
}

void AndroidVibration::Vibrate(int64_t milliseconds) {
  // With the switch off, the request is still traced, marked as not played, and no handle is
  // looked up.
  if (!VibrationOn()) {
    eng::Trace::emit("vibrate", {{"ms", milliseconds}, {"played", false}});
    return;
  }
  if (!held().ready) lookUpHandles();
  eng::Device::current().vibration().callVoidMethod(held().vibrator, "vibrate", milliseconds);
  eng::Trace::emit("vibrate", {{"ms", milliseconds}});
}

}  // namespace veggo
