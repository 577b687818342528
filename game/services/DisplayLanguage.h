#pragma once
// The language the interface is shown in, taken from the device's system language whenever a
// component sets itself up; never stored, never chosen in the game.

#include "engine/device/device.h"

namespace veggo {

enum class DisplayLanguage { English, Japanese, Chinese };

// Japanese -> Japanese; Chinese, Simplified and Traditional -> Chinese; anything else -> English
// (the interface as authored).
DisplayLanguage displayLanguageFor(eng::SystemLanguage language);
DisplayLanguage currentDisplayLanguage();

}  // namespace veggo
