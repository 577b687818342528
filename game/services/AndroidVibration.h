#pragma once
// Timed vibration through the device's bridge to the phone runtime. The three handles are
// looked up on the first Vibrate and kept for the rest of the run.

#include <cstdint>

#include "engine/device/device.h"

namespace veggo {

class AndroidVibration {
 public:
  static inline eng::BridgeObject playerClass;
  static inline eng::BridgeObject currentActivity;
  static inline eng::BridgeObject vibrator;

  // Vibrates for `milliseconds`; returns at once.
  static void Vibrate(int64_t milliseconds);

  // Forgets the stored handles so the next Vibrate looks them up again (tests only).
  static void resetHandlesForTesting();

 private:
  static void lookUpHandles();
  static inline bool handlesReady_ = false;
};

}  // namespace veggo
