#pragma once
// Slides its scene object along x after the tracked transform (the character) at a capped
// speed. It also holds the in-level virtual camera so the finish can stop it following.

#include "engine/camera/camera.h"
#include "engine/core/engine.h"

namespace veggo {

class CameraFollow : public eng::Component {
 public:
  static inline eng::ContextRef<CameraFollow> Instance;  // set on creation

  eng::Ref<eng::Transform> trackingObject;
  eng::Vec3 offset;   // x used every frame; y and z only on the first frame
  float speed = 0;    // greatest approach speed, world units per second
  bool NoTrackFlag = false;
  eng::Ref<eng::VirtualCamera> InGameCamera;
  void describe(auto& v) {
    v.field("trackingObject", trackingObject);
    v.field("offset", offset);
    v.field("speed", speed);
    v.field("NoTrackFlag", NoTrackFlag);
    v.field("InGameCamera", InGameCamera);
  }

  void onCreate() override { Instance = this; }
  void onFirstFrame() override;
  void onFrame() override;
};

}  // namespace veggo
