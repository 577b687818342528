#pragma once
// One paper piece of the finish confetti: on its first frame it picks a spin, a drift, a fall
// speed and a colour; then every frame it turns and falls, and it removes itself below y = -20.
// The motion is per frame, not per second.

#include <cstdint>

#include "engine/core/engine.h"

namespace veggo {

class Kami : public eng::Component {
 public:
  int32_t x = 0, y = 0, z = 0;  // spin per frame about its own axes, degrees
  float rndX = 0;               // drift along x per frame, world units
  float rndY = 0;               // fall per frame, world units
  eng::Vec2 destroyPos{};       // unused
  void describe(auto& v) {
    v.field("x", x);
    v.field("y", y);
    v.field("z", z);
    v.field("rndX", rndX);
    v.field("rndY", rndY);
    v.field("destroyPos", destroyPos);
  }

  // The seven colours a piece may take, by draw.
  static eng::Color colorFor(int draw);

  void onFirstFrame() override;
  void onFrame() override;

 private:
  void applyColor(eng::Color c);
};

}  // namespace veggo
