/*
 * Maps SDL key codes and controller button codes to the names that scripts and the game use, by
 * plain lookups that keep no state.
 */
#include "engine/platform/sdl/input_map.h"

#include <SDL2/SDL.h>

namespace eng {

std::string sdlKeyName(int key) {
  // SDL gives letters consecutive codes, so the offset from SDLK_a picks the capital: SDLK_c is 2
  // further on and gives "C". The digits work the same way.
  if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('A' + (key - SDLK_a)));
  if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>('0' + (key - SDLK_0)));
  if (key >= SDLK_F1 && key <= SDLK_F12) {
    std::string name = "F";
    // F1 to F12 are consecutive as well; SDLK_F11 lies 10 after SDLK_F1, and adding 1 gives "F11".
    name += std::to_string(key - SDLK_F1 + 1);
    return name;
  }
  switch (key) {
    case SDLK_LSHIFT: return "LShift";
    case SDLK_RSHIFT: return "RShift";
    case SDLK_LCTRL: return "LCtrl";
    case SDLK_RCTRL: return "RCtrl";
    case SDLK_LALT: return "LAlt";
    case SDLK_RALT: return "RAlt";
    case SDLK_SPACE: return "Space";
    case SDLK_ESCAPE: return "Escape";
    // Both Enter keys share one name, so the game cannot tell them apart.
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "Return";
    case SDLK_BACKSPACE: return "Backspace";
    case SDLK_TAB: return "Tab";
    case SDLK_UP: return "Up";
    case SDLK_DOWN: return "Down";
    case SDLK_LEFT: return "Left";
    case SDLK_RIGHT: return "Right";
    case SDLK_AC_BACK: return "Escape";  // the phone's back button
    default: return {};
  }
}

// Buttons not listed, such as the shoulder buttons, give an empty name.
std::string sdlGamepadButtonName(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "GamepadA";
    case SDL_CONTROLLER_BUTTON_B: return "GamepadB";
    case SDL_CONTROLLER_BUTTON_X: return "GamepadX";
    case SDL_CONTROLLER_BUTTON_Y: return "GamepadY";
    case SDL_CONTROLLER_BUTTON_START: return "GamepadStart";
    case SDL_CONTROLLER_BUTTON_BACK: return "GamepadBack";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "GamepadUp";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "GamepadDown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "GamepadLeft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "GamepadRight";
    default: return {};
  }
}

}  // namespace eng
