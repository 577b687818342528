#include "engine/core/input.h"

namespace eng {

void Input::keyDown(const std::string& key) {
  if (held_.insert(key).second) pressed_.insert(key);
}

void Input::keyUp(const std::string& key) {
  if (held_.erase(key)) released_.insert(key);
}

}  // namespace eng
