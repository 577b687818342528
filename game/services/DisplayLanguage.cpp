/*
 * Turns the device's system language into one of the three interface languages. The device is
 * asked again on every call, so callers always get its present setting.
 */
#include "game/services/DisplayLanguage.h"

namespace veggo {

DisplayLanguage displayLanguageFor(eng::SystemLanguage language) {
  switch (language) {
    case eng::SystemLanguage::Japanese: return DisplayLanguage::Japanese;
    case eng::SystemLanguage::Chinese:
    case eng::SystemLanguage::ChineseSimplified:
    case eng::SystemLanguage::ChineseTraditional: return DisplayLanguage::Chinese;
    default: return DisplayLanguage::English;
  }
}

DisplayLanguage currentDisplayLanguage() { return displayLanguageFor(eng::Device::current().systemLanguage()); }

}  // namespace veggo
