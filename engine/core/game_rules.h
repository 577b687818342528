#pragma once
// What the engine needs to know of the game it runs, given by the game at start-up
// (veggo::gameRules() in game/GameSetup.h) into the current context, so an engine made after
// holds them too. The engine itself names nothing of any game: with no rules given, no key taps
// a button, Escape closes nothing, any folder passes for content and the save folder is "game".

#include <string>
#include <utility>
#include <vector>

#include "engine/core/input.h"

namespace eng {

struct GameRules {
  static constexpr bool kInherited = true;
  // A press of the key (bound by name once: keyId("Space"), keyId("GamepadA")) taps the button
  // of that name, when it is active and interactable; silently nothing otherwise.
  std::vector<std::pair<KeyId, std::string>> keyTaps;
  // Escape hides the topmost active object whose name ends in `panelSuffix`; with none open it
  // asks the engine to quit while an object named `quitFrom` is active. Empty: neither.
  std::string panelSuffix;
  std::string quitFrom;
  // Files every content folder of the game has, relative to it; the first one missing is named
  // when a folder is refused.
  std::vector<std::string> contentMarkers;
  // The folder below the user's data folder that keeps the save.
  std::string saveFolder = "game";
};

// The rules of the current context.
const GameRules& gameRules();
void useGameRules(GameRules rules);

}  // namespace eng
