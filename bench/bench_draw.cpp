// Drawing a frame at 1080x1920 on the software renderer, in the steady state: the engine frame
// with its drawing point, then the painter filling an offscreen target. Baselines in the same
// run: BM_DrawClearOnly (clearing the target: the least a frame costs in memory traffic) and
// BM_DrawFullScreenCopy (one opaque picture copied over the whole target).

#include <benchmark/benchmark.h>

#include <memory>

#include <SDL2/SDL.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/io/settings.h"
#include "engine/platform/headless/runner.h"
#include "engine/platform/sdl/fonts.h"
#include "engine/platform/sdl/painter.h"
#include "engine/render/render.h"
#include "game/GameSetup.h"

namespace {

constexpr int kW = 1080, kH = 1920;

struct Target {
  eng::SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888)};
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer{SDL_CreateSoftwareRenderer(surface.get()),
                                                                  SDL_DestroyRenderer};
};

// The game as the window runs it, at the title (level < 0) or playing a level with a kick
// every 40 frames; rounds of 300 frames, the level starting again (untimed) in between.
struct Play {
  veggo::Game g;
  int level;
  int frame = 0;
  bool first = true;

  explicit Play(int lvl) : level(lvl) {
    eng::Log::setEcho(false);
    eng::Device::current().reset();
    eng::Device::current().setScreen(kW, kH);
    eng::installFontMeasurer();
    g = veggo::makeGame({});
    eng::Renderer::of(*g.engine);
    if (level >= 0) eng::Settings::of(*g.engine).setInt("currentlevel", level);
  }
  void restart() {
    g.engine->loadSceneNow(first ? "Start" : "Main");
    first = false;
    frame = 0;
    if (level >= 0) g.engine->input().queueTap("MenuButton");
    for (int i = 0; i < 33; ++i) step();
  }
  void step() {
    if (level >= 0 && frame >= 33 && (frame - 33) % 40 == 0) g.engine->input().queueTap("KickButton");
    g.engine->frame(eng::headless::kFrameTime);
    ++frame;
  }
};

void drawBench(benchmark::State& st, int level) {
  Target t;
  Play play(level);
  eng::Painter painter(t.renderer.get());
  play.restart();
  for (int i = 0; i < 10; ++i) {  // art rasterised and text rendered before timing
    play.step();
    painter.drawFrame(*play.g.engine, kW, kH);
  }
  for (auto _ : st) {
    if (play.frame >= 300) {
      st.PauseTiming();
      play.restart();
      st.ResumeTiming();
    }
    play.step();
    painter.drawFrame(*play.g.engine, kW, kH);
    SDL_RenderFlush(t.renderer.get());
  }
  st.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_DrawTitle(benchmark::State& st) { drawBench(st, -1); }
BENCHMARK(BM_DrawTitle)->Unit(benchmark::kMillisecond);

void BM_DrawLevel(benchmark::State& st) { drawBench(st, 3); }
BENCHMARK(BM_DrawLevel)->Unit(benchmark::kMillisecond);

void BM_DrawClearOnly(benchmark::State& st) {
  Target t;
  for (auto _ : st) {
    SDL_SetRenderDrawColor(t.renderer.get(), 30, 40, 50, 255);
    SDL_RenderClear(t.renderer.get());
    SDL_RenderFlush(t.renderer.get());
  }
}
BENCHMARK(BM_DrawClearOnly)->Unit(benchmark::kMillisecond);

void BM_DrawFullScreenCopy(benchmark::State& st) {
  Target t;
  eng::SurfacePtr art(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_FillRect(art.get(), nullptr, 0xFF808080u);
  eng::TexturePtr tex = eng::makeTexture(t.renderer.get(), art.get());
  for (auto _ : st) {
    SDL_RenderCopy(t.renderer.get(), tex.get(), nullptr, nullptr);
    SDL_RenderFlush(t.renderer.get());
  }
}
BENCHMARK(BM_DrawFullScreenCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
