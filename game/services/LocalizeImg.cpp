/*
 * Picks the picture for the device's language on the first frame and leaves English devices
 * untouched.
 */
#include "game/services/LocalizeImg.h"

#include "engine/core/log.h"
#include "game/services/DisplayLanguage.h"

namespace veggo {

void LocalizeImg::onFirstFrame() {
  DisplayLanguage lang = currentDisplayLanguage();
  if (lang == DisplayLanguage::English) return;
  eng::Image* image = object().getComponent<eng::Image>();
  if (!image) {
    eng::Log::warning("LocalizeImg on " + object().path() + ": no image element on the object", object().name());
    return;
  }
  if (lang == DisplayLanguage::Japanese) {
    image->sprite = ImageJP;
  } else if (ImageZH) {
    image->sprite = ImageZH;
  }
  // Comes after the swap so the size follows the new picture; it also runs when a Chinese device
  // kept the authored one.
  if (SetNS) image->setNativeSize();
}

}  // namespace veggo
