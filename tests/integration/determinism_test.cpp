// A game run is a function of its inputs: the same taps give the same trace record for record,
// run after run, and whether or not frames end with the drawing point (headless runs skip it).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/device/device.h"
#include "engine/io/settings.h"
#include "engine/platform/headless/runner.h"
#include "game/GameSetup.h"

namespace {

// Level 3 played by a fixed hand: the menu tapped away, then a kick every 40 frames.
std::vector<std::string> play(bool drawing) {
  eng::Device::current().reset();
  eng::Device::current().setScreen(1080, 1920);
  eng::Log::setEcho(false);
  std::vector<std::string> lines;
  {
    veggo::Game g = veggo::makeGame({});
    eng::Engine& e = *g.engine;
    e.setDrawing(drawing);
    eng::Trace::setSink([&](const std::string& type, nlohmann::json fields) {
      lines.push_back(std::to_string(e.time().frameCount()) + " " + type + " " + fields.dump());
    });
    eng::Settings::of(e).setInt("currentlevel", 3);
    e.loadSceneNow("Start");
    for (int f = 0; f < 420; ++f) {
      if (f == 1) e.input().queueTap("MenuButton");
      if (f >= 33 && (f - 33) % 40 == 0) e.input().queueTap("KickButton");
      e.frame(eng::headless::kFrameTime);
    }
    eng::Trace::setSink({});
  }
  eng::Log::setEcho(true);
  return lines;
}

size_t countType(const std::vector<std::string>& lines, const std::string& type) {
  size_t n = 0;
  for (auto& l : lines) n += l.find(" " + type + " ") != std::string::npos;
  return n;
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
  for (const Case& c : {Case{"again, headless", false}, Case{"with the drawing point", true}}) {
    const std::vector<std::string> other = play(c.drawing);
    size_t n = std::min(headless.size(), other.size());
    size_t i = 0;
    while (i < n && headless[i] == other[i]) ++i;
    EXPECT_EQ(headless.size(), other.size()) << c.what;
    if (i < n) ADD_FAILURE() << c.what << ": first difference at record " << i << ":\n  " << headless[i] << "\n  " << other[i];
  }
}
