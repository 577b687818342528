#pragma once
// The keyboard and the gamepad on every screen, in the window and the browser alike:
// - Space, Return and gamepad A press the screen's main button (the kick in play, START, NEXT,
//   RETRY, OK on a skin just won); once the focus ring is up they press the button it is on.
// - The arrows and the d-pad bring the focus ring up and move it to the nearest button a finger
//   could reach in that direction; in the skin grid, left and right go on across the pages.
// - Escape and gamepad B go back: close the new-skin panel, the skin panel, decline the continue
//   offer; on the title they quit.
// Every press goes through the pointer's hit test (UiSystem::pressIfReachable), so a covered
// button is as out of reach for a key as for a finger. A pointer in use hides the ring.

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace veggo {

class ScreenKeys : public eng::Subsystem {
 public:
  // Buttons by name or path, the first reachable one of each list being the screen's.
  static const std::vector<std::string>& MainButtons();
  static const std::vector<std::string>& BackButtons();

  void input(eng::Engine& engine) override;
  void lateFrame(eng::Engine& engine) override { placeRing(engine); }
  void sceneUnloaded(eng::Engine&) override;

  // The button the ring is on; null while the ring is down.
  eng::Interactive* focused() const { return focus_.get(); }

 private:
  enum class Dir { Left, Right, Up, Down };
  void confirm(eng::Engine& engine);
  void back(eng::Engine& engine);
  void move(eng::Engine& engine, Dir d);
  bool turnPage(Dir d);
  void reachable(eng::Engine& engine, std::vector<eng::Interactive*>& out) const;
  eng::Interactive* firstOf(eng::Engine& engine, const std::vector<std::string>& names) const;
  void placeRing(eng::Engine& engine);
  void dropFocus();
  void keepFocusInReach(eng::Engine& engine);
  static bool pageSliding();
  static eng::Interactive* nearest(const std::vector<eng::Interactive*>& among, eng::Vec2 p);
  static eng::Vec2 middleOfScreen(eng::Engine& engine);

  eng::Ref<eng::Interactive> focus_;
  eng::Ref<eng::Object> ring_;
};

}  // namespace veggo
