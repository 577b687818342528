#pragma once
// SDL key and game controller button codes to the key names scripts and the game use:
// "LShift", "Space", "Escape", "Return", "A".."Z", "0".."9", "Up", "F11", "GamepadA" ...

#include <string>

namespace eng {

// "" for keys the game has no name for.
std::string sdlKeyName(int sdlKeycode);
std::string sdlGamepadButtonName(int sdlControllerButton);

}  // namespace eng
