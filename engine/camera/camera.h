#pragma once
// Cameras. A Camera draws an orthographic view centred on its transform's position, looking
// along +z; screen coordinates are pixels of Device::current()'s screen, origin bottom left.
// Virtual cameras are placements the CameraRig chooses between: every frame it drives the
// main camera from the live one (highest priority, ties to the most recently activated).

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace eng {

class Camera : public Component {
 public:
  static constexpr const char* kMainTag = "MainCamera";

  // Half the view height, world units.
  float orthographicSize = 5.f;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
  void describe(auto& v) {
    v.field("orthographicSize", orthographicSize);
    v.field("backgroundColor", backgroundColor);
  }

  // Width / height: the screen's unless overridden.
  float aspect() const;
  void setAspect(float widthOverHeight);
  void resetAspect() { aspectOverride_ = 0.f; }
  int pixelWidth() const;
  int pixelHeight() const;
  // Half the view width, world units.
  float halfWidth() const { return orthographicSize * aspect(); }

  // x, y in pixels; z = distance in front of the camera, world units.
  Vec3 worldToScreen(Vec3 world) const;
  // z of `screen` = distance in front of the camera.
  Vec3 screenToWorld(Vec3 screen) const;

  // The first active camera tagged "MainCamera", else the first active camera; null if none.
  static Camera* main(Engine& engine);

 private:
  float aspectOverride_ = 0.f;  // <= 0: follow the screen
};

class VirtualCamera : public Component {
 public:
  // Followed along x and y (z stays the virtual camera's own). Empty: stays where it is.
  Ref<Transform> follow;
  // Orthographic size given to the main camera while this one is live.
  float lensOrthographicSize = 5.f;
  int priority = 10;
  // Seconds to close 99% of the gap to the follow point, per axis (z unused); 0 snaps.
  Vec3 damping{1.f, 1.f, 1.f};
  // Added to the follow target's position.
  Vec3 followOffset{};
  void describe(auto& v) {
    v.field("follow", follow);
    v.field("lensOrthographicSize", lensOrthographicSize);
    v.field("priority", priority);
    v.field("damping", damping);
    v.field("followOffset", followOffset);
  }

  // Order of the latest activation; later wins a priority tie.
  uint64_t activationOrder() const { return activationOrder_; }
  void onActivate() override;

 private:
  uint64_t activationOrder_ = 0;
};

// Updated in lateFrame: register it after the Tweens subsystem so that cameras see the
// frame's tweened positions.
class CameraRig : public Subsystem {
 public:
  static CameraRig* of(Engine& engine) { return engine.subsystem<CameraRig>(); }

  // The virtual camera chosen by the last update; null if none.
  VirtualCamera* live() const { return live_.get(); }

  void lateFrame(Engine& engine) override;

 private:
  Ref<VirtualCamera> live_;
  std::vector<VirtualCamera*> scratch_;  // kept, so a frame allocates nothing
};

// Registers Camera and VirtualCamera with their scene fields; safe to call again.
void registerCameraComponents();

}  // namespace eng
