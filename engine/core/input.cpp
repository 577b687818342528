#include "engine/core/input.h"

namespace eng {

bool isKeyName(std::string_view n) {
  if (n.size() == 1) return (n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= '0' && n[0] <= '9');
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'F') {
    int k = 0;
    for (char c : n.substr(1)) {
      if (c < '0' || c > '9') return false;
      k = k * 10 + (c - '0');
    }
    return n[1] != '0' && k >= 1 && k <= 12;
  }
  static constexpr std::string_view kNamed[] = {
      "LShift", "RShift", "LCtrl", "RCtrl", "LAlt", "RAlt", "Space", "Escape", "Return", "Backspace", "Tab",
      "Up", "Down", "Left", "Right", "GamepadA", "GamepadB", "GamepadX", "GamepadY", "GamepadStart",
      "GamepadBack", "GamepadUp", "GamepadDown", "GamepadLeft", "GamepadRight"};
  for (std::string_view k : kNamed)
    if (k == n) return true;
  return false;
}

void Input::keyDown(const std::string& key) {
  if (observer_ && !observer_({InputRecord::Kind::KeyDown, key, {}})) return;
  if (keysHeldBack_) return;
  if (held_.insert(key).second) pressed_.insert(key);
}

void Input::keyUp(const std::string& key) {
  if (observer_ && !observer_({InputRecord::Kind::KeyUp, key, {}})) return;
  if (held_.erase(key)) released_.insert(key);
}

void Input::holdBackKeys(bool on) {
  if (on == keysHeldBack_) return;
  keysHeldBack_ = on;
  if (!on) return;
  pressed_.clear();
  released_.insert(held_.begin(), held_.end());
  held_.clear();
}

}  // namespace eng
