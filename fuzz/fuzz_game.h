#pragma once
// One game engine for a whole fuzzing run: content from the source tree, settings in memory,
// no window. Each input loads into it as a scene of its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/check.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"
#include "engine/io/settings.h"
#include "game/GameSetup.h"

namespace veggo::fuzz {

struct FuzzGame {
  Game game;
  FuzzGame() {
    eng::Log::setEcho(false);
    GameSetup setup;
    game = makeGame(std::move(setup));
  }
  eng::Engine& engine() { return *game.engine; }
  eng::ContentLibrary& content() { return *game.content; }
  eng::SettingsStore& settings() { return eng::Settings::of(engine()); }

  // Replaces whatever the last input left with `build`'s objects, then runs a few frames.
  template <class Build>
  void play(Build build, int frames = 3) {
    eng::Engine& e = engine();
    e.setSceneBuilder([&build](eng::Engine& en, const std::string&) {
      try {
        build(en);
        return true;
      } catch (const eng::LoadError&) {
        return false;
      }
    });
    e.loadSceneNow("Fuzz");
    check();
    for (int i = 0; i < frames && !e.quitRequested(); ++i) {
      e.frame(1.f / 60.f);
      check();
    }
  }

  // Whatever the input did, the engine's bookkeeping holds (Engine::validate).
  void check() {
    std::vector<std::string> problems = engine().validate();
    if (!problems.empty()) eng::invariantBroken(__FILE__, __LINE__, problems.front());
  }

  static FuzzGame& get() {
    static FuzzGame g;
    return g;
  }
};

inline std::string_view text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace veggo::fuzz
