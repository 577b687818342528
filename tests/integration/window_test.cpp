#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/anim/particles.h"
#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/device/device.h"
#include "engine/platform/sdl/fonts.h"
#include "engine/platform/sdl/input_map.h"
#include "engine/platform/sdl/painter.h"
#include "engine/platform/sdl/straight_copy.h"
#include "engine/platform/sdl/turned_copy.h"
#include "engine/platform/sdl/window.h"
#include "engine/render/assets.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "support/picture.h"

extern char** environ;

using namespace eng;

namespace {

const Color kRed{0.9f, 0.1f, 0.1f, 1}, kGreen{0.1f, 0.8f, 0.2f, 1}, kBlue{0.1f, 0.2f, 0.9f, 1};
const Color kBackground{0.19f, 0.30f, 0.47f, 1};

// A small world: a camera, coloured shapes, a piece of art if the tree has it, a sprite shown
// only inside a mask, dust particles, and a canvas with a three-script label.
void buildScene(Engine& e) {
  Renderer::of(e);
  e.addSubsystem<UiSystem>(e);
  Object* cam = e.createObject("Main Camera");
  cam->setTag(Camera::kMainTag);
  cam->transform().setLocalPosition({0, 0, -10});
  auto* camera = cam->addComponent<Camera>();
  camera->orthographicSize = 5;
  camera->backgroundColor = kBackground;

  auto shape = [&](const char* name, ShapeRenderer::Shape s, Vec3 pos, Vec2 size, Color c) {
    Object* o = e.createObject(name);
    o->transform().setLocalPosition(pos);
    auto* r = o->addComponent<ShapeRenderer>();
    r->shape = s;
    r->size = size;
    r->tint = c;
    return r;
  };
  shape("red box", ShapeRenderer::Box, {-2, 2, 0}, {1.5f, 1.5f}, kRed);
  shape("green disc", ShapeRenderer::Circle, {2, 2, 0}, {1.5f, 1.5f}, kGreen);
  shape("blue capsule", ShapeRenderer::Capsule, {-2, -2, 0}, {1, 2.5f}, kBlue);
  auto* tri = shape("yellow triangle", ShapeRenderer::Polygon, {2, -2, 0}, {}, {0.95f, 0.85f, 0.1f, 1});
  tri->points = {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0, 0.8f}};

  if (resolveAsset("art/character/veggo_body")) {
    Object* veggo = e.createObject("veggo");
    veggo->transform().setLocalEulerAngles({0, 0, 15});
    auto* sr = veggo->addComponent<SpriteRenderer>();
    sr->sprite = {"art/character/veggo_body"};
    sr->size = {1.4f, 3.6f};
    sr->sortingOrder = 2;
  }
  // Masked: a magenta bar across the screen shows only inside the mask on the right.
  Object* bar = e.createObject("masked bar");
  bar->transform().setLocalPosition({0, 4, 0});
  auto* barSprite = bar->addComponent<SpriteRenderer>();
  barSprite->size = {10, 0.5f};
  barSprite->color = {1, 0, 1, 1};
  barSprite->maskInteraction = MaskInteraction::VisibleInsideMask;
  Object* mask = e.createObject("mask");
  mask->transform().setLocalPosition({2, 4, 0});
  mask->addComponent<SpriteMask>()->size = {2, 2};

  Object* fx = e.createObject("dust");
  fx->transform().setLocalPosition({0, -4, 0});
  auto* ps = fx->addComponent<ParticleSystem>();
  ps->startColor = {1, 1, 1, 0.8f};
  ps->startSize = 0.3f;
  ps->startSpeed = {0.5f, 1.5f};
  ps->emit(30);

  Object* canvas = e.createObject("Canvas");
  canvas->addComponent<Canvas>();
  Object* label = e.createObject("Label", canvas);
  auto* rt = label->addComponent<RectTransform>();
  rt->setSizeDelta({900, 200});
  rt->writeAnchoredPosition({0, -600});
  auto* text = label->addComponent<Text>();
  text->text = "Veggo 日本語 中文";
  text->fontSize = 90;
  text->alignment = TextAnchor::MiddleCenter;
}

using testing_support::Picture;

bool near(Color32 got, Color want, int tol = 24) {
  Color32 w = Color32::from(want);
  return std::abs(got.r - w.r) <= tol && std::abs(got.g - w.g) <= tol && std::abs(got.b - w.b) <= tol;
}

// World point -> pixel of a w x h shot of the camera above (half height 5, centred at 0).
std::pair<int, int> px(Vec2 world, int w, int h) {
  float ppu = static_cast<float>(h) / 10.f;
  return {static_cast<int>(w / 2 + world.x * ppu), static_cast<int>(h / 2 - world.y * ppu)};
}

std::filesystem::path tempFile(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("veggo_window_test_" + std::to_string(getpid()) + "_" + name);
}

}  // namespace

TEST(Screenshot, HeadlessPictureOfTheWorldAndUi) {
  Engine e;
  buildScene(e);
  e.frame(1 / 60.f);
  const int w = 270, h = 480;
  auto file = tempFile("shot.png");
  ASSERT_TRUE(renderScreenshot(e, file, w, h));

  Picture pic(file);
  ASSERT_NE(pic.s, nullptr) << "the file is a PNG";
  EXPECT_EQ(pic.s->w, w);
  EXPECT_EQ(pic.s->h, h);

  std::set<uint32_t> colours;
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; x += 2) {
      Color32 c = pic.at(x, y);
      colours.insert((uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b);
    }
  EXPECT_GT(colours.size(), 40u) << "art, shapes, edges and text give many colours";

  struct Probe {
    const char* what;
    Vec2 world;
    Color want;
  };
  const Probe probes[] = {
      {"red box", {-2, 2}, kRed},
      {"green disc", {2, 2}, kGreen},
      {"blue capsule", {-2, -2}, kBlue},
      {"background corner", {-4.5f, 4.8f}, kBackground},
      {"bar inside the mask", {2, 4}, {1, 0, 1, 1}},
      {"bar outside the mask", {-2, 4}, kBackground},
  };
  for (const Probe& p : probes) {
    auto [x, y] = px(p.world, w, h);
    Color32 c = pic.at(x, y);
    EXPECT_TRUE(near(c, p.want)) << p.what << ": got " << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }

  // The label sits 600 canvas units below the centre: some near-white text pixels there.
  int bright = 0;
  int rowY = h / 2 + 600 * h / 1920;
  for (int y = rowY - 10; y <= rowY + 10; ++y)
    for (int x = 20; x < w - 20; ++x) {
      Color32 c = pic.at(x, y);
      if (c.r > 200 && c.g > 200 && c.b > 200) ++bright;
    }
  EXPECT_GT(bright, 30) << "the label is drawn";
  std::filesystem::remove(file);
}

TEST(Screenshot, RefusesBadSizesAndUnwritablePaths) {
  Engine e;
  EXPECT_FALSE(renderScreenshot(e, tempFile("zero.png"), 0, 100));
  EXPECT_FALSE(renderScreenshot(e, "/proc/veggo/none.png", 10, 10));
  std::string why;
  EXPECT_FALSE(renderScreenshot(e, tempFile("huge.png"), 16384, 16384, &why));
  EXPECT_NE(why.find("16384x16384"), std::string::npos) << why;
}

// Opaque textured quads, straight, rotated, flipped, far larger than the target and partly off
// it, and a textured fan that is not a quad: every pixel well inside each shape is covered, so
// no triangle edge lets the background through.
TEST(Painter, TexturedShapesCoverEveryInsidePixel) {
  const int w = 1080, h = 1920;
  SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> r(SDL_CreateSoftwareRenderer(target.get()),
                                                           SDL_DestroyRenderer);
  ASSERT_TRUE(r);
  // A big texture, so the fixed-point triangle filler would overflow on a full-screen triangle.
  SurfacePtr white(SDL_CreateRGBSurfaceWithFormat(0, 2048, 1638, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_FillRect(white.get(), nullptr, 0xFFFFFFFFu);
  Painter painter(r.get());
  TexturePtr tex = makeTexture(r.get(), white.get());
  ASSERT_TRUE(tex);

  auto quad = [](Vec2 c, Vec2 half, float deg, bool flip) {
    float a = deg * 3.14159265f / 180.f, cs = std::cos(a), sn = std::sin(a);
    auto at = [&](float x, float y) { return SDL_FPoint{c.x + x * cs - y * sn, c.y + x * sn + y * cs}; };
    float u0 = flip ? 1.f : 0.f, u1 = 1.f - u0;
    SDL_Vertex q[4] = {{at(-half.x, half.y), {255, 255, 255, 255}, {u0, 1}},
                       {at(half.x, half.y), {255, 255, 255, 255}, {u1, 1}},
                       {at(half.x, -half.y), {255, 255, 255, 255}, {u1, 0}},
                       {at(-half.x, -half.y), {255, 255, 255, 255}, {u0, 0}}};
    return std::vector<SDL_Vertex>{q[0], q[1], q[2], q[0], q[2], q[3]};
  };
  struct Case {
    const char* what;
    std::vector<SDL_Vertex> verts;
    std::function<bool(float, float)> inside;  // well inside, two pixels from any edge
  };
  auto box = [](Vec2 c, Vec2 half, float deg) {
    return [=](float x, float y) {
      float a = -deg * 3.14159265f / 180.f, dx = x - c.x, dy = y - c.y;
      float lx = dx * std::cos(a) - dy * std::sin(a), ly = dx * std::sin(a) + dy * std::cos(a);
      return std::fabs(lx) < half.x - 2 && std::fabs(ly) < half.y - 2;
    };
  };
  std::vector<SDL_Vertex> fan;
  const int n = 7;
  for (int i = 0; i < n; ++i) {
    float a0 = 6.2831853f * i / n, a1 = 6.2831853f * (i + 1) / n;
    auto v = [](float a, float rr) {
      return SDL_Vertex{{540 + rr * std::cos(a), 960 + rr * std::sin(a)}, {255, 255, 255, 255},
                        {0.5f + 0.5f * std::cos(a) * rr / 2000, 0.5f + 0.5f * std::sin(a) * rr / 2000}};
    };
    fan.push_back(v(0, 0));
    fan.push_back(v(a0, 2000));
    fan.push_back(v(a1, 2000));
  }
  std::vector<Case> cases;
  cases.push_back({"straight", quad({540, 900}, {446, 752}, 0, false), box({540, 900}, {446, 752}, 0)});
  cases.push_back({"rotated", quad({540, 960}, {400, 300}, 30, false), box({540, 960}, {400, 300}, 30)});
  cases.push_back({"flipped, half a turn", quad({500, 800}, {450, 700}, 180, true), box({500, 800}, {450, 700}, 180)});
  cases.push_back({"larger than the target", quad({634, 752}, {1400, 1500}, 0, false), [](float, float) { return true; }});
  cases.push_back({"rotated past the target", quad({540, 960}, {1800, 1800}, 20, false), [](float, float) { return true; }});
  cases.push_back({"textured fan", fan, [](float, float) { return true; }});
  for (const Case& c : cases) {
    SDL_SetRenderDrawColor(r.get(), 0, 0, 0, 255);
    SDL_RenderClear(r.get());
    painter.drawTriangles(tex.get(), c.verts);
    SDL_RenderFlush(r.get());
    int holes = 0, covered = 0;
    const auto* px = static_cast<const Uint32*>(target->pixels);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!c.inside(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) continue;
        ++covered;
        Uint32 p = px[y * (target->pitch / 4) + x];  // the black background, or anything dark
        if (((p >> 16) & 0xFF) < 200 || ((p >> 8) & 0xFF) < 200 || (p & 0xFF) < 200) ++holes;
      }
    EXPECT_GT(covered, 1000) << c.what;
    EXPECT_EQ(holes, 0) << c.what << ": background shows through inside the shape";
  }
}

namespace {

// A small software target for the copiers' tests, filled with noise before each copy.
struct CopyTarget {
  static constexpr int w = 320, h = 240;
  SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)};
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> r{SDL_CreateSoftwareRenderer(surface.get()), SDL_DestroyRenderer};
  void fillNoise(const SDL_Rect* clip) {
    auto* px = static_cast<uint32_t*>(surface->pixels);
    for (int i = 0; i < w * h; ++i) px[i] = 0xFF000000u | (uint32_t(i) * 2654435761u >> 8);
    SDL_RenderSetClipRect(r.get(), clip);
  }
};

bool samePixels(const CopyTarget& a, const CopyTarget& b) {
  return std::memcmp(a.surface->pixels, b.surface->pixels, size_t(a.surface->pitch) * CopyTarget::h) == 0;
}

// 61x43 art with soft, see-through and opaque parts and no two neighbours alike; `clearMargin`:
// the first columns and rows wholly see-through.
SurfacePtr copierArt(bool clearMargin) {
  SurfacePtr art(SDL_CreateRGBSurfaceWithFormat(0, 61, 43, 32, SDL_PIXELFORMAT_ARGB8888));
  for (int y = 0; y < art->h; ++y)
    for (int x = 0; x < art->w; ++x) {
      uint32_t a = clearMargin && (x < 4 || y < 3) ? 0 : (x * 37 + y * 11) % 3 == 0 ? 255 : (x * 13 + y * 29) & 0xFF;
      static_cast<uint32_t*>(art->pixels)[y * art->pitch / 4 + x] = a << 24 | uint32_t(x * 7 & 0xFF) << 16 |
                                                                    uint32_t(y * 5 & 0xFF) << 8 | uint32_t(x * y & 0xFF);
    }
  return art;
}

}  // namespace

// The copier's turned copies against SDL's own, pixel for pixel, over a busy background: art
// scaled up and down or kept at its size, a part of it, angles of every quarter and near a
// straight one, every flip, tints and see-through, partly or wholly off the target, clipped.
TEST(TurnedCopier, DrawsWhatSdlDraws) {
  CopyTarget sdl, ours;
  ASSERT_TRUE(sdl.r && ours.r);
  SurfacePtr art = copierArt(true);
  TexturePtr texSdl = makeTexture(sdl.r.get(), art.get()), texOurs = makeTexture(ours.r.get(), art.get());
  ASSERT_TRUE(texSdl && texOurs);
  // Blended through SDL, or through the straight copier where it can.
  StraightCopier straight(ours.r.get(), ours.surface.get());
  TurnedCopier alone(ours.r.get()), blending(ours.r.get(), &straight);
  if (!alone.active()) GTEST_SKIP() << "the copier follows SDL 2.26's software renderer only";
  struct Case {
    const char* what;
    SDL_Rect src;
    SDL_FRect dst;
  };
  const Case cases[] = {
      {"art at its size", {0, 0, 61, 43}, {100, 80, 61, 43}},
      {"scaled up, fractional corner", {0, 0, 61, 43}, {90.7f, 60.2f, 140.6f, 97.3f}},
      {"scaled down", {0, 0, 61, 43}, {150.3f, 100.9f, 29.5f, 21.2f}},
      {"a part of it", {10, 5, 30, 30}, {60.5f, 50.5f, 75.f, 75.f}},
      {"a part at its size", {10, 5, 30, 30}, {60.f, 50.f, 30.f, 30.f}},
      {"off the left and top", {0, 0, 61, 43}, {-60.4f, -40.6f, 150.f, 110.f}},
      {"off the right and bottom", {0, 0, 61, 43}, {260.2f, 200.8f, 122.f, 86.f}},
      {"wholly off", {0, 0, 61, 43}, {400.f, 300.f, 61.f, 43.f}},
  };
  const double angles[] = {33.25, -71.5, 0.02, -0.013, 89.99, 147.0, -120.7, 200.4, 90.0};
  const SDL_RendererFlip flips[] = {SDL_FLIP_NONE, SDL_FLIP_HORIZONTAL, SDL_FLIP_VERTICAL,
                                    static_cast<SDL_RendererFlip>(SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL)};
  const SDL_Color tints[] = {{255, 255, 255, 255}, {200, 90, 255, 128}};
  const SDL_Rect clip{40, 30, 200, 150};
  for (TurnedCopier* copier : {&alone, &blending})
    for (const Case& c : cases)
      for (double angle : angles)
        for (SDL_RendererFlip flip : flips)
          for (const SDL_Color& tint : tints)
            for (bool clipped : {false, true}) {
              for (CopyTarget* t : {&sdl, &ours}) t->fillNoise(clipped ? &clip : nullptr);
              for (SDL_Texture* tex : {texSdl.get(), texOurs.get()}) {
                SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
                SDL_SetTextureAlphaMod(tex, tint.a);
              }
              SDL_RenderCopyExF(sdl.r.get(), texSdl.get(), &c.src, &c.dst, angle, nullptr, flip);
              // Quarter turns are left to SDL (its own exact path); everything else is the copier's.
              bool own = copier->copy(texOurs.get(), art.get(), c.src, c.dst, angle, flip);
              EXPECT_EQ(own, angle != 90.0) << c.what << ", angle " << angle;
              if (!own) SDL_RenderCopyExF(ours.r.get(), texOurs.get(), &c.src, &c.dst, angle, nullptr, flip);
              SDL_RenderFlush(sdl.r.get());
              SDL_RenderFlush(ours.r.get());
              ASSERT_TRUE(samePixels(sdl, ours))
                  << c.what << ", angle " << angle << ", flip " << flip << ", tint alpha " << int(tint.a)
                  << (clipped ? ", clipped" : "") << (copier == &blending ? ", blended by the straight copier" : "");
            }
}

// The straight copier's copies against SDL's own, pixel for pixel, over a busy background: the
// whole art and a part of it, inside the target, off each edge and wholly off, clipped, opaque or
// blended, tinted or not. What it does not do itself (tints) it must leave to SDL.
TEST(StraightCopier, DrawsWhatSdlDraws) {
  CopyTarget sdl, ours;
  ASSERT_TRUE(sdl.r && ours.r);
  // An odd width: rows start at every alignment. A clear margin and an opaque block: runs of
  // clear and of opaque pixels beside soft ones.
  SurfacePtr art = copierArt(true);
  for (int y = 10; y < 30; ++y)
    for (int x = 20; x < 41; ++x) static_cast<uint32_t*>(art->pixels)[y * art->pitch / 4 + x] |= 0xFF000000u;
  TexturePtr texSdl = makeTexture(sdl.r.get(), art.get()), texOurs = makeTexture(ours.r.get(), art.get(), true);
  ASSERT_TRUE(texSdl && texOurs);
  StraightCopier copier(ours.r.get(), ours.surface.get());
  if (!copier.active()) GTEST_SKIP() << "the copier follows SDL 2.26's software renderer only";
  EXPECT_FALSE(StraightCopier(ours.r.get(), nullptr).active()) << "no target surface, nothing to write into";
  struct Case {
    const char* what;
    SDL_Rect src, dst;
  };
  const Case cases[] = {
      {"the whole art", {0, 0, 61, 43}, {100, 80, 61, 43}},
      {"at an odd column", {0, 0, 61, 43}, {33, 7, 61, 43}},
      {"a part of it", {10, 5, 30, 31}, {61, 50, 30, 31}},
      {"off the left and top", {0, 0, 61, 43}, {-20, -11, 61, 43}},
      {"off the right and bottom", {3, 2, 58, 41}, {290, 221, 58, 41}},
      {"wholly off", {0, 0, 61, 43}, {400, 300, 61, 43}},
  };
  const SDL_Color tints[] = {{255, 255, 255, 255}, {200, 90, 255, 255}, {255, 255, 255, 128}};
  const SDL_Rect clip{40, 30, 200, 150};
  for (const Case& c : cases)
    for (SDL_BlendMode blend : {SDL_BLENDMODE_NONE, SDL_BLENDMODE_BLEND})
      for (const SDL_Color& tint : tints)
        for (bool clipped : {false, true}) {
          for (CopyTarget* t : {&sdl, &ours}) t->fillNoise(clipped ? &clip : nullptr);
          for (SDL_Texture* tex : {texSdl.get(), texOurs.get()}) {
            SDL_SetTextureBlendMode(tex, blend);
            SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
            SDL_SetTextureAlphaMod(tex, tint.a);
          }
          // A copy queued before, under this one, must land before the copier writes.
          const SDL_Rect under{c.dst.x + 5, c.dst.y + 3, c.dst.w, c.dst.h};
          SDL_RenderCopy(sdl.r.get(), texSdl.get(), &c.src, &under);
          SDL_RenderCopy(sdl.r.get(), texSdl.get(), &c.src, &c.dst);
          SDL_RenderCopy(ours.r.get(), texOurs.get(), &c.src, &under);
          bool own = copier.copy(texOurs.get(), c.src, c.dst);
          const bool plain = (blend == SDL_BLENDMODE_NONE || copier.blends()) && tint.g == 255 && tint.a == 255;
          EXPECT_EQ(own, plain) << c.what << ", blend " << blend << ", tint " << int(tint.g) << "/" << int(tint.a);
          if (!own) SDL_RenderCopy(ours.r.get(), texOurs.get(), &c.src, &c.dst);
          SDL_RenderFlush(sdl.r.get());
          SDL_RenderFlush(ours.r.get());
          ASSERT_TRUE(samePixels(sdl, ours)) << c.what << ", blend " << blend << ", tint " << int(tint.g) << "/" << int(tint.a)
              << (clipped ? ", clipped" : "");
        }
  // Not one to one, or from a texture it cannot read: SDL's.
  SDL_SetTextureBlendMode(texOurs.get(), SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(texOurs.get(), 255, 255, 255);
  SDL_SetTextureAlphaMod(texOurs.get(), 255);
  EXPECT_FALSE(copier.copy(texOurs.get(), {0, 0, 61, 43}, {0, 0, 62, 43})) << "scaled";
  TexturePtr fixed = makeTexture(ours.r.get(), art.get());
  SDL_SetTextureBlendMode(fixed.get(), SDL_BLENDMODE_NONE);
  EXPECT_FALSE(copier.copy(fixed.get(), {0, 0, 61, 43}, {0, 0, 61, 43})) << "a static texture";
  TexturePtr canvas(SDL_CreateTexture(ours.r.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   CopyTarget::w, CopyTarget::h));  // the same size: only the target tells
  ASSERT_EQ(SDL_SetRenderTarget(ours.r.get(), canvas.get()), 0);
  EXPECT_FALSE(copier.copy(texOurs.get(), {0, 0, 61, 43}, {0, 0, 61, 43})) << "drawing into a texture";
  SDL_SetRenderTarget(ours.r.get(), nullptr);
}

TEST(Fonts, ChainCoversLatinJapaneseAndChinese) {
  FontSet& fonts = FontSet::instance();
  if (!fonts.ok()) GTEST_SKIP() << "no fonts installed";
  const auto& chain = fonts.chain("fonts/default");
  ASSERT_FALSE(chain.empty());
  EXPECT_NE(chain.front().find("DejaVu"), std::string::npos) << chain.front();
  for (const char* s : {"Kick!", "けってジャンプ", "踢一下", "Veggo 日本語"}) {
    TextMetrics m = fonts.measure("fonts/default", 40, s);
    EXPECT_GT(m.width, 40.f) << s;
    EXPECT_GE(m.height, 40.f) << s;
  }
  TextRenderInfo info{"fonts/default", 40, {"Kick!", "日本語"}, 50};
  SDL_Surface* block = fonts.renderBlock(info, 1.f, 1.f);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->h, 100) << "one row per line";
  SDL_FreeSurface(block);
}

TEST(InputMap, SdlCodesToGameKeyNames) {
  struct Case {
    int code;
    const char* name;
  };
  const Case keys[] = {{SDLK_LSHIFT, "LShift"}, {SDLK_SPACE, "Space"}, {SDLK_ESCAPE, "Escape"},
                       {SDLK_RETURN, "Return"}, {SDLK_a, "A"},         {SDLK_z, "Z"},
                       {SDLK_5, "5"},           {SDLK_F11, "F11"},     {SDLK_CAPSLOCK, ""}};
  for (const Case& c : keys) EXPECT_EQ(sdlKeyName(c.code), c.name) << c.name;
  EXPECT_EQ(sdlGamepadButtonName(SDL_CONTROLLER_BUTTON_A), "GamepadA");
  EXPECT_EQ(sdlGamepadButtonName(SDL_CONTROLLER_BUTTON_GUIDE), "");
}

TEST(DeviceProfiles, KnownScreensAndSafeAreas) {
  struct Case {
    const char* name;
    int w, h;
    RectPx safe;
  };
  const Case cases[] = {{"phone", 1080, 1920, {0, 0, 1080, 1920}},
                        {"phone-notch", 1080, 2340, {0, 0, 1080, 2260}},
                        {"tablet", 1536, 2048, {0, 0, 1536, 2048}}};
  for (const Case& c : cases) {
    auto p = deviceProfile(c.name);
    ASSERT_TRUE(p.has_value()) << c.name;
    EXPECT_EQ(p->width, c.w);
    EXPECT_EQ(p->height, c.h);
    EXPECT_EQ(p->safeArea, c.safe);
    applyDeviceProfile(*p);
    EXPECT_EQ(Device::current().screenHeight(), c.h);
    EXPECT_EQ(Device::current().safeArea(), c.safe);
  }
  EXPECT_FALSE(deviceProfile("toaster").has_value());
}

// ------------------------------------------------------------------ real window

namespace {

// Uses the display there is, or starts a private Xvfb for the test's lifetime, on a display
// number no other server holds, so parallel test runs never share or break each other's.
class Display : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The GL driver is loaded and unloaded with each window; kept to the end of the process, the
    // leak checker of sanitizer builds can name it (its caches are suppressed by library name).
    for (const char* lib : {"libGL.so.1", "libGLX_mesa.so.0", "libEGL.so.1", "libEGL_mesa.so.0", "libglapi.so.0",
                            "libgbm.so.1", "libwayland-client.so.0", "libwayland-egl.so.1", "libwayland-server.so.0",
                            "libLLVM-15.so.1"})
      dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/dri", "/usr/lib64/dri"}) {
      std::string drv = std::string(dir) + "/swrast_dri.so";
      if (dlopen(drv.c_str(), RTLD_LAZY | RTLD_NODELETE)) break;
    }
    if (std::getenv("DISPLAY")) return;
    // A display number of our own choosing: Xvfb then checks its lock file before it touches any
    // socket. Left to pick one (-displayfd alone) it walks the numbers in use and unlinks the
    // socket files of servers that other test processes are using. -noreset: the server would
    // reset when a window closes, and the next window would find it gone for a moment.
    pid_t pid = 0;
    std::string number;
    for (int attempt = 0; attempt < 20 && number.empty(); ++attempt) {
      int fds[2];
      if (pipe(fds) != 0) return;
      std::string fd = std::to_string(fds[1]);
      std::string display = ":" + std::to_string(100 + (getpid() * 7 + attempt * 131) % 900);
      const char* argv[] = {"Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                            "-nolisten", "tcp", "-noreset", nullptr};
      int spawned = posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char* const*>(argv), environ);
      close(fds[1]);
      if (spawned != 0) {
        close(fds[0]);
        return;
      }
      // Xvfb writes its display number once it accepts connections; EOF means it gave up (the
      // number is taken): try another.
      char c = 0;
      while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
      close(fds[0]);
      if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    if (number.empty()) return;
    xvfb_ = pid;
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  static void TearDownTestSuite() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
      unsetenv("DISPLAY");
      xvfb_ = 0;
    }
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display and no Xvfb";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  static pid_t xvfb_;
};
pid_t Display::xvfb_ = 0;

// Sees the frame's pointer events before the UI takes them.
struct PointerProbe : Subsystem {
  std::vector<PointerEvent> seen;
  void input(Engine& e) override {
    auto events = e.input().takePointerEvents();
    for (auto& ev : events) {
      seen.push_back(ev);
      e.input().pushPointer(ev);
    }
  }
};

}  // namespace

TEST_F(Display, WindowRunsFramesTakesInputAndClosesCleanly) {
  Engine e;
  auto* probe = e.addSubsystem<PointerProbe>();
  buildScene(e);
  Object* speaker = e.createObject("speaker");
  auto* src = speaker->addComponent<AudioSource>();

  int frames = 0;
  bool sawSpace = false;
  WindowOptions opt;
  opt.title = "Veggo window test";
  opt.maxFrames = 30;
  opt.afterFrame = [&](Engine& eng) {
    ++frames;
    sawSpace = sawSpace || eng.input().held("Space");
    if (frames == 5) {
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      key.key.keysym.sym = SDLK_SPACE;
      SDL_PushEvent(&key);
      SDL_Event click{};
      click.type = SDL_MOUSEBUTTONDOWN;
      click.button.button = SDL_BUTTON_LEFT;
      click.button.x = opt.width / 2;
      click.button.y = opt.height / 4;
      SDL_PushEvent(&click);
      AudioClip jump;
      jump = {"sounds/jump"};
      src->playOneShot(jump);
      src->playOneShot(jump);
    }
  };
  ASSERT_EQ(runWindow(e, opt), 0);
  EXPECT_EQ(frames, 30);
  EXPECT_TRUE(sawSpace);
  EXPECT_EQ(Device::current().screenWidth(), opt.width) << "the screen is the window";
  ASSERT_EQ(probe->seen.size(), 1u);
  EXPECT_EQ(probe->seen[0].kind, PointerEvent::Kind::Press);
  // Canvas units: the 540 x 960 window is half the reference, origin at the bottom.
  EXPECT_NEAR(probe->seen[0].position.x, 540.f, 2.f);
  EXPECT_NEAR(probe->seen[0].position.y, 1440.f, 2.f);
  EXPECT_EQ(Audio::of(e)->played().size(), 2u);
  EXPECT_EQ(Audio::of(e)->backend(), nullptr) << "the mixer is detached when the window closes";

  // A second window in the same process, ended by the engine asking to quit.
  frames = 0;
  opt.maxFrames = 0;
  opt.afterFrame = [&](Engine& eng) {
    if (++frames == 3) eng.requestQuit();
  };
  EXPECT_EQ(runWindow(e, opt), 0);
  EXPECT_EQ(frames, 3);
}

// Focus lost (or the window minimised), the game stands still: no frames, and the time away is
// not game time; focus back, it goes on where it was.
TEST_F(Display, TheGamePausesWhileTheWindowIsAwayAndGoesOnWhereItWas) {
  Engine e;
  buildScene(e);
  WindowOptions opt;
  opt.maxFrames = 20;
  int frames = 0;
  double gameTimeAtLoss = -1, gameTimeAfter = -1;
  std::chrono::steady_clock::time_point lostAt, backAt;
  std::thread comeBack;
  auto windowEvent = [](Uint8 what) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = what;
    ev.window.windowID = 0;
    SDL_PushEvent(&ev);
  };
  opt.afterFrame = [&](Engine& eng) {
    ++frames;
    if (frames == 5) {
      gameTimeAtLoss = eng.time().time();
      lostAt = std::chrono::steady_clock::now();
      windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
      windowEvent(SDL_WINDOWEVENT_MINIMIZED);
      comeBack = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        windowEvent(SDL_WINDOWEVENT_RESTORED);
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
      });
    }
    if (frames == 6) {
      backAt = std::chrono::steady_clock::now();
      gameTimeAfter = eng.time().time();
    }
  };
  ASSERT_EQ(runWindow(e, opt), 0);
  if (comeBack.joinable()) comeBack.join();
  EXPECT_EQ(frames, 20);
  ASSERT_GE(gameTimeAfter, 0);
  EXPECT_GE(std::chrono::duration<double>(backAt - lostAt).count(), 0.35) << "no frame ran while away";
  EXPECT_LT(gameTimeAfter - gameTimeAtLoss, 0.1) << "the time away is not game time";
}

TEST_F(Display, F11FillsTheWholeScreenAndBack) {
  // A bare X server has no window manager to answer the fullscreen request: the picture must
  // still cover the screen, and F11 again must give the window its place and size back.
  Engine e;
  buildScene(e);
  WindowOptions opt;
  opt.maxFrames = 40;
  int frames = 0;
  struct Seen {
    SDL_Rect window, display;
    int deviceW, deviceH;
  };
  std::vector<Seen> seen;
  opt.afterFrame = [&](Engine&) {
    ++frames;
    if (frames == 3 || frames == 20) {
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      key.key.keysym.sym = SDLK_F11;
      SDL_PushEvent(&key);
    }
    if (frames == 15 || frames == 39) {
      SDL_Window* w = nullptr;
      for (Uint32 id = 1; id < 1000 && !w; ++id) w = SDL_GetWindowFromID(id);  // the one open window
      Seen s{};
      if (w) SDL_GetWindowPosition(w, &s.window.x, &s.window.y), SDL_GetWindowSize(w, &s.window.w, &s.window.h);
      SDL_GetDisplayBounds(0, &s.display);
      s.deviceW = Device::current().screenWidth();
      s.deviceH = Device::current().screenHeight();
      seen.push_back(s);
    }
  };
  ASSERT_EQ(runWindow(e, opt), 0);
  ASSERT_EQ(seen.size(), 2u);
  const Seen& full = seen[0];
  EXPECT_EQ(full.window.x, full.display.x);
  EXPECT_EQ(full.window.y, full.display.y);
  EXPECT_EQ(full.window.w, full.display.w);
  EXPECT_EQ(full.window.h, full.display.h);
  EXPECT_EQ(full.deviceW, full.display.w) << "the game draws for the whole screen";
  EXPECT_EQ(full.deviceH, full.display.h);
  const Seen& back = seen[1];
  EXPECT_EQ(back.window.w, opt.width);
  EXPECT_EQ(back.window.h, opt.height);
  EXPECT_LE(back.window.x + back.window.w, back.display.x + back.display.w) << "the window lies on the screen";
  EXPECT_LE(back.window.y + back.window.h, back.display.y + back.display.h);
  EXPECT_EQ(back.deviceW, opt.width);
  EXPECT_EQ(back.deviceH, opt.height);
}
