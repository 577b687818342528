#pragma once
// Timed vibration through the device's bridge to the phone runtime. The three handles are
// looked up on the first Vibrate and kept for the rest of the run.

#include <cstdint>

#include "engine/device/device.h"

namespace veggo {

class AndroidVibration {
 public:
  struct Handles {
    eng::BridgeObject playerClass;
    eng::BridgeObject currentActivity;
    eng::BridgeObject vibrator;
    bool ready = false;
  };
  // The handles of the current engine context (engine/core/context.h): each engine looks
  // them up once.
  static const Handles& handles();

  // Vibrates for `milliseconds`; returns at once.
  static void Vibrate(int64_t milliseconds);

 private:
  static void lookUpHandles();
};

}  // namespace veggo
