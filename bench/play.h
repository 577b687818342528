#pragma once
// The game played by a fixed hand, as the benchmarks use it: the title, or a level with the menu
// tapped away and a kick every 40 frames, in rounds of 240 frames, and a check that the round
// really ran (the scene loaded, the taps were taken, the character flew).

#include <cmath>
#include <string>

#include "bench/check.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/platform/headless/runner.h"
#include "game/GameSetup.h"
#include "game/character/BottleControl.h"

namespace bench {

constexpr int kMenuFrames = 33;    // menu tap at the second frame, first kick at 0.55 s
constexpr int kRoundFrames = 240;  // four seconds: the leaps, before the shortest level's finish
constexpr int kKickEvery = 40;

struct Play {
  veggo::Game g;
  int level;  // below 0: the title, no taps
  int frame = 0;
  bool first = true;
  int refusedBefore = 0;
  eng::Vec3 start{};
  float travelled = 0;  // the farthest the character got from where the round began

  // The game is made by the caller (after the device and fonts are set up as it needs).
  Play(veggo::Game game, int lvl) : g(std::move(game)), level(lvl) {
    eng::Log::setEcho(false);
    if (level >= 0) eng::Settings::of(*g.engine).setInt("currentlevel", level);
  }
  eng::Engine& engine() { return *g.engine; }

  // Back to the start of the level (the start scene the first time, which loads "Main" after
  // its first frame), then past the menu.
  void restart() {
    engine().loadSceneNow(first ? "Start" : "Main");
    if (first) engine().frame(eng::headless::kFrameTime);
    first = false;
    frame = 0;
    refusedBefore = engine().input().refusedTaps();
    travelled = 0;
    if (level >= 0) engine().input().queueTap("MenuButton");
    while (frame < kMenuFrames) step();
    if (auto* b = veggo::BottleControl::Instance.get()) start = b->transform().position();
  }
  void step() {
    if (level >= 0 && frame >= kMenuFrames && (frame - kMenuFrames) % kKickEvery == 0)
      engine().input().queueTap("KickButton");
    engine().frame(eng::headless::kFrameTime);
    ++frame;
    if (frame > kMenuFrames && level >= 0)
      if (auto* b = veggo::BottleControl::Instance.get()) {
        eng::Vec3 p = b->transform().position();
        travelled = std::max(travelled, std::hypot(p.x - start.x, p.y - start.y));
      }
  }
  bool roundOver() const { return frame >= kRoundFrames; }
  // At the end of a round: checks it, then (untimed) starts the next and runs `then`. False when
  // the round was broken (the benchmark has failed; leave its loop).
  template <class F = void (*)()>
  bool nextRound(benchmark::State& st, F then = [] {}) {
    if (!roundOver()) return true;
    st.PauseTiming();
    bool ok = check(st);
    if (!ok) return false;  // failed: the benchmark library must not see timing resumed
    restart();
    then();
    st.ResumeTiming();
    return true;
  }

  // What is wrong with the round played so far; empty when it ran as meant.
  std::string broken() {
    if (engine().sceneName() != "Main") return "the scene \"Main\" is not loaded (\"" + engine().sceneName() + "\")";
    if (!engine().findByName(level >= 0 ? "KickButton" : "Title")) return "the scene has no kick button or title";
    if (int n = engine().input().refusedTaps() - refusedBefore) return std::to_string(n) + " taps were refused";
    if (level >= 0 && !veggo::BottleControl::Instance) return "the level has no character";
    if (level >= 0 && frame > kMenuFrames + kKickEvery && travelled < 1.f)
      return "the character did not fly (moved " + std::to_string(travelled) + ")";
    return {};
  }
  // Fails the benchmark when the round did not run as meant; true when it did.
  bool check(benchmark::State& st) {
    std::string why = broken();
    if (why.empty()) return true;
    fail(st, "level " + std::to_string(level) + ", frame " + std::to_string(frame) + ": " + why);
    return false;
  }
};

}  // namespace bench
