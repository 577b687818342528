#pragma once
// Gives a list of virtual cameras one fixed orthographic size on screens taller than 17:9.

#include <vector>

#include "engine/camera/camera.h"
#include "game/base/SingletonComponent.h"

namespace veggo {

class CameraViewManager : public SingletonComponent<CameraViewManager> {
 public:
  std::vector<eng::Ref<eng::Object>> viewAdjustCameras;  // each carries a virtual camera
  float setOrthographicSizeNum = 0;                       // lens size for tall screens
  void describe(auto& v) {
    v.field("viewAdjustCameras", viewAdjustCameras);
    v.field("setOrthographicSizeNum", setOrthographicSizeNum);
  }

  // Its own creation step: the size is set at once; the instance is found on first use.
  void onCreate() override { AdjustFieldOfViewByScreenAspect(); }
  void AdjustFieldOfViewByScreenAspect();
  static void operations(auto& o) {
    o.op("AdjustFieldOfViewByScreenAspect", &CameraViewManager::AdjustFieldOfViewByScreenAspect);
  }
};

}  // namespace veggo
