// A game run is a function of its inputs: the same taps give the same trace record for record,
// run after run, whether or not frames end with the drawing point (headless runs skip it), and
// whether or not another game runs beside it in the same process.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/device/device.h"
#include "engine/io/settings.h"
#include "engine/platform/headless/runner.h"
#include "game/GameSetup.h"
#include "game/character/BottleControl.h"

namespace {

constexpr int kFrames = 420;

// Level 3 played by a fixed hand: the menu tapped away, then a kick every 40 frames. Each game
// keeps its trace in its own engine's context.
struct Play {
  veggo::Game g = veggo::makeGame({});
  eng::Engine& e = *g.engine;
  std::vector<std::string> lines;

  explicit Play(bool drawing) {
    e.setDrawing(drawing);
    eng::Trace::setSink([this](const std::string& type, nlohmann::json fields) {
      lines.push_back(std::to_string(e.time().frameCount()) + " " + type + " " + fields.dump());
    });
    eng::Settings::of(e).setInt("currentlevel", 3);
    e.loadSceneNow("Start");
  }
  ~Play() {
    eng::Context::Use use(e.context());
    eng::Trace::setSink({});  // the engine's last words are not part of the run
  }
  void frame(int f) {
    if (f == 1) e.input().queueTap("MenuButton");
    if (f >= 33 && (f - 33) % 40 == 0) e.input().queueTap("KickButton");
    e.frame(eng::headless::kFrameTime);
    // The bookkeeping holds after every frame of the run (frame order, lists, links, bodies).
    const std::vector<std::string> problems = e.validate();
    EXPECT_TRUE(problems.empty()) << "frame " << f << ": " << problems.front();
  }
};

void setUpDevice() {
  eng::Device::current().setScreen(1080, 1920);
  eng::Log::setEcho(false);
}

std::vector<std::string> play(bool drawing) {
  setUpDevice();
  Play p(drawing);
  for (int f = 0; f < kFrames; ++f) p.frame(f);
  return std::move(p.lines);
}

size_t countType(const std::vector<std::string>& lines, const std::string& type) {
  size_t n = 0;
  for (auto& l : lines) n += l.find(" " + type + " ") != std::string::npos;
  return n;
}

void expectSameRun(const std::vector<std::string>& want, const std::vector<std::string>& got, const char* what) {
  size_t n = std::min(want.size(), got.size());
  size_t i = 0;
  while (i < n && want[i] == got[i]) ++i;
  EXPECT_EQ(want.size(), got.size()) << what;
  if (i < n) ADD_FAILURE() << what << ": first difference at record " << i << ":\n  " << want[i] << "\n  " << got[i];
}

}  // namespace

TEST(Determinism, SameTapsSameTraceWithOrWithoutDrawing) {
  const std::vector<std::string> headless = play(false);
  ASSERT_GT(countType(headless, "step"), 300u) << "the run reached the level and stepped the character";
  EXPECT_GT(countType(headless, "screen"), 3u);

  struct Case {
    const char* what;
    bool drawing;
  };
  for (const Case& c : {Case{"again, headless", false}, Case{"with the drawing point", true}})
    expectSameRun(headless, play(c.drawing), c.what);
}

// Two engines in one process share nothing: each has its own character, layers, trace and
// single-instance slots, and each plays exactly as it would alone.
TEST(Determinism, TwoEnginesSideBySidePlayAsEachAlone) {
  const std::vector<std::string> alone = play(false);
  ASSERT_GT(countType(alone, "step"), 300u);

  setUpDevice();
  auto first = std::make_unique<Play>(false);
  auto second = std::make_unique<Play>(true);
  for (int f = 0; f < kFrames; ++f) {
    first->frame(f);
    second->frame(f);
  }
  veggo::BottleControl* characters[2] = {};
  for (int i = 0; i < 2; ++i) {
    Play& p = i == 0 ? *first : *second;
    eng::Context::Use use(p.e.context());
    characters[i] = veggo::BottleControl::Instance.get();
    ASSERT_NE(characters[i], nullptr);
    EXPECT_EQ(&characters[i]->engine(), &p.e) << "each engine's slot holds its own character";
  }
  EXPECT_NE(characters[0], characters[1]);
  expectSameRun(alone, first->lines, "the first of two");
  expectSameRun(alone, second->lines, "the second of two");

  // The first may go before the second: the second keeps running on its own.
  first.reset();
  second->frame(kFrames);
  EXPECT_EQ(&eng::Context::current(), &second->e.context());
}
