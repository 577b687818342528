// Drawing a frame at 1080x1920 on the software renderer, in the steady state: the engine frame
// with its drawing point, then the painter filling an offscreen target. Baselines in the same
// run: BM_DrawClearOnly (clearing the target: the least a frame costs in memory traffic; the
// drawn frames report `vs_clear`, their time over it) and BM_DrawFullScreenCopy (one opaque
// picture copied over the whole target). BM_DrawAllocations* count the heap allocations of a
// steady drawn frame in the world draw list, the UI draw list and the painter.

#include <array>
#include <memory>

#include <SDL2/SDL.h>
#include <valgrind/callgrind.h>

#include "bench/alloc_count.h"
#include "bench/play.h"
#include "engine/device/device.h"
#include "engine/platform/sdl/fonts.h"
#include "engine/platform/sdl/painter.h"
#include "engine/render/render.h"
#include "engine/ui/ui_system.h"

namespace {

constexpr int kW = 1080, kH = 1920;

struct Target {
  eng::SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888)};
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer{SDL_CreateSoftwareRenderer(surface.get()),
                                                                  SDL_DestroyRenderer};
};

// The game as the window runs it (bench::Play): at the title (level < 0) or playing a level.
bench::Play windowPlay(int level) {
  eng::Log::setEcho(false);
  eng::Device::current().reset();
  eng::Device::current().setScreen(kW, kH);
  eng::installFontMeasurer();
  bench::Play play(veggo::makeGame({}), level);
  eng::Renderer::of(play.engine());
  return play;
}

// A whole round played and drawn untimed, then the start of the next: every picture and text a
// round shows has been made once, as in a game played for a while (an ad banner coming up, the
// camera reaching the next room and a counter's digits are first sights, not steady frames).
template <class Draw>
void warmUp(bench::Play& play, Draw draw) {
  play.restart();
  while (!play.roundOver()) {
    play.step();
    draw();
  }
  play.restart();
  for (int i = 0; i < 10; ++i) {
    play.step();
    draw();
  }
}

// The baseline, first: clearing the target, the least a frame costs in memory traffic.
void BM_DrawClearOnly(benchmark::State& st) {
  Target t;
  auto t0 = bench::Clock::now();
  for (auto _ : st) {
    SDL_SetRenderDrawColor(t.renderer.get(), 30, 40, 50, 255);
    SDL_RenderClear(t.renderer.get());
    SDL_RenderFlush(t.renderer.get());
  }
  bench::g_seconds["clear"] = bench::since(t0) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_DrawClearOnly)->Unit(benchmark::kMillisecond);

// The engine frame with its drawing point, then the painter; `vs_clear` is its time over
// clearing the target.
void drawBench(benchmark::State& st, int level) {
  Target t;
  bench::Play play = windowPlay(level);
  eng::Painter painter(t.renderer.get(), false, t.surface.get());
  warmUp(play, [&] { painter.drawFrame(play.engine(), kW, kH); });
  double seconds = 0;
  for (auto _ : st) {
    if (!play.nextRound(st)) break;
    auto t0 = bench::Clock::now();
    CALLGRIND_TOGGLE_COLLECT;
    play.step();
    painter.drawFrame(play.engine(), kW, kH);
    SDL_RenderFlush(t.renderer.get());
    CALLGRIND_TOGGLE_COLLECT;
    seconds += bench::since(t0);
  }
  if (!play.check(st)) return;
  bench::reportRatio(st, "vs_clear", "clear", seconds / static_cast<double>(st.iterations()));
  st.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_DrawTitle(benchmark::State& st) { drawBench(st, -1); }
BENCHMARK(BM_DrawTitle)->Unit(benchmark::kMillisecond);

void BM_DrawLevel(benchmark::State& st) { drawBench(st, 3); }
BENCHMARK(BM_DrawLevel)->Unit(benchmark::kMillisecond);

// Heap allocations of a steady drawn frame, by part: the world draw list, the UI draw list and
// the painter. The frame runs with its drawing point off; the three parts then run one after
// another as the drawing point and the window would.
void drawAllocations(benchmark::State& st, int level) {
  Target t;
  bench::Play play = windowPlay(level);
  eng::Engine& e = play.engine();
  e.setDrawing(false);
  eng::Painter painter(t.renderer.get(), false, t.surface.get());
  eng::Renderer* world = eng::Renderer::of(e);
  eng::UiSystem* ui = eng::UiSystem::of(e);
  auto drawn = [&] {
    uint64_t a0 = bench::allocs();
    world->draw(e);
    uint64_t a1 = bench::allocs();
    ui->draw(e);
    uint64_t a2 = bench::allocs();
    painter.drawFrame(e, kW, kH);
    uint64_t a3 = bench::allocs();
    return std::array<uint64_t, 3>{a1 - a0, a2 - a1, a3 - a2};
  };
  warmUp(play, [&] { drawn(); });
  std::array<uint64_t, 3> sum{};
  for (auto _ : st) {
    // The new scene's first frames are not steady (its objects build their meshes).
    if (!play.nextRound(st, [&] {
          for (int i = 0; i < 10; ++i) {
            play.step();
            drawn();
          }
        }))
      break;
    play.step();
    auto a = drawn();
    for (int i = 0; i < 3; ++i) sum[i] += a[i];
  }
  if (!play.check(st)) return;
  auto per = [&](int i) { return static_cast<double>(sum[i]) / static_cast<double>(st.iterations()); };
  st.counters["allocs_world"] = per(0);
  st.counters["allocs_ui"] = per(1);
  st.counters["allocs_painter"] = per(2);
  st.counters["allocs_per_frame"] = per(0) + per(1) + per(2);
}

void BM_DrawAllocationsTitle(benchmark::State& st) { drawAllocations(st, -1); }
BENCHMARK(BM_DrawAllocationsTitle)->Unit(benchmark::kMillisecond);

void BM_DrawAllocationsLevel(benchmark::State& st) { drawAllocations(st, 3); }
BENCHMARK(BM_DrawAllocationsLevel)->Unit(benchmark::kMillisecond);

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

BENCH_MAIN();
