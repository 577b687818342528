// Pictures of the real game as a player sees it: the title, a level mid-kick, the finish and the
// fail screen, at phone sizes from 720x1280 to 2160x3840 and on a phone with a notch. Each is
// checked for a sane picture: many colours, the logo's and buttons' pixels inside the rectangles
// the layout gives them (drawn again with those elements hidden, the picture changes there and
// almost nowhere else), and no pixel of the camera's background anywhere the room covers.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/io/settings.h"
#include "engine/platform/headless/runner.h"
#include "engine/platform/sdl/fonts.h"
#include "engine/platform/sdl/painter.h"
#include "engine/platform/sdl/profiles.h"
#include "engine/render/render.h"
#include "engine/platform/sdl/window.h"
#include "engine/ui/ui.h"
#include "game/GameSetup.h"
#include "support/picture.h"

namespace fs = std::filesystem;

namespace {

struct Screen {
  const char* name;
  int w, h;
  std::optional<eng::RectPx> safeArea;
};

// Test lists and failures name the screen in words, not its bytes.
void PrintTo(const Screen& s, std::ostream* os) {
  *os << s.name << " " << s.w << "x" << s.h;
  if (s.safeArea) *os << ", safe area " << s.safeArea->x << "," << s.safeArea->y << " " << s.safeArea->w << "x" << s.safeArea->h;
}

struct Moment {
  const char* name;
  int level;           // -1: the title
  std::string script;  // "solve": a winning schedule from veggo-levels
  double at;           // seconds of game time
  std::vector<std::string> shown;  // elements that must be on the picture (object names)
};

fs::path tempDir() {
  fs::path d = fs::temp_directory_path() / ("veggo-screens-" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

// A winning schedule for a level, from the level tool, as a script.
std::string solvedScript(int level) {
  fs::path out = tempDir() / ("solve" + std::to_string(level) + ".txt");
  std::string cmd = std::string(VEGGO_BINARY_DIR) + "/veggo-levels solve --level " + std::to_string(level) + " --out " +
                    out.string() + " > /dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  in.close();
  fs::remove(out);
  return ss.str();
}

using testing_support::Picture;

struct PixelRect {
  int x0, y0, x1, y1;  // screen pixels, y down, end exclusive
  int area() const { return std::max(0, x1 - x0) * std::max(0, y1 - y0); }
  bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Where an element's layout rectangle lies on the screen.
PixelRect onScreen(eng::RectTransform& rt, int w, int h) {
  eng::Rect r = rt.worldRect();
  float s = eng::canvasScaleFor(w, h);
  auto clampX = [w](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, w); };
  auto clampY = [h](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, h); };
  return {clampX(r.x * s), clampY(static_cast<float>(h) - r.yMax() * s), clampX(r.xMax() * s),
          clampY(static_cast<float>(h) - r.y * s)};
}

class Screens : public ::testing::TestWithParam<Screen> {};

TEST_P(Screens, RealScreensDrawSanePictures) {
  const Screen& screen = GetParam();
  const std::vector<Moment> moments = {
      {"title", -1, "", 1.0, {"Logo", "MenuButton"}},
      {"mid-kick", 3, "0.016666 tap MenuButton\n0.55 tap KickButton\n", 0.9, {"KickButton"}},
      {"finish", 0, "solve", -1, {}},
      {"fail", 4, "0.016666 tap MenuButton\n0.55 tap KickButton\n0.7 tap KickButton\n0.9 tap KickButton\n", 5.0, {}},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(std::string(screen.name) + ", " + m.name);
    eng::Log::setEcho(false);
    eng::Device::current().setScreen(screen.w, screen.h);
    eng::Device::current().setSafeArea(screen.safeArea);

    std::string scriptText = m.script == "solve" ? solvedScript(m.level) : m.script;
    ASSERT_FALSE(m.script == "solve" && scriptText.empty()) << "the level tool found no win for level " << m.level;
    std::string err;
    auto script = eng::headless::parseScript(scriptText, err);
    ASSERT_TRUE(script) << err;

    veggo::Game g = veggo::makeGame({});
    eng::Engine& e = *g.engine;
    if (m.level >= 0) eng::Settings::of(e).setInt("currentlevel", m.level);
    ASSERT_TRUE(e.loadSceneNow("Start"));
    eng::headless::RunOptions ro;
    ro.script = *script;
    if (m.at > 0)
      ro.until = {eng::headless::StopCondition::Kind::Time, m.at};
    else
      ro.until = {eng::headless::StopCondition::Kind::Finish, 0};
    eng::headless::RunResult rr = eng::headless::run(e, ro);
    if (m.at < 0) {
      ASSERT_TRUE(rr.sawFinish);
      ro.script.clear();
      ro.until = {eng::headless::StopCondition::Kind::Time, e.time().time() + 0.45};  // before the between-levels ad
      eng::headless::run(e, ro);
    }

    // A clear colour no art uses, so any pixel of it is the background showing.
    eng::Camera* cam = eng::Camera::main(e);
    ASSERT_NE(cam, nullptr);
    cam->backgroundColor = {1, 0, 1, 1};
    fs::path file = tempDir() / (std::string(screen.name) + "-" + m.name + ".png");
    ASSERT_TRUE(eng::renderScreenshot(e, file, screen.w, screen.h));
    Picture pic(file);
    ASSERT_TRUE(pic.s);
    ASSERT_EQ(pic.s->w, screen.w);
    ASSERT_EQ(pic.s->h, screen.h);

    std::set<uint32_t> colours;
    for (int y = 0; y < screen.h; y += 3)
      for (int x = 0; x < screen.w; x += 3) colours.insert(pic.rgb(x, y));
    EXPECT_GT(colours.size(), 300u) << "art, text and edges give many colours";

    // No pixel of the camera's clear colour inside the picture: nothing shows through a sprite,
    // not in a row, not along a triangle's edge. (A band along the screen's border, where the
    // room ends before a tall screen does, is framing, not a hole; it is reached from the edge.)
    eng::Color32 bg = eng::Color32::from(cam->backgroundColor);
    const uint32_t bgPixel = (uint32_t{bg.r} << 16) | (uint32_t{bg.g} << 8) | bg.b;
    std::vector<char> seen(static_cast<size_t>(screen.w) * screen.h, 0);
    std::vector<std::pair<int, int>> todo;
    auto reach = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= screen.w || y >= screen.h) return;
      char& s = seen[static_cast<size_t>(y) * screen.w + x];
      if (s || pic.rgb(x, y) != bgPixel) return;
      s = 1;
      todo.push_back({x, y});
    };
    for (int x = 0; x < screen.w; ++x) reach(x, 0), reach(x, screen.h - 1);
    for (int y = 0; y < screen.h; ++y) reach(0, y), reach(screen.w - 1, y);
    while (!todo.empty()) {
      auto [x, y] = todo.back();
      todo.pop_back();
      reach(x + 1, y), reach(x - 1, y), reach(x, y + 1), reach(x, y - 1);
    }
    int holes = 0;
    for (int y = 0; y < screen.h; ++y)
      for (int x = 0; x < screen.w; ++x) holes += pic.rgb(x, y) == bgPixel && !seen[static_cast<size_t>(y) * screen.w + x];
    std::string where;
    for (int y = 0; y < screen.h && where.size() < 200; ++y)
      for (int x = 0; x < screen.w && where.size() < 200; ++x)
        if (pic.rgb(x, y) == bgPixel && !seen[static_cast<size_t>(y) * screen.w + x])
          where += " " + std::to_string(x) + "," + std::to_string(y);
    EXPECT_EQ(holes, 0) << "pixels of the background colour inside the picture, at" << where;

    // The elements that must show, and every active button on the screen.
    std::vector<eng::Object*> elements;
    for (const std::string& name : m.shown) {
      eng::Object* o = e.findByName(name, /*includeInactive=*/false);
      ASSERT_NE(o, nullptr) << name << " is shown";
      elements.push_back(o);
    }
    // (The ad overlay is a layer of its own that the game covers and uncovers; not checked here.)
    for (eng::Button* b : e.findComponents<eng::Button>())
      if (b->isActiveAndEnabled() && b->object().getComponent<eng::Image>() &&
          b->object().path().rfind("AdOverlay", 0) != 0 &&
          std::find(elements.begin(), elements.end(), &b->object()) == elements.end())
        elements.push_back(&b->object());
    std::vector<PixelRect> rects;
    std::vector<std::string> names;
    for (eng::Object* o : elements) {
      auto* rt = o->getComponent<eng::RectTransform>();
      ASSERT_NE(rt, nullptr) << o->path();
      PixelRect r = onScreen(*rt, screen.w, screen.h);
      if (r.area() < 400) continue;  // off the screen or tiny
      rects.push_back(r);
      names.push_back(o->path());
      o->setActive(false);
    }
    EXPECT_FALSE(rects.empty()) << "something to press or read is on the screen";
    fs::path without = tempDir() / (std::string(screen.name) + "-" + m.name + "-without.png");
    ASSERT_TRUE(eng::renderScreenshot(e, without, screen.w, screen.h));
    Picture pic2(without);
    ASSERT_TRUE(pic2.s);
    std::vector<int> changedInside(rects.size(), 0);
    int changedOutside = 0;
    const int margin = screen.w / 40;  // outlines and shadows reach a little past the rectangle
    for (int y = 0; y < screen.h; ++y)
      for (int x = 0; x < screen.w; ++x) {
        if (pic.rgb(x, y) == pic2.rgb(x, y)) continue;
        bool near = false;
        for (size_t i = 0; i < rects.size(); ++i) {
          if (rects[i].contains(x, y)) ++changedInside[i];
          PixelRect grown{rects[i].x0 - margin, rects[i].y0 - margin, rects[i].x1 + margin, rects[i].y1 + margin};
          near = near || grown.contains(x, y);
        }
        if (!near) ++changedOutside;
      }
    for (size_t i = 0; i < rects.size(); ++i)
      EXPECT_GT(changedInside[i], rects[i].area() / 5)
          << names[i] << " (" << rects[i].x0 << "," << rects[i].y0 << " " << rects[i].x1 - rects[i].x0 << "x"
          << rects[i].y1 - rects[i].y0 << ") draws inside its rectangle";
    EXPECT_LT(changedOutside, screen.w * screen.h / 200) << "the elements draw where the layout puts them";
    if (!::testing::Test::HasFailure()) fs::remove(file);
    if (!::testing::Test::HasFailure()) fs::remove(without);
  }
}

// The painter leaves out what later opaque pieces hide, copies opaque insides unblended, turns
// copies itself and writes opaque copies straight into its target: a played level (the camera following, the character turning, dust, counters
// changing) and the title, drawn frame after frame by one painter doing that and one drawing
// everything in full through SDL, give the same pixels in every frame.
TEST(Painter, LeavingOutHiddenPiecesChangesNoPixel) {
  const int w = 1080, h = 1920;
  eng::Log::setEcho(false);
  eng::Device::current().setScreen(w, h);
  eng::Device::current().setSafeArea(std::nullopt);
  eng::installFontMeasurer();
  struct Target {
    eng::SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)};
    std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> r{SDL_CreateSoftwareRenderer(surface.get()), SDL_DestroyRenderer};
  };
  for (int level : {-1, 3}) {
    SCOPED_TRACE(level < 0 ? "title" : "level " + std::to_string(level));
    veggo::Game g = veggo::makeGame({});
    eng::Engine& e = *g.engine;
    if (level >= 0) eng::Settings::of(e).setInt("currentlevel", level);
    ASSERT_TRUE(e.loadSceneNow("Start"));
    eng::Renderer::of(e);
    Target skipping, full;
    ASSERT_TRUE(skipping.r && full.r);
    eng::Painter a(skipping.r.get(), false, skipping.surface.get()), b(full.r.get());
    b.setSkipHidden(false);
    b.setOwnCopies(false);
    int differing = 0, firstDiffering = -1;
    for (int frame = 0; frame < 200; ++frame) {
      if (level >= 0 && frame == 2) e.input().queueTap("MenuButton");
      if (level >= 0 && frame > 30 && frame % 40 == 0) e.input().queueTap("KickButton");
      e.frame(eng::headless::kFrameTime);
      a.drawFrame(e, w, h);
      b.drawFrame(e, w, h);
      SDL_RenderFlush(skipping.r.get());
      SDL_RenderFlush(full.r.get());
      const auto* pa = static_cast<const uint8_t*>(skipping.surface->pixels);
      const auto* pb = static_cast<const uint8_t*>(full.surface->pixels);
      if (std::memcmp(pa, pb, static_cast<size_t>(skipping.surface->pitch) * h) != 0) {
        ++differing;
        if (firstDiffering < 0) firstDiffering = frame;
      }
    }
    EXPECT_EQ(e.sceneName(), "Main");
    EXPECT_EQ(differing, 0) << "frames differ, the first at frame " << firstDiffering;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Screens,
                         ::testing::Values(Screen{"phone", 1080, 1920, std::nullopt},
                                           Screen{"notch", 1080, 2340, eng::RectPx{0, 0, 1080, 2260}},
                                           Screen{"small", 720, 1280, std::nullopt},
                                           Screen{"large", 2160, 3840, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
