/*
 * Turns key names into held bits and press and release edges; the observer hears each key event
 * first and can veto it.
 */
#include "engine/core/input.h"

namespace eng {

static_assert(keyId("A") == 0 && keyId("9") == 35 && keyId("F12") == 47 && keyId("GamepadRight") == kKeyCount - 1);
static_assert(keyId("F0") == kNoKey && keyId("F13") == kNoKey && keyId("a") == kNoKey && keyId("") == kNoKey);

void Input::keyDown(const std::string& key) {
  if (observer_ && !observer_({InputRecord::Kind::KeyDown, key, {}})) return;
  if (keysHeldBack_) return;
  const KeyId id = keyId(key);
  if (id == kNoKey) return;
  const auto i = static_cast<size_t>(id);
  // Key repeat while held makes no second press edge.
  if (!held_[i]) pressed_.set(i);
  held_.set(i);
}

void Input::keyUp(const std::string& key) {
  if (observer_ && !observer_({InputRecord::Kind::KeyUp, key, {}})) return;
  const KeyId id = keyId(key);
  if (id == kNoKey) return;
  const auto i = static_cast<size_t>(id);
  // A key up after holdBackKeys cleared the hold adds no second release.
  if (held_[i]) released_.set(i);
  held_.reset(i);
}

void Input::holdBackKeys(bool on) {
  if (on == keysHeldBack_) return;
  keysHeldBack_ = on;
  if (!on) return;
  pressed_.reset();
  // Merged before held_ is cleared, keeping releases already recorded this frame.
  released_ |= held_;
  held_.reset();
}

}  // namespace eng
