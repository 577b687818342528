#pragma once
// Writes a text widget's string; a change shows in the run trace as a "text" line with the
// object's path, so scripted runs can read what the screens said.

#include <string>

#include "engine/ui/ui.h"

namespace veggo {

// Null widgets are ignored; an unchanged string writes and traces nothing.
void SetText(eng::Text* text, const std::string& value);

}  // namespace veggo
