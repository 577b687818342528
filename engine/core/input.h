#pragma once
// Keys and pointer events for one frame, fed by the window or by a headless script.
// Key names are the ones scripts use: "LShift", "Space", "Escape", "A" ...

#include <bitset>
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct PointerEvent {
  enum class Kind { Press, Move, Release } kind;
  Vec2 position;  // canvas units of the 1080x1920 reference, origin bottom left
  int id = 0;
};

// A key by number: what a game binds once (a constant, or when it takes a key's name from
// its rules or a script) and then asks about each frame without looking the name up.
using KeyId = int;
constexpr KeyId kNoKey = -1;

namespace detail {
inline constexpr std::string_view kNamedKeys[] = {
    "LShift", "RShift", "LCtrl", "RCtrl", "LAlt", "RAlt", "Space", "Escape", "Return", "Backspace", "Tab",
    "Up", "Down", "Left", "Right", "GamepadA", "GamepadB", "GamepadX", "GamepadY", "GamepadStart",
    "GamepadBack", "GamepadUp", "GamepadDown", "GamepadLeft", "GamepadRight"};
}  // namespace detail
// A-Z, 0-9, F1-F12, then the named keys.
constexpr int kKeyCount = 26 + 10 + 12 + static_cast<int>(std::size(detail::kNamedKeys));

// The number of a key name (Input's names: "Space", "A", "F5", "GamepadA"); kNoKey for a name
// no input device produces.
constexpr KeyId keyId(std::string_view n) {
  if (n.size() == 1) {
    if (n[0] >= 'A' && n[0] <= 'Z') return n[0] - 'A';
    if (n[0] >= '0' && n[0] <= '9') return 26 + (n[0] - '0');
    return kNoKey;
  }
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'F') {
    int k = 0;
    for (char c : n.substr(1)) {
      if (c < '0' || c > '9') return kNoKey;
      k = k * 10 + (c - '0');
    }
    return n[1] != '0' && k >= 1 && k <= 12 ? 36 + (k - 1) : kNoKey;
  }
  for (size_t i = 0; i < std::size(detail::kNamedKeys); ++i)
    if (detail::kNamedKeys[i] == n) return 48 + static_cast<int>(i);
  return kNoKey;
}

// Whether an input device can produce this key name: A-Z, 0-9, F1-F12, the named keys the
// window maps, and the gamepad buttons.
constexpr bool isKeyName(std::string_view name) { return keyId(name) != kNoKey; }

// One input as it reached the game, for a recorder: a key going down or up, a pointer event, or
// a named tap.
struct InputRecord {
  enum class Kind { KeyDown, KeyUp, Pointer, Tap } kind = Kind::KeyDown;
  std::string name;  // key or object name
  PointerEvent pointer{PointerEvent::Kind::Press, {}, 0};
};

class Input {
 public:
  // Told of every key, pointer event and tap as it is handed in (before any holding back), so
  // a recorder sees what a player or a script did; an observer that returns false keeps the
  // input from the game (a replay plays its own). One observer per input.
  void setObserver(std::function<bool(const InputRecord&)> f) { observer_ = std::move(f); }
  void keyDown(const std::string& key);
  void keyUp(const std::string& key);
  // While keys are held back (a view over the game has the input), the game sees no key: the
  // keys held when it starts read as released in that frame, presses meanwhile are dropped, and
  // a key held through it must be pressed again afterwards.
  void holdBackKeys(bool on);
  bool keysHeldBack() const { return keysHeldBack_; }
  // By number (keyId), as the game asks each frame; by name, the name looked up each time.
  // A name no device produces (kNoKey) reaches the observer but is never held.
  bool held(KeyId key) const { return has(held_, key); }
  bool pressedThisFrame(KeyId key) const { return has(pressed_, key); }
  bool releasedThisFrame(KeyId key) const { return has(released_, key); }
  bool held(std::string_view key) const { return held(keyId(key)); }
  bool pressedThisFrame(std::string_view key) const { return pressedThisFrame(keyId(key)); }
  bool releasedThisFrame(std::string_view key) const { return releasedThisFrame(keyId(key)); }

  void pushPointer(PointerEvent e) {
    if (observer_ && !observer_({InputRecord::Kind::Pointer, {}, e})) return;
    pointer_.push_back(e);
  }
  // The UI takes the queued pointer events at the start of the frame.
  std::vector<PointerEvent> takePointerEvents() { return pointer_.empty() ? std::vector<PointerEvent>{} : std::exchange(pointer_, {}); }
  bool hasPointerEvents() const { return !pointer_.empty(); }

  // "tap NAME": press and release the button on the named object. Returns false when no such
  // active, interactable button exists. The UI installs the handler.
  void setTapHandler(std::function<bool(const std::string&)> h) { tap_ = std::move(h); }
  bool tap(const std::string& objectName) { return tap_ ? tap_(objectName) : false; }
  void queueTap(const std::string& objectName) {
    if (observer_ && !observer_({InputRecord::Kind::Tap, objectName, {}})) return;
    taps_.push_back(objectName);
  }
  std::vector<std::string> takeTaps() { return taps_.empty() ? std::vector<std::string>{} : std::exchange(taps_, {}); }
  // Queued taps that found no button to press (the UI counts them), since the start.
  void countRefusedTap() { ++refusedTaps_; }
  int refusedTaps() const { return refusedTaps_; }

  // Called by the engine after the frame: edge flags last one frame. Most frames have none
  // to clear, and then nothing is written (a forked copy copies each page it writes).
  void endFrame() {
    if (pressed_.any()) pressed_.reset();
    if (released_.any()) released_.reset();
  }

 private:
  using Keys = std::bitset<kKeyCount>;
  static bool has(const Keys& keys, KeyId key) { return key >= 0 && key < kKeyCount && keys[static_cast<size_t>(key)]; }
  Keys held_, pressed_, released_;
  std::vector<PointerEvent> pointer_;
  std::vector<std::string> taps_;
  std::function<bool(const std::string&)> tap_;
  std::function<bool(const InputRecord&)> observer_;
  int refusedTaps_ = 0;
  bool keysHeldBack_ = false;
};

}  // namespace eng
