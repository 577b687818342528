/*
 * Reads the aspect from the main camera, or from the device screen when there is none, and on tall
 * screens writes one lens size into each listed virtual camera.
 */
#include "game/character/CameraViewManager.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/device/device.h"

namespace veggo {

void CameraViewManager::AdjustFieldOfViewByScreenAspect() {
  float a;
  if (eng::Camera* cam = eng::Camera::main(engine())) {
    a = cam->aspect();
  } else {
    const auto& d = eng::Device::current();
    a = static_cast<float>(d.screenWidth()) / static_cast<float>(d.screenHeight());
  }
  // Written as a negation so that a NaN aspect is rejected too.
  if (!(a > 0.f) || !std::isfinite(a)) {
    eng::Log::warning("CameraViewManager: no usable screen aspect; camera sizes unchanged", object().name());
    return;
  }
  // 9 / aspect is the screen height in ninths of its width: above 17 is taller than 17:9.
  if (!(9.f / a > 17.f)) return;
  // A 1080x2340 screen has aspect 0.4615 and 9 / 0.4615 = 19.5, so it gets here; 1080x1920 gives
  // 16 and has returned.
  for (size_t i = 0; i < viewAdjustCameras.size(); ++i) {
    eng::Object* o = viewAdjustCameras[i].get();
    eng::VirtualCamera* vc = o ? o->getComponent<eng::VirtualCamera>() : nullptr;
    if (!vc) {
      eng::Log::warning("CameraViewManager: viewAdjustCameras[" + std::to_string(i) + "] has no virtual camera",
                        object().name());
      continue;
    }
    vc->lensOrthographicSize = setOrthographicSizeNum;
  }
}

}  // namespace veggo
