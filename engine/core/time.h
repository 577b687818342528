#pragma once
// Frame and physics time. Scaled time follows the time scale; real (unscaled) time does not.
// Headless runs drive it with a fixed frame time.

#include <cstdint>

namespace eng {

class Time {
 public:
  static constexpr float kPhysicsStep = 0.02f;  // seconds of scaled time per physics step
  static constexpr float kMaxFrameDelta = 0.3333f;

  // Seconds of scaled time this frame; inside a physics step, the physics step.
  float delta() const { return inPhysicsStep_ ? kPhysicsStep : delta_; }
  float unscaledDelta() const { return unscaledDelta_; }
  float physicsStep() const { return kPhysicsStep; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0.f ? 0.f : s; }
  // Game time: scaled seconds since start (the physics clock inside a physics step).
  double time() const { return inPhysicsStep_ ? physicsTime_ : time_; }
  double realTime() const { return realTime_; }
  // Frames since the engine started; 1 during the first frame.
  int64_t frameCount() const { return frameCount_; }
  bool inPhysicsStep() const { return inPhysicsStep_; }

  // Everything the clock carries from frame to frame, so a run can be put back on the same
  // timeline (the physics step phase included) and play on exactly as before.
  struct State {
    float delta = 0, unscaledDelta = 0, timeScale = 1;
    double time = 0, realTime = 0, physicsTime = 0, physicsAccumulator = 0;
    int64_t frameCount = 0;
  };
  State state() const {
    return {delta_, unscaledDelta_, timeScale_, time_, realTime_, physicsTime_, physicsAccumulator_, frameCount_};
  }
  void setState(const State& s) {
    delta_ = s.delta, unscaledDelta_ = s.unscaledDelta, timeScale_ = s.timeScale;
    time_ = s.time, realTime_ = s.realTime, physicsTime_ = s.physicsTime, physicsAccumulator_ = s.physicsAccumulator;
    frameCount_ = s.frameCount;
  }

 private:
  friend class Engine;
  float delta_ = 0, unscaledDelta_ = 0, timeScale_ = 1;
  double time_ = 0, realTime_ = 0, physicsTime_ = 0, physicsAccumulator_ = 0;
  int64_t frameCount_ = 0;
  bool inPhysicsStep_ = false;
};

}  // namespace eng
