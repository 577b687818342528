/*
 * Turns the device's safe area from pixels into anchor fractions of the screen. onCreate looks up
 * the rectangle once, and each later frame reuses it.
 */
#include "game/services/SafeArea.h"

#include "engine/core/log.h"
#include "engine/device/device.h"

namespace veggo {

void SafeArea::onCreate() {
  rectTransform = object().getComponent<eng::RectTransform>();
  if (!rectTransform) {
    eng::Log::warning("SafeArea on " + object().path() + ": no layout rectangle on the object", object().name());
    return;
  }
  // Right away too, so the first layout of the frame already fits.
  ApplySafeArea();
}

void SafeArea::ApplySafeArea() {
  eng::RectTransform* rt = rectTransform.get();
  // Also the quiet way out on every frame when onCreate found no rectangle.
  if (!rt) return;
  const eng::Device& d = eng::Device::current();
  eng::RectPx area = d.safeArea();
  float W = static_cast<float>(d.screenWidth()), H = static_cast<float>(d.screenHeight());
  if (W <= 0 || H <= 0) return;
  // On a 1000 x 2000 screen, an area at (0, 100) sized 1000 x 1800 gives anchors (0, 0.05) and (1,
  // 0.95).
  rt->setAnchors({area.x / W, area.y / H}, {(area.x + area.w) / W, (area.y + area.h) / H});
}

}  // namespace veggo
