#pragma once
// Keys and pointer events for one frame, fed by the window or by a headless script.
// Key names are the ones scripts use: "LShift", "Space", "Escape", "A" ...

#include <functional>
#include <utility>
#include <set>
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

// Whether an input device can produce this key name: A-Z, 0-9, F1-F12, the named keys the
// window maps, and the gamepad buttons.
bool isKeyName(std::string_view name);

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
  // By view: the game asks for a dozen keys a frame, mostly in frames where none was pressed.
  bool held(std::string_view key) const { return !held_.empty() && held_.count(key) != 0; }
  bool pressedThisFrame(std::string_view key) const { return !pressed_.empty() && pressed_.count(key) != 0; }
  bool releasedThisFrame(std::string_view key) const { return !released_.empty() && released_.count(key) != 0; }

  void pushPointer(PointerEvent e) {
    if (observer_ && !observer_({InputRecord::Kind::Pointer, {}, e})) return;
    pointer_.push_back(e);
  }
  // The UI takes the queued pointer events at the start of the frame.
  std::vector<PointerEvent> takePointerEvents() { return std::exchange(pointer_, {}); }
  bool hasPointerEvents() const { return !pointer_.empty(); }

  // "tap NAME": press and release the button on the named object. Returns false when no such
  // active, interactable button exists. The UI installs the handler.
  void setTapHandler(std::function<bool(const std::string&)> h) { tap_ = std::move(h); }
  bool tap(const std::string& objectName) { return tap_ ? tap_(objectName) : false; }
  void queueTap(const std::string& objectName) {
    if (observer_ && !observer_({InputRecord::Kind::Tap, objectName, {}})) return;
    taps_.push_back(objectName);
  }
  std::vector<std::string> takeTaps() { return std::exchange(taps_, {}); }
  // Queued taps that found no button to press (the UI counts them), since the start.
  void countRefusedTap() { ++refusedTaps_; }
  int refusedTaps() const { return refusedTaps_; }

  // Called by the engine after the frame: edge flags last one frame.
  void endFrame() {
    pressed_.clear();
    released_.clear();
  }

 private:
  std::set<std::string, std::less<>> held_, pressed_, released_;
  std::vector<PointerEvent> pointer_;
  std::vector<std::string> taps_;
  std::function<bool(const std::string&)> tap_;
  std::function<bool(const InputRecord&)> observer_;
  int refusedTaps_ = 0;
  bool keysHeldBack_ = false;
};

}  // namespace eng
