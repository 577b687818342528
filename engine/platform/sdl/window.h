#pragma once
// The desktop front end: a real window with input, drawing, sound and rumble, and offscreen
// screenshots that need no display.
//
//   eng::WindowOptions opt;             // 540x960, resizable, F11 toggles fullscreen
//   int rc = eng::runWindow(engine, opt);  // returns when the window closes or the engine quits
//
//   eng::renderScreenshot(engine, "shot.png", 1080, 1920);  // after engine.frame(...)

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/sdl/profiles.h"

namespace eng {

struct WindowOptions {
  std::string title;  // the game names its window
  int width = 540, height = 960;  // window size in screen points
  bool fullscreen = false;
  bool vsync = true;
  bool softwareRenderer = false;  // skip the GPU renderer even where there is one
  bool audio = true;              // open the mixer (falls back to recording without a device)
  int maxFrames = 0;              // stop after this many frames; 0 = until closed
  // Pretend to be this screen: the Device reports its size and safe area, and the picture is
  // scaled into the window keeping its shape. Unset: the screen is the window.
  std::optional<DeviceProfile> profile;
  // Called after each frame is drawn and shown (scripts, screenshots, the app's own checks).
  std::function<void(Engine&)> afterFrame;
  // Called before each frame, after the window's events went in (a replay feeds its own input).
  std::function<void(Engine&)> beforeFrame;
  // The length given to the frame, from the real one (a replay keeps the original's lengths).
  std::function<float(float)> frameLength;
  // In a browser the loop never ends: called when the page is left (what follows runWindow on
  // the desktop: flush the store, close the trace).
  std::function<void(Engine&)> onPageHide;
};

// Why no window can be shown from this process, or nothing when one can. Without a display SDL
// falls back to its offscreen driver, where a game would run on with nobody seeing it; a driver
// asked for by name in SDL_VIDEODRIVER is taken as meant. When there is a display, SDL's video
// stays started for the window that follows: a bare X server resets when its last client goes,
// and a window opened at that moment would find no display.
std::optional<std::string> displayProblem();

// Runs frames until the window is closed, engine.quitRequested() or maxFrames. Returns 0, or 1
// (after logging why) when no window could be opened.
int runWindow(Engine& engine, const WindowOptions& options);

// Draws the engine's current state (world and UI) into a w x h PNG without any display. The
// world items are gathered anew; the UI draw list is rebuilt with the real fonts' metrics.
// False (after logging why, and putting the reason in `why` if given) on a size the renderer
// cannot hold or an unwritable file.
bool renderScreenshot(Engine& engine, const std::filesystem::path& png, int w, int h, std::string* why = nullptr);

}  // namespace eng
