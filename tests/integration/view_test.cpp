// The game's picture fills screens of any shape: no flat band of background colour at an edge.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

namespace fs = std::filesystem;

namespace {

// Distinct colours along a line of the picture; a blank band gives one.
struct Edges {
  size_t left = 0, right = 0, top = 0, bottom = 0;
};

Edges edgeColours(const fs::path& png) {
  Edges out;
  SDL_Surface* loaded = IMG_Load(png.c_str());
  if (!loaded) return out;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!s) return out;
  auto at = [&](int x, int y) {
    return static_cast<const Uint32*>(s->pixels)[static_cast<size_t>(y) * static_cast<size_t>(s->pitch / 4) +
                                                 static_cast<size_t>(x)];
  };
  std::set<Uint32> l, r, t, b;
  for (int y = 0; y < s->h; ++y) l.insert(at(1, y)), r.insert(at(s->w - 2, y));
  for (int x = 0; x < s->w; ++x) t.insert(at(x, 1)), b.insert(at(x, s->h - 2));
  out = {l.size(), r.size(), t.size(), b.size()};
  SDL_FreeSurface(s);
  return out;
}

}  // namespace

TEST(View, EveryScreenShapeIsFilledToItsEdges) {
  fs::path d = fs::temp_directory_path() / ("veggo-view-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  const char* screens[] = {"2560x1080", "1280x720", "1080x1080", "720x2000", "1080x2340"};
  for (const char* screen : screens) {
    SCOPED_TRACE(screen);
    fs::path png = d / (std::string(screen) + ".png");
    std::string cmd = std::string(VEGGO_BINARY_DIR) + "/veggo --screenshot " + png.string() + " --screen " + screen +
                      " --at 1 --ads fill=0 --data-dir " + (d / "data").string() + " 2> " + (d / "err.txt").string();
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << cmd;
    Edges e = edgeColours(png);
    // Room art along every edge: walls, wainscot, boards, furniture. A blank band is one colour.
    EXPECT_GE(e.left, 4u);
    EXPECT_GE(e.right, 4u);
    EXPECT_GE(e.top, 4u);
    EXPECT_GE(e.bottom, 4u);
  }
  fs::remove_all(d);
}
