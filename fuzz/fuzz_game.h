#pragma once
// One game engine for a whole fuzzing run: content from the source tree, settings in memory,
// no window. Each input loads into it as a scene of its own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/check.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"
#include "engine/io/settings.h"
#include "game/GameSetup.h"
#include "game/world/WorldControl.h"

namespace veggo::fuzz {

struct WorldWiring {
  std::vector<eng::TemplateRef> roomsTemplates, randomRooms;
  eng::TemplateRef emptyRoom, finishRoom, finish, shelf;
};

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

  // The level assembler's wiring in the game scene (room templates, empty, finish and shelf
  // templates), read once from a built game scene. Call it outside play().
  const WorldWiring& worldWiring() {
    if (!wiring_) {
      play([](eng::Engine& e) { get().content().buildScene(e, "Main"); }, 0);
      WorldControl* w = engine().findComponent<WorldControl>(true);
      if (!w) __builtin_trap();  // the game scene has no level assembler
      wiring_ = std::make_unique<WorldWiring>(WorldWiring{w->roomsTemplates, w->RandomRoomsTemplates(),
                                                          w->emptyRoomTemplate, w->finishRoomTemplate,
                                                          w->finishTemplate, w->shelfTemplate});
      play([](eng::Engine&) {}, 0);
    }
    return *wiring_;
  }

  static FuzzGame& get() {
    static FuzzGame g;
    return g;
  }


 private:
  std::unique_ptr<WorldWiring> wiring_;
};

// The level assembler alone, wired as in the game scene, with a stand-in for the character: it
// builds the level that the stored number and the level list name, without the rest of the scene.
inline WorldControl* buildWorld(eng::Engine& e, const WorldWiring& wiring) {
  eng::Object* o = e.constructObject("World");
  o->addComponent<RandomRooms>()->templates = wiring.randomRooms;
  WorldControl* w = o->addComponent<WorldControl>();
  w->roomsTemplates = wiring.roomsTemplates;
  w->randomRooms = o->getComponent<RandomRooms>();
  w->emptyRoomTemplate = wiring.emptyRoom;
  w->finishRoomTemplate = wiring.finishRoom;
  w->finishTemplate = wiring.finish;
  w->shelfTemplate = wiring.shelf;
  w->trackedObject = e.constructObject("Veggo");
  e.finishConstruction(o);
  return w;
}

inline std::string_view text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace veggo::fuzz
