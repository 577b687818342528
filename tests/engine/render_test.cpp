/*
 * Tests the path from render components to draw data: world bounds, shared materials, the sorted
 * list of draw items, mask regions, polygon triangles, asset lookup and the registry's access to
 * fields by name. Most tests build a small scene in an Engine, let the Renderer collect it and
 * inspect the resulting items without drawing anything. Tests that need files of their own put a
 * temporary directory in place of the asset search paths for their duration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/assets.h"
#include "engine/render/render.h"

using namespace eng;

namespace {

// An absolute tolerance, used for coordinates, colour channels and areas up to 100.
constexpr float kEps = 1e-4f;

void expectRect(const WorldRect& r, WorldRect want, const std::string& what) {
  EXPECT_NEAR(r.min.x, want.min.x, kEps) << what;
  EXPECT_NEAR(r.min.y, want.min.y, kEps) << what;
  EXPECT_NEAR(r.max.x, want.max.x, kEps) << what;
  EXPECT_NEAR(r.max.y, want.max.y, kEps) << what;
}

// A temporary asset root, removed afterwards; the built-in roots come back too.
class TempAssets {
 public:
  TempAssets() {
    // The object's own address is part of the name, so two instances alive at once in a process
    // get different directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("veggo_render_test_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
    // Replaces the search paths rather than adding to them, so while this object lives lookups see
    // just the files a test has written.
    setAssetSearchPaths({dir_});
  }
  ~TempAssets() {
    // The paths are reset before the directory goes, so they never name a deleted root. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    resetAssetSearchPaths();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void write(const std::string& rel, const std::string& text) {
    auto p = dir_ / rel;
    std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is on file before
    // the test goes on to load it.
    std::ofstream(p) << text;
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// Sums the unsigned areas of a flat list with three points per triangle. Winding does not matter,
// but overlapping triangles count twice and so show up as too large a sum. Fewer than three points
// give 0.
float triangleArea(const std::vector<Vec2>& tris) {
  float a = 0;
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    const Vec2 &p = tris[i], &q = tris[i + 1], &r = tris[i + 2];
    a += std::fabs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) * 0.5f;
  }
  return a;
}

}  // namespace

TEST(WorldBounds, SpritesAndShapesFollowTheirTransforms) {
  Engine e;
  struct Case {
    const char* what;
    Vec3 parentPos;
    float parentScale;
    Vec3 pos;
    float rotZ;
    Vec2 size;
    Vec2 pivot;
    WorldRect want;
  };
  // In the last case the parent's scale also applies to the child's offset: x is 10 + 2 * 1 = 12,
  // y is 2 * 1 = 2, and the unit sprite becomes 2 wide, giving 11 to 13 and 1 to 3. In the quarter
  // turn, a 2 by 4 sprite covers 4 by 2.
  const Case cases[] = {
      {"centred", {0, 0, 0}, 1, {2, 3, 0}, 0, {2, 4}, {0.5f, 0.5f}, {{1, 1}, {3, 5}}},
      {"pivot bottom left", {0, 0, 0}, 1, {2, 3, 0}, 0, {2, 4}, {0, 0}, {{2, 3}, {4, 7}}},
      {"quarter turn swaps the sides", {0, 0, 0}, 1, {0, 0, 0}, 90, {2, 4}, {0.5f, 0.5f}, {{-2, -1}, {2, 1}}},
      {"parent moves and scales", {10, 0, 0}, 2, {1, 1, 0}, 0, {1, 1}, {0.5f, 0.5f}, {{11, 1}, {13, 3}}},
  };
  for (const Case& c : cases) {
    Object* parent = e.createObject("parent");
    parent->transform().setLocalPosition(c.parentPos);
    parent->transform().setLocalScale({c.parentScale, c.parentScale, 1});
    Object* o = e.createObject("sprite", parent);
    o->transform().setLocalPosition(c.pos);
    o->transform().setLocalEulerAngles({0, 0, c.rotZ});
    auto* sr = o->addComponent<SpriteRenderer>();
    sr->size = c.size;
    sr->pivot = c.pivot;
    expectRect(sr->worldBounds(), c.want, c.what);
  }

  struct ShapeCase {
    ShapeRenderer::Shape shape;
    Vec2 size;
    std::vector<Vec2> points;
    WorldRect want;
  };
  // All shapes sit at x = 5. A capsule's size is its full extent including the round ends,
  // whichever side is longer: 1 by 3 spans 4.5 to 5.5 and -1.5 to 1.5. The polygon's bounds come
  // from its points, moved by the object's position.
  const ShapeCase shapes[] = {
      {ShapeRenderer::Box, {2, 1}, {}, {{4, -0.5f}, {6, 0.5f}}},
      {ShapeRenderer::Circle, {2, 2}, {}, {{4, -1}, {6, 1}}},
      {ShapeRenderer::Capsule, {1, 3}, {}, {{4.5f, -1.5f}, {5.5f, 1.5f}}},
      {ShapeRenderer::Capsule, {3, 1}, {}, {{3.5f, -0.5f}, {6.5f, 0.5f}}},
      {ShapeRenderer::Polygon, {}, {{0, 0}, {1, 0}, {0, 2}}, {{5, 0}, {6, 2}}},
  };
  for (const ShapeCase& s : shapes) {
    Object* o = e.createObject("shape");
    o->transform().setLocalPosition({5, 0, 0});
    auto* sh = o->addComponent<ShapeRenderer>();
    sh->shape = s.shape;
    sh->size = s.size;
    sh->points = s.points;
    expectRect(sh->worldBounds(), s.want, "shape " + std::to_string(static_cast<int>(s.shape)));
  }
}

TEST(SharedMaterial, OneMaterialChangesEveryUser) {
  Engine e;
  auto* a = e.createObject("a")->addComponent<ShapeRenderer>();
  auto* b = e.createObject("b")->addComponent<ShapeRenderer>();
  a->sharedMaterial = Material::get("test/off");
  b->sharedMaterial = Material::get("test/off");
  b->tint = {1, 1, 1, 0.5f};
  ASSERT_EQ(a->sharedMaterial, b->sharedMaterial) << "the same id is the same material";

  // Writes through a's pointer, yet b must show the change too, since both hold the same object.
  a->sharedMaterial->color = {1, 0, 0, 1};
  EXPECT_EQ(a->finalColor(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(b->finalColor(), (Color{1, 0, 0, 0.5f})) << "the tint multiplies the shared colour";

  auto on = Material::get("test/on");
  on->color = {0, 1, 0, 1};
  a->sharedMaterial = on;
  EXPECT_EQ(a->finalColor(), (Color{0, 1, 0, 1}));
  EXPECT_EQ(b->finalColor(), (Color{1, 0, 0, 0.5f})) << "swapping one renderer's material leaves the other";
  // A second request for the id must return the material already turned green above, not a fresh
  // one. Its green times b's tint of alpha 0.5 gives the expected colour.
  b->sharedMaterial = Material::get("test/on");
  EXPECT_EQ(b->finalColor(), (Color{0, 1, 0, 0.5f}));

  // The drawn vertices carry the material colour too.
  Renderer* r = Renderer::of(e);
  // collect fills the item list directly, so no frame has to run. Both shapes tie on order and
  // depth, so item 0 is a, which was created first and has no tint of its own.
  r->collect(e);
  ASSERT_EQ(r->items().size(), 2u);
  EXPECT_EQ(r->items()[0].vertices.front().color, Color32::from({0, 1, 0, 1}));
}

TEST(SharedMaterial, SpritesDrawWithTheirMaterialsArtAndColour) {
  Engine e;
  auto* s = e.createObject("s")->addComponent<SpriteRenderer>();
  s->sprite = {"art/ui/panel"};
  s->color = {1, 1, 1, 0.5f};
  Renderer* r = Renderer::of(e);
  r->collect(e);
  ASSERT_EQ(r->items().size(), 1u);
  EXPECT_EQ(assetIdOf(r->items()[0].texture), "art/ui/panel") << "no material: the sprite as set";

  auto lit = Material::get("test/lit");
  lit->color = {0, 1, 0, 1};
  lit->texture = {"art/ui/button_round"};
  s->setSharedMaterial(lit);
  EXPECT_EQ(s->getSharedMaterial(), lit);
  // The items are a snapshot of the last collect, so each change to the material needs another one
  // before it can be seen.
  r->collect(e);
  EXPECT_EQ(assetIdOf(r->items()[0].texture), "art/ui/button_round");
  // The material's opaque green is multiplied by the sprite's white at alpha 0.5, so the alpha
  // comes from the sprite and the hue from the material.
  EXPECT_EQ(r->items()[0].vertices.front().color, Color32::from({0, 1, 0, 0.5f}));
  lit->texture = {};
  r->collect(e);
  EXPECT_EQ(assetIdOf(r->items()[0].texture), "art/ui/panel") << "a material without art keeps the sprite's";
}

TEST(SharedMaterial, StartingValuesComeFromContentAndBadFilesFallBack) {
  TempAssets assets;
  assets.write("materials/lit.json", R"({"color": "#ff8000", "texture": "art/room/floor"})");
  // The closing brace is missing, so the file exists but does not parse.
  assets.write("materials/broken.json", R"({"color": "pink")");
  auto lit = Material::get("lit");
  EXPECT_NEAR(lit->color.r, 1.f, kEps);
  // The hex pair 80 is 128, so green is 128 / 255, about 0.502, and not exactly one half.
  EXPECT_NEAR(lit->color.g, 128.f / 255.f, kEps);
  EXPECT_NEAR(lit->color.b, 0.f, kEps);
  EXPECT_EQ(lit->texture.id(), "art/room/floor");

  // Capturing starts after the good file has loaded, so the single warning expected below belongs
  // to the broken one. It must name the file, and the material still comes back, with the default
  // colour.
  LogCapture log;
  auto broken = Material::get("broken");
  EXPECT_EQ(broken->color, Color{});
  ASSERT_EQ(log.texts(LogLevel::Warning).size(), 1u);
  EXPECT_NE(log.texts(LogLevel::Warning)[0].find("broken.json"), std::string::npos);
  EXPECT_EQ(Material::get(""), nullptr);
}

TEST(Renderer, SortsBySortingOrderThenDepthThenCreation) {
  Engine e;
  Renderer* renderer = Renderer::of(e);
  struct Case {
    const char* name;
    int order;
    float z;
  };
  // Expected order by index is 1, 3, 4, 2, 0. Within sorting order 0 a larger z is drawn earlier,
  // so 10 comes before the two at 0 and -1 comes last; the tie keeps creation order. "front" has
  // order 5 and follows them all, whatever its depth.
  const Case cases[] = {{"front", 5, 0}, {"far", 0, 10}, {"near", 0, -1}, {"first-of-tie", 0, 0}, {"second-of-tie", 0, 0}};
  for (const Case& s : cases) {
    Object* o = e.createObject(s.name);
    o->transform().setLocalPosition({0, 0, s.z});
    auto* sr = o->addComponent<SpriteRenderer>();
    sr->sortingOrder = s.order;
    // Stores the case's index in the alpha, so each item can be recognised later: index 3 becomes
    // 0.3. The subtraction works because s is a reference into the array, not a copy.
    sr->color = {1, 1, 1, static_cast<float>(&s - cases) / 10.f};
  }
  // An inactive object and a disabled component are two separate ways to be left out. Either one
  // slipping through would add a sixth alpha to the list.
  e.createObject("hidden")->addComponent<SpriteRenderer>()->object().setActive(false);
  e.createObject("disabled")->addComponent<SpriteRenderer>()->setEnabled(false);
  e.frame(1 / 60.f);

  std::vector<uint8_t> alphas;
  for (const auto& item : renderer->items()) alphas.push_back(item.vertices.front().color.a);
  // Runs the index through the same conversion as the drawn colour, so rounding to a byte cannot
  // make the comparison fail.
  auto alphaOf = [](int i) { return Color32::from({1, 1, 1, static_cast<float>(i) / 10.f}).a; };
  EXPECT_EQ(alphas, (std::vector<uint8_t>{alphaOf(1), alphaOf(3), alphaOf(4), alphaOf(2), alphaOf(0)}));
}

TEST(Renderer, SpriteItemCarriesArtFlipAndMasks) {
  Engine e;
  Object* o = e.createObject("veggo");
  auto* sr = o->addComponent<SpriteRenderer>();
  sr->sprite = {"art/character/veggo_body"};
  sr->size = {2, 2};
  sr->flipX = true;
  sr->maskInteraction = MaskInteraction::VisibleInsideMask;
  Object* m = e.createObject("mask");
  m->transform().setLocalPosition({1, 0, 0});
  m->addComponent<SpriteMask>()->size = {4, 2};
  // A disabled mask must not count, which is why a single mask rectangle is expected below.
  e.createObject("off-mask")->addComponent<SpriteMask>()->setEnabled(false);

  Renderer* r = Renderer::of(e);
  r->collect(e);
  ASSERT_EQ(r->items().size(), 1u);
  const WorldDrawItem& item = r->items()[0];
  EXPECT_EQ(assetIdOf(item.texture), "art/character/veggo_body");
  EXPECT_EQ(item.textureSize, (Vec2{2, 2}));
  EXPECT_EQ(item.mask, MaskInteraction::VisibleInsideMask);
  // One quad, its corners in order from the bottom left.
  EXPECT_TRUE(item.quads);
  ASSERT_EQ(item.vertices.size(), 4u);
  // First vertex is the bottom left corner; flipped, it samples the right edge.
  EXPECT_EQ(item.vertices[0].position, (Vec2{-1, -1}));
  // Texture v grows downwards, so the bottom edge has v = 1. Without the flip this corner would
  // have u = 0; flipX swaps u and leaves the positions alone.
  EXPECT_EQ(item.vertices[0].uv, (Vec2{1, 1}));
  EXPECT_EQ(item.vertices[2].position, (Vec2{1, 1}));
  EXPECT_EQ(item.vertices[2].uv, (Vec2{0, 0}));
  ASSERT_EQ(r->masks().size(), 1u);
  // The mask is 4 by 2 around x = 1, so it spans -1 to 3 and -1 to 1.
  expectRect(r->masks()[0], {{-1, -1}, {3, 1}}, "mask rectangle");
}

TEST(MaskClipRegions, CoverExactlyTheVisiblePart) {
  const WorldRect view{{0, 0}, {10, 10}};
  struct Case {
    const char* what;
    std::vector<WorldRect> masks;
    MaskInteraction mode;
    float area;
    std::vector<Vec2> in, out;
  };
  // The view's area is 100, so outside a 2 by 2 mask 96 remain. Two 4 by 4 masks sharing a 2 by 2
  // corner cover 16 + 16 - 4 = 28. The mask reaching to 20 keeps just the part from 8 to 10, an
  // area of 4.
  const Case cases[] = {
      {"no interaction", {{{2, 2}, {4, 4}}}, MaskInteraction::None, 100, {{3, 3}, {8, 8}}, {}},
      {"inside one", {{{2, 2}, {4, 4}}}, MaskInteraction::VisibleInsideMask, 4, {{3, 3}}, {{5, 5}}},
      {"outside one", {{{2, 2}, {4, 4}}}, MaskInteraction::VisibleOutsideMask, 96, {{5, 5}, {1, 9}}, {{3, 3}}},
      {"inside overlapping masks counts the overlap once",
       {{{0, 0}, {4, 4}}, {{2, 2}, {6, 6}}},
       MaskInteraction::VisibleInsideMask,
       28,
       {{1, 1}, {3, 3}, {5, 5}},
       {{5, 1}, {8, 8}}},
      {"mask partly off view is clipped", {{{8, 8}, {20, 20}}}, MaskInteraction::VisibleInsideMask, 4, {{9, 9}}, {}},
      {"inside no masks draws nothing", {}, MaskInteraction::VisibleInsideMask, 0, {}, {{5, 5}}},
      {"outside no masks draws everything", {}, MaskInteraction::VisibleOutsideMask, 100, {{5, 5}}, {}},
  };
  for (const Case& c : cases) {
    auto regions = maskClipRegions(c.masks, c.mode, view);
    float area = 0;
    // Adds up the regions one by one, so an overlap makes the total too large. The total alone
    // would accept regions of the right size in the wrong place; the sample points below catch
    // that.
    for (const auto& r : regions) area += r.size().x * r.size().y;
    EXPECT_NEAR(area, c.area, kEps) << c.what << " (regions must not overlap)";
    auto covered = [&](Vec2 p) {
      for (const auto& r : regions)
        if (r.contains(p)) return true;
      return false;
    };
    for (Vec2 p : c.in) EXPECT_TRUE(covered(p)) << c.what << " at " << p.x << "," << p.y;
    for (Vec2 p : c.out) EXPECT_FALSE(covered(p)) << c.what << " at " << p.x << "," << p.y;
  }
}

TEST(TriangulatePolygon, CoversConcaveAndClockwiseOutlines) {
  struct Case {
    const char* what;
    std::vector<Vec2> poly;
    float area;
  };
  // The L is a 3 by 1 bar plus a 1 by 2 upright, so 5; filling its notch would give more. The
  // clockwise square has the same area as the other one, and two points must yield no triangles at
  // all.
  const Case cases[] = {
      {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4},
      {"clockwise square", {{0, 0}, {0, 2}, {2, 2}, {2, 0}}, 4},
      {"L shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 5},
      {"too few points", {{0, 0}, {1, 0}}, 0},
  };
  for (const Case& c : cases) {
    std::vector<Vec2> tris;
    triangulatePolygon(c.poly, tris);
    EXPECT_EQ(tris.size() % 3, 0u) << c.what;
    EXPECT_NEAR(triangleArea(tris), c.area, kEps) << c.what;
  }
}

TEST(Assets, ResolveByIdAndRefuseEscapes) {
  TempAssets assets;
  assets.write("art/room/floor.svg", "<svg/>");
  assets.write("art/room/floor.png", "png");
  assets.write("sounds/jump.wav", "wav");
  assets.write("anim/veggo.json", "{}");
  struct Case {
    const char* id;
    const char* want;  // relative to the root, "" = unresolved
  };
  // An id without an extension is tried with the known ones, while one that names its extension
  // gets exactly that file. An id containing ".." is refused even where it would lead back to an
  // existing file inside the root, and so are absolute paths, doubled slashes and backslashes.
  const Case cases[] = {
      {"art/room/floor", "art/room/floor.svg"},  // .svg before .png
      {"sounds/jump", "sounds/jump.wav"},
      {"anim/veggo", "anim/veggo.json"},
      {"art/room/floor.png", "art/room/floor.png"},
      {"art/room/missing", ""},
      {"../outside", ""},
      {"art/../art/room/floor", ""},
      {"/etc/passwd", ""},
      {"art//room/floor", ""},
      {"art\\room\\floor", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    auto p = resolveAsset(c.id);
    if (*c.want)
      EXPECT_EQ(p, std::optional<std::filesystem::path>(assets.dir() / c.want)) << c.id;
    else
      EXPECT_FALSE(p.has_value()) << c.id;
  }
}

TEST(Assets, BuiltInRootsFindContentArt) {
  // Skips rather than fails where the content tree has no such drawing. No temporary root is set
  // up here, so the lookup goes through the default search paths.
  if (!std::filesystem::exists(std::filesystem::path(VEGGO_CONTENT_DIR) / "art/character/veggo_body.svg"))
    GTEST_SKIP() << "no character art in this tree";
  auto p = resolveAsset("art/character/veggo_body");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->extension(), ".svg");
}

TEST(RenderRegistry, FieldsByNameIncludingMaterialAndEnumNames) {
  registerRenderComponents();
  registerRenderComponents();  // twice is fine
  const ComponentType* t = ComponentRegistry::global().find("ShapeRenderer");
  ASSERT_NE(t, nullptr);

  // Writes given strings into string fields, like a scene file would.
  class StringSetter : public FieldVisitor {
   public:
    // The transparent comparator lets find take a string_view without building a string for it.
    std::map<std::string, std::string, std::less<>> values;
    // Assigns only to fields named in the map; the others keep the text they were visited with.
    void field(std::string_view n, std::string& v) override {
      if (auto it = values.find(n); it != values.end()) v = it->second;
    }
    // Fields of other kinds are passed over unchanged.
    void field(std::string_view, bool&) override {}
    void field(std::string_view, int&) override {}
    void field(std::string_view, float&) override {}
    void field(std::string_view, Vec2&) override {}
    void field(std::string_view, Vec3&) override {}
    void field(std::string_view, Color&) override {}
    void field(std::string_view, TemplateRef&) override {}
    void field(std::string_view, AssetRef&) override {}
    void refField(std::string_view, RefBase&, const RefInfo&) override {}
    void listField(std::string_view, ListAccess&) override {}
    void structField(std::string_view, const std::function<void(FieldVisitor&)>&) override {}
  };
  ShapeRenderer sh;
  StringSetter set;
  set.values = {{"material", "test/mat"}, {"shape", "circle"}, {"maskInteraction", "VisibleOutsideMask"}};
  // The material and the enums are offered to the visitor as strings, and what it writes is turned
  // back into a pointer or an enum value. "circle" in lower case must find Circle.
  t->visit(sh, set);
  ASSERT_NE(sh.sharedMaterial, nullptr);
  EXPECT_EQ(sh.sharedMaterial, Material::get("test/mat"));
  EXPECT_EQ(sh.shape, ShapeRenderer::Circle);
  EXPECT_EQ(sh.maskInteraction, MaskInteraction::VisibleOutsideMask);

  LogCapture log;
  // Replaces the whole map, so the material and mask fields now get their own text back. Exactly
  // one warning means that this round trip is silent and only the unknown shape is reported.
  set.values = {{"shape", "hexagon"}};
  t->visit(sh, set);
  EXPECT_EQ(sh.shape, ShapeRenderer::Circle) << "an unknown name keeps the old value";
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 1u);
}
