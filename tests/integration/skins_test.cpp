// The wearable looks: the character template carries all of them, and every picture renders
// through the game's own painter as a clear look of its own. The render is also the contact
// sheet (skins.png in the build folder, or the path in VEGGO_SKIN_SHEET).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/anim/animator.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"
#include "engine/platform/sdl/window.h"
#include "engine/render/assets.h"
#include "engine/render/render.h"
#include "game/GameSetup.h"
#include "game/character/BottleControl.h"
#include "support/picture.h"

namespace veggo {
namespace {

// Two tests share this count and the zero-based two-digit numbering that ties child order, object
// names and picture ids together. The first instantiates the character and walks its look objects
// in order, then runs one frame to see which sprites remain in play. The second needs no
// character: it lays the pictures out on a grid in a bare engine, saves a screenshot and measures
// that file's pixels. Placing and measuring both go through the same cell-centre function, so
// sampling follows any change to the grid.
constexpr int kSkins = 51;

// Pads to two digits, so 7 gives "07" and 50 gives "50", as the object names and picture ids need.
std::string two(int i) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", i);
  return b;
}

TEST(Skins, CharacterCarriesEveryLookAndWearsTheFirst) {
  Game g = makeGame({});
  // Capture starts after makeGame, so the warning check at the end covers instantiating the
  // character and the frame, not the game's setup.
  eng::LogCapture log;
  eng::TemplateRef ref{"character/Veggo", g.content->getTemplate("character/Veggo")};
  ASSERT_TRUE(ref);
  eng::Object* veggo = g.engine->instantiate(ref);
  ASSERT_NE(veggo, nullptr);
  eng::Object* skins = veggo->find("Skins");
  ASSERT_NE(skins, nullptr);
  ASSERT_EQ(skins->children().size(), static_cast<size_t>(kSkins));
  for (int i = 0; i < kSkins; ++i) {
    SCOPED_TRACE(i);
    eng::Object* s = skins->children()[i];
    EXPECT_EQ(s->name(), "Skin" + two(i));
    EXPECT_EQ(s->activeSelf(), i == 0) << "only the default look is worn";
    auto* sprite = s->getComponent<eng::SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->sprite.id(), "art/skins/skin" + two(i));
    EXPECT_TRUE(eng::resolveAsset(sprite->sprite.id())) << sprite->sprite.id();
    EXPECT_EQ(sprite->size, (eng::Vec2{0.78f, 2.0f}));
    EXPECT_NE(s->getComponent<eng::Animator>(), nullptr);
  }
  auto* bc = veggo->getComponent<BottleControl>();
  ASSERT_NE(bc, nullptr);
  // The animator the control drives must belong to the look that starts active, otherwise it would
  // animate a hidden one.
  EXPECT_EQ(bc->VegAnim.get(), skins->children()[0]->getComponent<eng::Animator>());

  // Only the worn look is drawn.
  g.engine->frame(1 / 60.f);
  std::vector<eng::SpriteRenderer*> drawn;
  skins->getComponentsInChildren<eng::SpriteRenderer>(drawn);
  // This has to stop the test on a mismatch, because the next line indexes the first entry.
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->sprite.id(), "art/skins/skin00");
  for (auto& line : log.lines()) EXPECT_LT(line.level, eng::LogLevel::Warning) << line.text;
}

// Layout of the sheet: kCols looks a row, each in a cell of kCellW x kCellH world units.
constexpr int kCols = 9;
// Rounds up so a part-filled last row still counts: (51 + 8) / 9 = 6 rows, with three cells left
// empty.
constexpr int kRows = (kSkins + kCols - 1) / kCols;
constexpr float kCellW = 1.0f, kCellH = 2.3f, kPixelsPerUnit = 120.f;
const eng::Color kSheet{0.61f, 0.78f, 0.88f, 1}, kCell{0.96f, 0.93f, 0.86f, 1};

// Centres the grid on the origin, row 0 at the top. Look 0 lands at (-4, 5.75); look 50, column 5
// of row 5, at (1, -5.75).
eng::Vec2 cellCentre(int i) {
  float x = (static_cast<float>(i % kCols) - (kCols - 1) / 2.f) * kCellW;
  float y = ((kRows - 1) / 2.f - static_cast<float>(i / kCols)) * kCellH;
  return {x, y};
}

TEST(Skins, EveryLookRendersAndDiffersFromTheOthers) {
  eng::LogCapture log;
  eng::Engine e;
  eng::Renderer::of(e);
  eng::Object* cam = e.createObject("Main Camera");
  cam->setTag(eng::Camera::kMainTag);
  cam->transform().setLocalPosition({0, 0, -10});
  auto* camera = cam->addComponent<eng::Camera>();
  // Half the grid's height in world units, so the picture's height spans exactly the rows and
  // kPixelsPerUnit holds when pixels are measured later.
  camera->orthographicSize = kRows * kCellH / 2.f;
  camera->backgroundColor = kSheet;
  for (int i = 0; i < kSkins; ++i) {
    eng::Vec2 c = cellCentre(i);
    eng::Object* cell = e.createObject("Cell" + two(i));
    cell->transform().setLocalPosition({c.x, c.y, 0});
    auto* box = cell->addComponent<eng::ShapeRenderer>();
    // The 0.06 gap shows the sheet colour between cells, yet the box stays larger than the 0.78 x
    // 2.0 look, so uncovered pixels around a look have the cell colour.
    box->size = {kCellW - 0.06f, kCellH - 0.06f};
    box->tint = kCell;
    eng::Object* look = e.createObject("Skin" + two(i), cell);
    auto* sprite = look->addComponent<eng::SpriteRenderer>();
    sprite->sprite = {"art/skins/skin" + two(i)};
    sprite->size = {0.78f, 2.0f};
    sprite->sortingOrder = 10;
  }
  e.frame(1 / 60.f);

  const int w = static_cast<int>(kCols * kCellW * kPixelsPerUnit), h = static_cast<int>(kRows * kCellH * kPixelsPerUnit);
  // An empty variable counts as unset.
  const char* env = std::getenv("VEGGO_SKIN_SHEET");
  std::filesystem::path file = env && *env ? std::filesystem::path(env) : std::filesystem::path(VEGGO_BINARY_DIR) / "skins.png";
  ASSERT_TRUE(eng::renderScreenshot(e, file, w, h));
  for (auto& line : log.lines()) EXPECT_LT(line.level, eng::LogLevel::Warning) << line.text;

  testing_support::Picture sheet(file);
  ASSERT_NE(sheet.s, nullptr);
  ASSERT_EQ(sheet.s->w, w);
  ASSERT_EQ(sheet.s->h, h);
  // Rounded to bytes, giving 245, 237, 219, to compare with the picture's pixels.
  const std::array<int, 3> cellColour{static_cast<int>(kCell.r * 255 + 0.5f), static_cast<int>(kCell.g * 255 + 0.5f),
                                      static_cast<int>(kCell.b * 255 + 0.5f)};

  // Each look's box, as a coarse grid of average colours: a look must cover a good part of
  // its box, and no two looks may come out (nearly) alike.
  constexpr int kGx = 8, kGy = 20;
  const int boxW = static_cast<int>(0.78f * kPixelsPerUnit), boxH = static_cast<int>(2.0f * kPixelsPerUnit);
  std::vector<std::array<float, kGx * kGy * 3>> prints(kSkins);
  for (int i = 0; i < kSkins; ++i) {
    eng::Vec2 c = cellCentre(i);
    // World to pixels: look 0 is centred at x = 540 - 480 = 60, so its box starts at 60 - 46 = 14.
    // Below, y is subtracted because picture rows run downwards.
    int x0 = static_cast<int>(w / 2.f + c.x * kPixelsPerUnit) - boxW / 2;
    int y0 = static_cast<int>(h / 2.f - c.y * kPixelsPerUnit) - boxH / 2;
    int covered = 0;
    prints[i].fill(0);
    for (int y = 0; y < boxH; ++y)
      for (int x = 0; x < boxW; ++x) {
        eng::Color32 c32 = sheet.at(x0 + x, y0 + y);
        const int p[3] = {c32.r, c32.g, c32.b};
        int d = std::abs(p[0] - cellColour[0]) + std::abs(p[1] - cellColour[1]) + std::abs(p[2] - cellColour[2]);
        // The distance sums three channels, so slight colour noise doesn't count as art.
        if (d > 24) ++covered;
        // Integer division picks the grid cell, then three slots hold its channels. The last pixel
        // (92, 239) falls in column 7, row 19, so g = 477 and the last slot written is 479 of 480.
        int g = ((y * kGy / boxH) * kGx + x * kGx / boxW) * 3;
        for (int k = 0; k < 3; ++k) prints[i][g + k] += static_cast<float>(p[k]);
      }
    // 11 x 12 = 132 pixels a grid cell. The same divisor serves every look, which keeps their
    // prints comparable.
    const float per = static_cast<float>(boxW / kGx) * static_cast<float>(boxH / kGy);
    for (float& v : prints[i]) v /= per;
    EXPECT_GT(covered, boxW * boxH / 4) << "skin " << two(i) << " is (nearly) empty";
  }
  float closest = 1e9f;
  int a = -1, b = -1;
  for (int i = 0; i < kSkins; ++i)
    for (int j = i + 1; j < kSkins; ++j) {
      float d = 0;
      for (size_t k = 0; k < prints[i].size(); ++k) d += std::abs(prints[i][k] - prints[j][k]);
      // Mean difference per channel, on the 0 to 255 scale, whatever the grid's size.
      d /= static_cast<float>(prints[i].size());
      if (d < closest) closest = d, a = i, b = j;
    }
  // A duplicated or barely changed picture scores below 2; the nearest real pair is far above.
  EXPECT_GT(closest, 6.f) << "skins " << two(a) << " and " << two(b) << " look alike";
  std::printf("sheet %s; nearest pair %s/%s at %.1f\n", file.c_str(), two(a).c_str(), two(b).c_str(), closest);
}

}  // namespace
}  // namespace veggo
