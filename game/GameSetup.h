#pragma once
// Builds an engine the way the game runs it: every subsystem in frame order, every component
// type registered, content loaded from the content folder.

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/game_rules.h"
#include "engine/io/scene_loader.h"
#include "engine/io/settings_store.h"

namespace veggo {

void registerGameComponents();

// What the engine is told of this game: Space and gamepad A press the kick button, Escape closes
// the last open panel (quits from the title), the files that make a content folder, and the
// save folder's name. makeGame gives them to its engine; programs give them at start-up, before
// they look for content.
eng::GameRules gameRules();

struct GameSetup {
  std::unique_ptr<eng::SettingsStore> store;  // null: in memory
  std::filesystem::path contentDir;           // empty: the built-in content folder
  uint64_t seed = 1;
};

struct Game {
  std::unique_ptr<eng::Engine> engine;
  std::shared_ptr<eng::ContentLibrary> content;
};

Game makeGame(GameSetup setup);

}  // namespace veggo
