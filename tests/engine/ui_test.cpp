// UI toolkit: layout rectangles, meshes and effects, pointer routing, widgets, the draw list.

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine.h"
#include "engine/core/game_rules.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/ui/ui.h"

namespace eng {
namespace {

constexpr float kDt = 1.f / 60.f;

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A game's key rules, as a game gives them at start-up.
    GameRules rules;
    rules.keyTaps = {{keyId("Space"), "KickButton"}, {keyId("GamepadA"), "KickButton"}};
    rules.panelSuffix = "Panel";
    rules.quitFrom = "Title";
    useGameRules(rules);
    Device::current().setScreen(1080, 1920);
    registerUiComponents();
    ui = engine.addSubsystem<UiSystem>(engine);
    canvas = engine.createObject("Canvas");
    canvas->addComponent<Canvas>();
  }
  void TearDown() override {
    engine.clear();
  }

  // A live element with a layout rectangle.
  Object* element(const std::string& name, Object* parent, Vec2 pos, Vec2 size, Vec2 aMin = {0.5f, 0.5f},
                  Vec2 aMax = {0.5f, 0.5f}, Vec2 pivot = {0.5f, 0.5f}) {
    Object* o = engine.createObject(name, parent ? parent : canvas);
    auto* rt = o->addComponent<RectTransform>();
    rt->setAnchorMin(aMin);
    rt->setAnchorMax(aMax);
    rt->setPivot(pivot);
    rt->writeAnchoredPosition(pos);
    rt->setSizeDelta(size);
    rt->sync();
    return o;
  }
  Button* button(const std::string& name, Object* parent, Vec2 pos, Vec2 size, int* clicks) {
    Object* o = element(name, parent, pos, size);
    o->addComponent<Image>();
    auto* b = o->addComponent<Button>();
    if (clicks) b->addListener([clicks] { ++*clicks; });
    return b;
  }
  // Canvas units.
  void pointer(PointerEvent::Kind k, Vec2 p) { engine.input().pushPointer({k, p, 0}); }
  void click(Vec2 p) {
    pointer(PointerEvent::Kind::Press, p);
    pointer(PointerEvent::Kind::Release, p);
    engine.frame(kDt);
  }
  const UiDrawItem* itemWithTexture(const std::string& prefix) const {
    for (auto& it : ui->drawList())
      if (it.texture.rfind(prefix, 0) == 0) return &it;
    return nullptr;
  }

  Engine engine;
  UiSystem* ui = nullptr;
  Object* canvas = nullptr;
  Object* panel_ = nullptr;
};

void expectRect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.w, want.w, 1e-3f) << what;
  EXPECT_NEAR(got.h, want.h, 1e-3f) << what;
}

// ---------------------------------------------------------------- layout

TEST_F(UiTest, AnchorsPivotsAndSizesPlaceTheRectangle) {
  struct Case {
    const char* name;
    bool nested;  // inside a 400 x 200 box centred on the canvas
    Vec2 aMin, aMax, pivot, pos, size;
    Vec2 local;
    Rect rect, world;
  };
  const Case cases[] = {
      {"centred", false, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {540, 960}, {-50, -25, 100, 50},
       {490, 935, 100, 50}},
      {"lower left", false, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20}, {0, 0, 100, 50}, {10, 20, 100, 50}},
      {"upper right", false, {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1070, 1900}, {-100, -50, 100, 50},
       {970, 1850, 100, 50}},
      {"stretched with margins", false, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -100}, {540, 960},
       {-520, -910, 1040, 1820}, {20, 50, 1040, 1820}},
      {"bottom band", false, {0, 0}, {1, 0}, {.5f, 0}, {0, 30}, {0, 80}, {540, 30}, {-540, 0, 1080, 80},
       {0, 30, 1080, 80}},
      {"off-centre pivot", false, {.5f, .5f}, {.5f, .5f}, {.25f, .75f}, {0, 0}, {200, 100}, {540, 960},
       {-50, -75, 200, 100}, {490, 885, 200, 100}},
      {"left half of a box", true, {0, 0}, {.5f, 1}, {0, .5f}, {10, 0}, {0, 0}, {-190, 0}, {0, -100, 200, 200},
       {350, 860, 200, 200}},
  };
  Object* box = element("Box", nullptr, {0, 0}, {400, 200});
  for (const Case& c : cases) {
    Object* o = element(c.name, c.nested ? box : nullptr, c.pos, c.size, c.aMin, c.aMax, c.pivot);
    auto* rt = o->getComponent<RectTransform>();
    EXPECT_NEAR(o->transform().localPosition().x, c.local.x, 1e-3f) << c.name;
    EXPECT_NEAR(o->transform().localPosition().y, c.local.y, 1e-3f) << c.name;
    expectRect(rt->rect(), c.rect, c.name);
    expectRect(rt->worldRect(), c.world, c.name);
  }
}

TEST_F(UiTest, CanvasFitsTheReferenceOnOtherScreens) {
  struct Case {
    int w, h;
    float scale;
    Vec2 size;
  };
  const Case cases[] = {{1080, 1920, 1, {1080, 1920}},
                        {540, 960, 0.5f, {1080, 1920}},
                        {1080, 2340, 1, {1080, 2340}},   // taller phone: taller canvas
                        {1440, 1920, 1, {1440, 1920}}};  // wider tablet: wider canvas
  for (const Case& c : cases) {
    Device::current().setScreen(c.w, c.h);
    EXPECT_FLOAT_EQ(canvasScale(), c.scale) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(canvasSize().x, c.size.x) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(canvasSize().y, c.size.y) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(ui->canvasToScreen({100, 200}).x, 100 * c.scale);
  }
}

TEST_F(UiTest, TransformAndLayoutStayInStep) {
  Object* panel = element("Panel", nullptr, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  Object* label = element("Label", panel, {0, 100}, {300, 80}, {.5f, 1}, {.5f, 1}, {.5f, 1});
  auto* rt = label->getComponent<RectTransform>();
  EXPECT_EQ(label->transform().position(), (Vec3{540, 2020, 0}));

  // Code moving the world position: the layout follows.
  label->transform().setPosition(label->transform().position() + Vec3{0, -30, 0});
  rt->sync();
  EXPECT_EQ(rt->anchoredPosition(), (Vec2{0, 70}));

  // A changed anchored position moves the transform.
  rt->setAnchoredPosition({20, -50});
  EXPECT_EQ(label->transform().localPosition(), (Vec3{20, 910, 0}));

  // The parent shrinking (as a safe area does) carries the child along at the next frame.
  auto* prt = panel->getComponent<RectTransform>();
  prt->setAnchorMax({1, 0.9f});
  engine.frame(kDt);
  EXPECT_NEAR(label->transform().position().y, 1920 * 0.9f - 50, 1e-3f);
  EXPECT_EQ(rt->anchoredPosition(), (Vec2{20, -50}));

  // Reparenting keeps the element where it is on screen.
  Vec3 before = label->transform().position();
  Object* other = element("Other", nullptr, {-200, -300}, {100, 100});
  label->transform().setParent(&other->transform());
  rt->sync();
  EXPECT_NEAR(label->transform().position().x, before.x, 1e-3f);
  EXPECT_NEAR(label->transform().position().y, before.y, 1e-3f);

  // Sizes with current anchors, for stretched and fixed anchors alike.
  prt->setSizeWithCurrentAnchors(Axis::Horizontal, 500);
  EXPECT_NEAR(prt->rect().w, 500, 1e-3f);
  rt->setSizeWithCurrentAnchors(Axis::Vertical, 40);
  EXPECT_NEAR(rt->rect().h, 40, 1e-3f);
}

TEST_F(UiTest, GridLayoutFillsRowsFromTheUpperLeft) {
  Object* page = element("Page", nullptr, {0, 0}, {330, 400});
  auto* grid = page->addComponent<GridLayout>();
  grid->setCellSize({100, 100});
  grid->setSpacing({10, 20});
  std::vector<Object*> cells;
  for (int i = 0; i < 5; ++i) cells.push_back(element("Cell" + std::to_string(i), page, {}, {}));
  cells[4]->setActive(false);  // inactive children take no cell
  engine.frame(kDt);
  // Three columns fit in 330: (330 + 10) / 110.
  const Vec2 want[] = {{-165, 200}, {-55, 200}, {55, 200}, {-165, 80}};
  for (int i = 0; i < 4; ++i) {
    Rect r = cells[static_cast<size_t>(i)]->getComponent<RectTransform>()->worldRect();
    EXPECT_NEAR(r.x, 540 + want[i].x, 1e-3f) << i;
    EXPECT_NEAR(r.yMax(), 960 + want[i].y, 1e-3f) << i;
    EXPECT_NEAR(r.w, 100, 1e-3f) << i;
  }
}

// The layout pass replays the walk it remembered while the hierarchy keeps its shape: every
// change of shape between two passes is seen by the next one, as a fresh walk would see it.
TEST_F(UiTest, LayoutFollowsTheHierarchyChangingBetweenPasses) {
  struct Case {
    const char* what;
    // Changes the shape after the first pass; returns the element to check.
    std::function<Object*(Object* panel)> change;
  };
  auto label = [this](Object* parent) { return element("Label", parent, {0, -100}, {200, 50}, {.5f, 1}, {.5f, 1}); };
  const Case cases[] = {
      {"an element made after the first pass", [&](Object* panel) { return label(panel); }},
      {"an element activated after it",
       [&](Object* panel) {
         Object* o = label(panel);
         o->setActive(false);
         ui->layout(engine);
         o->setActive(true);
         return o;
       }},
      {"an element moved under the panel",
       [&](Object*) {
         Object* other = element("Other", nullptr, {-300, -300}, {100, 100});
         Object* o = label(other);
         ui->layout(engine);
         o->transform().setParent(&panel_->transform(), false);
         return o;
       }},
      {"a rectangle given to an object after it",
       [&](Object* panel) {
         Object* o = engine.createObject("Late", panel);
         ui->layout(engine);
         auto* rt = o->addComponent<RectTransform>();
         rt->setAnchors({.5f, 1}, {.5f, 1});
         rt->writeAnchoredPosition({0, -100});
         return o;
       }},
      {"an element of a canvas made after it",
       [&](Object*) {
         Object* second = engine.createObject("Second");
         second->addComponent<Canvas>();
         Object* p = element("Panel2", second, {0, 0}, {0, 0}, {0, 0}, {1, 1});
         panel_ = p;
         return label(p);
       }},
  };
  for (const Case& c : cases) {
    panel_ = element("Panel", nullptr, {0, 0}, {0, 0}, {0, 0}, {1, 1});
    ui->layout(engine);  // remembers the walk
    Object* o = c.change(panel_);
    ui->layout(engine);
    const float before = o->transform().position().y;
    // The panel's upper edge comes down half the screen with no change of shape; the element
    // hangs from it.
    panel_->getComponent<RectTransform>()->setAnchorMax({1, 0.5f});
    ui->layout(engine);
    EXPECT_NEAR(o->transform().position().y, before - 960, 1e-3f) << c.what;
    engine.clear();
    canvas = engine.createObject("Canvas");
    canvas->addComponent<Canvas>();
  }
}

// Changes that keep the hierarchy's shape: the pass lays out only what they marked, so each
// must reach its element at the next pass, and nothing it leaves alone may be out of step
// (validate() checks what the next pass would skip).
TEST_F(UiTest, LayoutFollowsEveryChangeThatKeepsTheShape) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<Vec3()> got;
    Vec3 want;
  };
  Object* panel = element("Panel", nullptr, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  Object* label = element("Label", panel, {0, -100}, {200, 50}, {.5f, 1}, {.5f, 1});
  Object* bar = element("Bar", panel, {0, 0}, {0, 40}, {0, 0}, {1, 0}, {.5f, 0});
  Object* fill = element("Fill", bar, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {0, 0});
  Object* other = element("Other", nullptr, {300, 300}, {100, 100});
  Object* cells = element("Cells", nullptr, {0, 0}, {400, 400});
  auto* grid = cells->addComponent<GridLayout>();
  grid->setCellSize({100, 100});
  Object* cell0 = element("Cell0", cells, {0, 0}, {10, 10});
  element("Cell1", cells, {0, 0}, {10, 10});
  Button* b = button("Go", nullptr, {0, -500}, {100, 100}, nullptr);
  b->targetGraphic = b->object().getComponent<Image>();
  auto pos = [](Object* o) { return [o] { return o->transform().position(); }; };
  const Case cases[] = {
      {"the panel's upper edge comes down", [&] { panel->getComponent<RectTransform>()->setAnchorMax({1, 0.5f}); },
       pos(label), {540, 860, 0}},
      {"the panel's edge goes back", [&] { panel->getComponent<RectTransform>()->setAnchorMax({1, 1}); }, pos(label),
       {540, 1820, 0}},
      {"the bar is given a height by its anchors",
       [&] { bar->getComponent<RectTransform>()->setSizeWithCurrentAnchors(Axis::Vertical, 300); },
       [&] { return Vec3{fill->getComponent<RectTransform>()->worldRect().h, 0, 0}; }, {300, 0, 0}},
      {"the bar's pivot moves", [&] { bar->getComponent<RectTransform>()->setPivot({.5f, 1}); }, pos(fill),
       {0, -300, 0}},
      {"code moves an element's Transform", [&] { other->transform().setLocalPosition({800, 900, 0}); },
       [&] {
         Vec2 a = other->getComponent<RectTransform>()->anchoredPosition();
         return Vec3{a.x, a.y, 0};
       },
       {260, -60, 0}},
      {"the element then goes where its field says",
       [&] { other->getComponent<RectTransform>()->writeAnchoredPosition({-100, 0}); }, pos(other), {440, 960, 0}},
      {"a grid's cells change size", [&] { grid->setCellSize({50, 50}); }, pos(cell0), {365, 1135, 0}},
      {"the screen turns wider", [&] { Device::current().setScreen(1920, 1920); }, pos(label), {960, 1820, 0}},
      {"a button stops taking presses",
       [&] { b->interactable = false; },
       [&] {
         Color c = b->targetGraphic->tint();
         return Vec3{c.a, 0, 0};
       },
       {0.5f, 0, 0}},
  };
  // Frames: their pass collects no hit list, so it lays out only what changed.
  engine.frame(kDt);
  for (const Case& c : cases) {
    c.change();
    engine.frame(kDt);
    const Vec3 got = c.got();
    EXPECT_NEAR(got.x, c.want.x, 1e-3f) << c.what;
    EXPECT_NEAR(got.y, c.want.y, 1e-3f) << c.what;
    EXPECT_TRUE(engine.validate().empty()) << c.what << ": " << engine.validate().front();
    engine.frame(kDt);  // a second pass has nothing to do
    EXPECT_NEAR(c.got().x, got.x, 1e-6f) << c.what;
  }
  Device::current().setScreen(1080, 1920);
}

// A pass that collects the hit list lays out only what changed, as the others do: pointers still
// reach what moved, what a mask switched off lets through and grid cells the grid moved, and
// everything the pass left alone (the clips below a mask included) is in step.
TEST_F(UiTest, PointersFollowChangesThatThePassesLayOutAlone) {
  std::string pressed;
  auto make = [&](const char* name, Object* parent, Vec2 pos, Vec2 size) {
    Button* b = button(name, parent, pos, size, nullptr);
    b->addListener([&pressed, name] { pressed = name; });
    return b->object().getComponent<RectTransform>();
  };
  make("Plain", nullptr, {-400, -700}, {100, 100});
  Object* view = element("View", nullptr, {0, 500}, {200, 200});
  view->addComponent<Image>();
  auto* mask = view->addComponent<UIMask>();
  RectTransform* inside = make("Inside", view, {0, 0}, {100, 100});
  Object* cells = element("Cells", nullptr, {0, -300}, {400, 200});  // upper left at (340, 760)
  auto* grid = cells->addComponent<GridLayout>();
  grid->setCellSize({100, 100});
  make("Cell0", cells, {}, {});
  RectTransform* cell1 = make("Cell1", cells, {}, {});
  struct Step {
    const char* what;
    std::function<void()> change;
    Vec2 at;
    const char* want;  // "" for nothing pressed
  } steps[] = {
      {"nothing changed", [] {}, {140, 260}, "Plain"},
      {"a cell of the grid", [] {}, {490, 710}, "Cell1"},
      {"the view moves right", [&] { view->getComponent<RectTransform>()->setAnchoredPosition({300, 500}); }, {840, 1460}, "Inside"},
      {"the button slides past the view's edge", [&] { inside->setAnchoredPosition({150, 0}); }, {990, 1460}, ""},
      {"the view's mask is switched off", [&] { mask->setEnabled(false); }, {990, 1460}, "Inside"},
      {"the mask is switched on again", [&] { mask->setEnabled(true); }, {990, 1460}, ""},
      {"the grid's cells grow", [&] { grid->setCellSize({150, 150}); }, {565, 685}, "Cell1"},
      {"a cell's pivot moves to its upper left", [&] { cell1->setPivot({0, 1}); }, {520, 640}, "Cell1"},
      {"the first cell is put away", [&] { cells->transform().find("Cell0")->object().setActive(false); }, {400, 700}, "Cell1"},
  };
  engine.frame(kDt);
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.change();
    engine.frame(kDt);  // a pass that collects no hits
    pressed.clear();
    click(st.at);
    EXPECT_EQ(pressed, st.want);
    const std::vector<std::string> problems = engine.validate();
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
}

// A change the layout was not told of (its marks cleared behind its back) leaves an element
// out of step; the engine's checks name it.
TEST_F(UiTest, ValidateNamesAnElementChangedBehindTheLayoutsBack) {
  Object* panel = element("Panel", nullptr, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  element("Label", panel, {0, -100}, {200, 50}, {.5f, 1}, {.5f, 1});
  ui->layout(engine);
  ui->layout(engine);
  ASSERT_TRUE(engine.validate().empty()) << engine.validate().front();
  panel->getComponent<RectTransform>()->setAnchorMax({1, 0.5f});
  panel->transform().clearLayoutMarks();
  const std::vector<std::string> problems = engine.validate();
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems.front().find("'Canvas/Panel'"), std::string::npos) << problems.front();
}

// A button whose look, refreshed by the layout pass, makes a new element below a later sibling:
// the pass lays the new element out at once, as a walk that looks at each object as it comes.
class SpawningButton : public Button {
 public:
  Object* made = nullptr;
  Object* under = nullptr;
  void refreshLook() override {
    Button::refreshLook();
    if (made || !under) return;
    made = engine().createObject("Made", under);
    auto* rt = made->addComponent<RectTransform>();
    rt->writeAnchoredPosition({0, 100});  // not synced: the pass must do it
  }
};

TEST_F(UiTest, AShapeChangeDuringTheLayoutPassIsLaidOutInThatPass) {
  Object* first = element("First", nullptr, {0, 0}, {100, 100});
  Object* later = element("Later", nullptr, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  ui->layout(engine);
  auto* b = first->addComponent<SpawningButton>();
  ui->layout(engine);  // the shape changed: a fresh walk, which sees the button
  b->under = later;
  ui->layout(engine);  // the button makes "Made" in the middle of a replayed pass
  ASSERT_NE(b->made, nullptr);
  EXPECT_EQ(b->made->transform().localPosition(), (Vec3{0, 100, 0}));  // made at the origin
}

// ---------------------------------------------------------------- meshes

TEST_F(UiTest, VertexHelperRoundTripsTriangleStreams) {
  VertexHelper vh;
  UIVertex q[4];
  for (int i = 0; i < 4; ++i) q[i].position = {static_cast<float>(i), 0, 0};
  vh.addUIVertexQuad(q);
  EXPECT_EQ(vh.currentVertCount(), 4);
  EXPECT_EQ(vh.currentIndexCount(), 6);
  std::vector<UIVertex> stream;
  vh.getUIVertexStream(stream);
  ASSERT_EQ(stream.size(), 6u);
  EXPECT_EQ(stream[3].position.x, 2);  // second triangle 2, 3, 0
  EXPECT_EQ(stream[5].position.x, 0);
  UIVertex v;
  vh.populateUIVertex(v, 1);
  v.color = {1, 2, 3, 4};
  vh.setUIVertex(v, 1);
  vh.populateUIVertex(v, 7);  // out of range: untouched
  EXPECT_EQ(v.color, (Color32{1, 2, 3, 4}));
  vh.clear();
  vh.addUIVertexTriangleStream(stream);
  EXPECT_EQ(vh.currentVertCount(), 6);
  EXPECT_EQ(vh.currentIndexCount(), 6);
  LogCapture log;
  vh.addTriangle(0, 1, 9);
  EXPECT_EQ(vh.currentIndexCount(), 6);
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 1u);
}

// Scales x by 2: with a shift after it, the order of effects shows in the result.
class DoubleX : public MeshEffect {
 public:
  int runs = 0;
  void modifyMesh(VertexHelper& vh) override {
    ++runs;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
      UIVertex v;
      vh.populateUIVertex(v, i);
      v.position.x *= 2;
      vh.setUIVertex(v, i);
    }
  }
};
class ShiftAndCopy : public MeshEffect {
 public:
  void modifyMesh(VertexHelper& vh) override {
    std::vector<UIVertex> s;
    vh.getUIVertexStream(s);
    for (auto& v : s) v.position.x += 5;
    vh.clear();
    vh.addUIVertexTriangleStream(s);
  }
};

TEST_F(UiTest, MeshEffectsRunAtRebuildAndTheirVerticesAreDrawn) {
  Object* o = element("Badge", nullptr, {100, 0}, {40, 20});
  auto* img = o->addComponent<Image>();
  img->sprite = {"art/ui/badge"};
  auto* twice = o->addComponent<DoubleX>();
  o->addComponent<ShiftAndCopy>();
  engine.frame(kDt);
  EXPECT_EQ(twice->runs, 1);
  const UiDrawItem* item = itemWithTexture("sprite:art/ui/badge");
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->vertices.size(), 6u);
  // Local x in [-20, 20] doubled then shifted: [-35, 45]; placed at x 640, y 960.
  float lo = 1e9f, hi = -1e9f;
  for (auto& v : item->vertices) {
    lo = std::min(lo, v.position.x);
    hi = std::max(hi, v.position.x);
  }
  EXPECT_FLOAT_EQ(lo, 640 - 35);
  EXPECT_FLOAT_EQ(hi, 640 + 45);
  const auto& local = img->vertices();
  for (size_t i = 0; i < local.size(); ++i) {
    EXPECT_FLOAT_EQ(item->vertices[i].position.x, local[i].position.x + 640);
    EXPECT_FLOAT_EQ(item->vertices[i].position.y, local[i].position.y + 960);
  }

  // Nothing changed: no rebuild. A change of colour, size or an explicit request: rebuild.
  engine.frame(kDt);
  EXPECT_EQ(twice->runs, 1);
  img->color = {1, 0, 0, 1};
  engine.frame(kDt);
  EXPECT_EQ(twice->runs, 2);
  o->getComponent<RectTransform>()->setSizeDelta({50, 20});
  engine.frame(kDt);
  EXPECT_EQ(twice->runs, 3);
  img->setVerticesDirty();
  engine.frame(kDt);
  EXPECT_EQ(twice->runs, 4);
  // Moving the element does not reshape its mesh; the draw list still follows.
  o->transform().translate({0, 100, 0});
  engine.frame(kDt);
  EXPECT_EQ(twice->runs, 4);
  EXPECT_FLOAT_EQ(itemWithTexture("sprite:")->vertices[0].position.y, 1060 - 10);
}

TEST_F(UiTest, FillAmountCutsTheImageFromItsOrigin) {
  struct Case {
    float fill;
    int origin;
    float x0, x1, u0, u1;
    bool drawn;
  };
  const Case cases[] = {{1, 0, -100, 100, 0, 1, true},
                        {0.5f, 0, -100, 0, 0, 0.5f, true},
                        {0.25f, 0, -100, -50, 0, 0.25f, true},
                        {0.5f, 1, 0, 100, 0.5f, 1, true},
                        {0, 0, 0, 0, 0, 0, false},
                        {-1, 0, 0, 0, 0, 0, false}};
  Object* o = element("Bar", nullptr, {0, 0}, {200, 40});
  auto* img = o->addComponent<Image>();
  img->type = Image::Type::Filled;
  for (const Case& c : cases) {
    img->fillAmount = c.fill;
    img->fillOrigin = c.origin;
    const auto& v = img->vertices();
    ASSERT_EQ(!v.empty(), c.drawn) << c.fill;
    if (!c.drawn) continue;
    float x0 = 1e9f, x1 = -1e9f, u0 = 1e9f, u1 = -1e9f;
    for (auto& p : v) {
      x0 = std::min(x0, p.position.x), x1 = std::max(x1, p.position.x);
      u0 = std::min(u0, p.uv.x), u1 = std::max(u1, p.uv.x);
    }
    EXPECT_FLOAT_EQ(x0, c.x0) << c.fill;
    EXPECT_FLOAT_EQ(x1, c.x1) << c.fill;
    EXPECT_FLOAT_EQ(u0, c.u0) << c.fill;
    EXPECT_FLOAT_EQ(u1, c.u1) << c.fill;
  }
  engine.frame(kDt);
  EXPECT_EQ(itemWithTexture(""), nullptr) << "a fill of nothing draws nothing";
}

TEST_F(UiTest, NativeSizeAndAspectComeFromTheSpriteProvider) {
  setSpriteSizeProvider([](const std::string& id) { return id == "wide" ? Vec2{300, 100} : Vec2{50, 50}; });
  Object* o = element("Pic", nullptr, {0, 0}, {10, 10});
  auto* img = o->addComponent<Image>();
  img->setNativeSize();  // no sprite: nothing
  EXPECT_EQ(o->getComponent<RectTransform>()->rect().size(), (Vec2{10, 10}));
  img->sprite = {"wide"};
  img->setNativeSize();
  EXPECT_EQ(o->getComponent<RectTransform>()->rect().size(), (Vec2{300, 100}));
  o->getComponent<RectTransform>()->setSizeDelta({300, 300});
  img->preserveAspect = true;
  float y0 = 1e9f, y1 = -1e9f;
  for (auto& v : img->vertices()) y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
  EXPECT_FLOAT_EQ(y0, -50);
  EXPECT_FLOAT_EQ(y1, 50);

  // Headless default: the art file's own size; unknown or unsafe ids fall back with a warning.
  setSpriteSizeProvider({});
  EXPECT_EQ(spriteNaturalSize("art/room/floor"), (Vec2{1000, 100}));
  LogCapture log;
  EXPECT_EQ(spriteNaturalSize("art/none/such"), (Vec2{100, 100}));
  EXPECT_EQ(spriteNaturalSize("../outside"), (Vec2{100, 100}));
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 2u);
}

TEST_F(UiTest, TextDrawsOneQuadPerLineFromItsTextBlock) {
  Object* o = element("Label", nullptr, {0, 0}, {400, 300});
  auto* t = o->addComponent<Text>();
  t->text = "Hello\nAB";
  t->fontSize = 20;  // default metrics: 11 per code point, rows 24 high
  t->lineSpacing = 1.5f;
  struct Case {
    TextAnchor a;
    float line0x0, line0top;
  };
  const Case cases[] = {{TextAnchor::UpperLeft, -200, 150},
                        {TextAnchor::MiddleCenter, -27.5f, 30},   // block 24 + 36 high
                        {TextAnchor::LowerRight, 200 - 55, -150 + 60}};
  for (const Case& c : cases) {
    t->alignment = c.a;
    const auto& v = t->vertices();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].position.x, c.line0x0) << static_cast<int>(c.a);
    EXPECT_FLOAT_EQ(v[1].position.y, c.line0top) << static_cast<int>(c.a);
    EXPECT_FLOAT_EQ(v[7].position.y, c.line0top - 36) << "second line one pitch lower";
  }
  // Rows of the text block: line 0 on the top half, line 1 on the bottom half, widths relative
  // to the widest line.
  const auto& v = t->vertices();
  EXPECT_FLOAT_EQ(v[1].uv.y, 1);
  EXPECT_FLOAT_EQ(v[0].uv.y, 0.5f);
  EXPECT_FLOAT_EQ(v[6].uv.y, 0);
  EXPECT_FLOAT_EQ(v[8].uv.x, 2.f / 5.f);

  engine.frame(kDt);
  const UiDrawItem* item = itemWithTexture("text:");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text.font, "fonts/default");
  EXPECT_EQ(item->text.size, 20);
  EXPECT_EQ(item->text.lines, (std::vector<std::string>{"Hello", "AB"}));
  EXPECT_FLOAT_EQ(item->text.lineHeight, 24);

  // Wrapping at the rectangle's width, at blanks and around wide characters; a platform
  // measurer replaces the default.
  t->text = "one two three";
  o->getComponent<RectTransform>()->setSizeDelta({90, 300});
  t->vertices();
  EXPECT_EQ(t->lines(), (std::vector<std::string>{"one two", "three"}));
  t->text = "日本語のテキストです";  // 10 wide characters, 8 fit
  t->vertices();
  EXPECT_EQ(t->lines().size(), 2u);
  setTextMeasurer([](const std::string&, int size, const std::string& s) {
    return TextMetrics{static_cast<float>(s.size()) * static_cast<float>(size), 30};
  });
  t->text = "abc";
  t->vertices();
  EXPECT_FLOAT_EQ(t->lineHeight(), 30);
}

TEST_F(UiTest, ShrinkToFitScalesALongLineDownToTheRectangle) {
  Object* o = element("Badge", nullptr, {0, 0}, {120, 150});
  auto* t = o->addComponent<Text>();
  t->fontSize = 64;
  t->wrap = false;
  t->shrinkToFit = true;
  t->alignment = TextAnchor::MiddleCenter;
  struct Case {
    const char* text;
    bool shrinks;
  };
  // Default metrics: 0.55 of the size per code point, so a size-64 digit is about 35 wide.
  const Case cases[] = {{"7", false}, {"123", false}, {"1000", true}, {"2147483648", true}, {"99999999999999999999", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    t->text = c.text;
    const auto& v = t->vertices();
    ASSERT_EQ(v.size(), 6u);
    float x0 = 1e9f, x1 = -1e9f;
    for (auto& p : v) x0 = std::min(x0, p.position.x), x1 = std::max(x1, p.position.x);
    EXPECT_GE(x0, -60.f - 1e-3f);
    EXPECT_LE(x1, 60.f + 1e-3f);
    EXPECT_EQ(t->drawnSize() < 64, c.shrinks) << t->drawnSize();
    engine.frame(kDt);
    const UiDrawItem* item = itemWithTexture("text:");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text.size, t->drawnSize());  // the texture is drawn at the fitted size
  }
}

// ---------------------------------------------------------------- pointer routing

TEST_F(UiTest, PointerGoesToTheTopmostInteractableWidget) {
  int below = 0, above = 0;
  button("Below", nullptr, {0, 0}, {300, 300}, &below);
  Button* top = button("Above", nullptr, {0, 0}, {200, 200}, &above);
  Object* label = element("Label", &top->object(), {0, 0}, {100, 50});
  label->addComponent<Text>()->text = "Go";

  click({540, 960});  // on the label: routed up to its button
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);

  top->interactable = false;  // passes the pointer to the widget below
  click({540, 960});
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 1);

  top->interactable = true;
  Object* cover = element("Cover", nullptr, {0, 0}, {1080, 1920});
  auto* coverImg = cover->addComponent<Image>();  // a plain graphic swallows the pointer
  click({540, 960});
  EXPECT_EQ(above + below, 2);
  coverImg->raycastTarget = false;
  click({540, 960});
  EXPECT_EQ(above, 2);

  // Released elsewhere: no click. Pressed look while held.
  pointer(PointerEvent::Kind::Press, {540, 960});
  engine.frame(kDt);
  EXPECT_TRUE(top->pressed());
  EXPECT_EQ(top->targetGraphic->tint(), top->pressedColor);
  pointer(PointerEvent::Kind::Move, {900, 100});
  pointer(PointerEvent::Kind::Release, {900, 100});
  engine.frame(kDt);
  EXPECT_EQ(above, 2);
  EXPECT_FALSE(top->pressed());
  EXPECT_EQ(top->targetGraphic->tint(), top->normalColor);
}

TEST_F(UiTest, ClickHandlerMayDestroyItsOwnScreen) {
  struct Case {
    const char* name;
    bool atOnce;  // the whole scene replaced inside the handler
  };
  for (const Case c : {Case{"deferred destroy", false}, Case{"scene load inside the handler", true}}) {
    engine.setSceneBuilder([](Engine&, const std::string&) { return true; });
    Object* screen = element("Screen", nullptr, {0, 0}, {600, 600});
    Ref<Object> screenRef(screen);
    int first = 0, second = 0;
    Button* b = button("Retry", screen, {0, 0}, {200, 100}, nullptr);
    b->addListener([&, screen] {
      ++first;
      if (c.atOnce)
        engine.loadSceneNow("Main");
      else
        engine.destroy(screen);
    });
    b->addListener([&] { ++second; });
    click({540, 960});
    EXPECT_EQ(first, 1) << c.name;
    EXPECT_EQ(second, c.atOnce ? 0 : 1) << c.name << ": later listeners run only while the button lives";
    EXPECT_FALSE(screenRef) << c.name;
    engine.frame(kDt);  // routing and drawing go on without the screen
    if (c.atOnce) {
      canvas = engine.createObject("Canvas");
      canvas->addComponent<Canvas>();
    }
  }
}

class RecordingView : public ScrollView {
 public:
  std::vector<std::string> calls;
  PointerData begin, end;
  void onBeginDrag(const PointerData& d) override {
    calls.push_back("begin");
    begin = d;
    ScrollView::onBeginDrag(d);
  }
  void onDrag(const PointerData& d) override {
    calls.push_back("drag");
    ScrollView::onDrag(d);
  }
  void onEndDrag(const PointerData& d) override {
    calls.push_back("end");
    end = d;
    ScrollView::onEndDrag(d);
  }
};

TEST_F(UiTest, DragsReachADerivedScrollViewAndCancelThePress) {
  Device::current().setScreen(540, 960);  // half scale: screen pixels are half canvas units
  Object* viewObj = element("View", nullptr, {0, 0}, {600, 400});
  viewObj->addComponent<Image>();
  viewObj->addComponent<UIMask>();
  auto* view = viewObj->addComponent<RecordingView>();
  Object* content = element("Content", viewObj, {0, 0}, {2400, 400}, {0, .5f}, {0, .5f}, {0, .5f});
  view->content = content->getComponent<RectTransform>();
  int clicks = 0;
  button("Cell", content, {-1100, 0}, {200, 200}, &clicks);  // inside the view
  int hiddenClicks = 0;
  button("FarCell", content, {-500, 0}, {200, 200}, &hiddenClicks);  // beyond the mask's right edge

  // Cell covers canvas x 240 .. 440, FarCell 840 .. 1040 (the view ends at 840).
  click({340, 960});
  EXPECT_EQ(clicks, 1);
  click({900, 960});
  EXPECT_EQ(hiddenClicks, 0);

  // A drag over the button moves the content and cancels the click.
  pointer(PointerEvent::Kind::Press, {340, 960});
  engine.frame(kDt);
  for (int i = 1; i <= 4; ++i) {
    pointer(PointerEvent::Kind::Move, {340.f - 40.f * static_cast<float>(i), 960});
    engine.frame(kDt);
  }
  pointer(PointerEvent::Kind::Release, {180, 960});
  engine.frame(kDt);
  EXPECT_EQ(clicks, 1);
  ASSERT_GE(view->calls.size(), 3u);
  EXPECT_EQ(view->calls.front(), "begin");
  EXPECT_EQ(view->calls.back(), "end");
  EXPECT_EQ(view->begin.position, (Vec2{170, 480})) << "a drag starts where the pointer went down, in screen pixels";
  EXPECT_EQ(view->end.position, (Vec2{90, 480}));
  EXPECT_FALSE(view->dragging());

  // Content followed by 160 canvas units and glides on with inertia, leftwards.
  float afterRelease = view->content->anchoredPosition().x;
  EXPECT_LT(afterRelease, -150);
  EXPECT_LT(view->velocity.x, 0);
  engine.frame(kDt);
  EXPECT_LT(view->content->anchoredPosition().x, afterRelease);
  view->stopMovement();
  float stopped = view->content->anchoredPosition().x;
  engine.frame(kDt);
  EXPECT_EQ(view->content->anchoredPosition().x, stopped);

  // The draw list carries the mask's clip for the content, not for the view itself.
  bool clippedContent = false, unclippedView = false;
  for (auto& it : ui->drawList()) {
    if (it.clip) {
      clippedContent = true;
      expectRect(*it.clip, {240, 760, 600, 400}, "clip");
    } else {
      unclippedView = true;
    }
  }
  EXPECT_TRUE(clippedContent);
  EXPECT_TRUE(unclippedView);

  // Normalized position runs from the content's left end (0) to its right end (1).
  view->setNormalizedPosition({1, 0});
  EXPECT_NEAR(view->normalizedPosition().x, 1, 1e-4f);
  EXPECT_NEAR(view->content->worldRect().xMax(), viewObj->getComponent<RectTransform>()->worldRect().xMax(), 1e-2f);
}

// ---------------------------------------------------------------- widgets, taps and keys

class ClickProbe : public Component {
 public:
  std::vector<std::string> args;
  void Hit(std::string_view a) { args.emplace_back(a); }
  static void operations(auto& o) {
    o.opWithArg("Hit", [](ClickProbe& p, std::string_view a) { p.Hit(a); });
  }
};

TEST_F(UiTest, BoundCallsRunNamedOperationsAndReportWhatIsMissing) {
  registerUiComponents();  // twice is harmless
  auto& reg = ComponentRegistry::global();
  if (!reg.find("ClickProbe"))
    reg.add<ClickProbe>("ClickProbe");
  Object* target = engine.createObject("Target");
  auto* probe = target->addComponent<ClickProbe>();
  Object* panel = engine.createObject("Panel");
  Button* b = button("Go", nullptr, {0, 0}, {100, 100}, nullptr);
  b->onClick = {{target, "ClickProbe", "Hit", "x"},
                {target, "ClickProbe", "Missing", ""},
                {target, "Absent", "Hit", ""},
                {nullptr, "ClickProbe", "Hit", ""},
                {panel, "Object", "setActive", "false"}};
  LogCapture log;
  EXPECT_TRUE(ui->tap(engine, "Go"));
  EXPECT_EQ(probe->args, (std::vector<std::string>{"x"}));
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 3u);
}

TEST_F(UiTest, TapsReachAButtonByNameOrByItsWholePath) {
  Object* a = element("ScreenA", nullptr, {0, 0}, {10, 10});
  Object* b = element("ScreenB", nullptr, {0, 0}, {10, 10});
  int clicksA = 0, clicksB = 0;
  button("Go", a, {0, 0}, {10, 10}, &clicksA);
  button("Go", b, {0, 0}, {10, 10}, &clicksB);
  std::string pathB = b->path() + "/Go";
  EXPECT_TRUE(ui->tap(engine, pathB));
  EXPECT_TRUE(ui->tap(engine, "/" + pathB));
  EXPECT_EQ(clicksB, 2);
  EXPECT_EQ(clicksA, 0);
  LogCapture log;
  EXPECT_FALSE(ui->tap(engine, "ScreenB/Go"));  // a path names the whole way from the root
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 1u);
  EXPECT_TRUE(ui->tap(engine, "Go"));
}

// A tap id held from the start answers as the name would after every change to the buttons:
// one made, one of the same name made later (the first made wins), a name taken away by a
// rename and given by another, a button component removed, an object removed.
TEST_F(UiTest, HeldTapIdsFollowButtonsMadeRemovedAndRenamed) {
  std::string pressed;
  auto make = [&](const std::string& name, Object* parent, float x, const char* tag) {
    Button* b = button(name, parent, {x, 0}, {100, 100}, nullptr);
    b->addListener([&pressed, tag] { pressed = tag; });
    return b;
  };
  const UiSystem::TapTarget byName = ui->tapTarget("Go");
  const UiSystem::TapTarget byPath = ui->tapTarget("/Canvas/Screen/Go");
  Object* screen = element("Screen", nullptr, {0, 0}, {1000, 400});
  Button* stay = make("Stay", screen, 300, "stay");
  Button* first = nullptr;
  Button* second = nullptr;
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* name;  // the button a tap of each presses, "" for a refusal
    const char* path;
    const char* refusal;  // the name's warning, when it is refused
  } steps[] = {
      {"nothing of that name yet", [] {}, "", "", "tap Go: no active button of that name"},
      {"one made", [&] { first = make("Go", screen, -300, "first"); }, "first", "first", nullptr},
      {"a second made later, elsewhere", [&] { second = make("Go", nullptr, 0, "second"); }, "first", "first", nullptr},
      {"the first not interactable", [&] { first->interactable = false; }, "second", "", nullptr},
      {"the first renamed", [&] { first->interactable = true; first->object().setName("Went"); }, "second", "", nullptr},
      {"another renamed to it", [&] { stay->object().setName("Go"); }, "stay", "stay", nullptr},
      {"that one's button removed", [&] { engine.destroy(stay); }, "second", "", nullptr},
      {"the second's object removed", [&] { engine.destroy(&second->object()); }, "", "", "tap Go: no active button of that name"},
      {"the first renamed back", [&] { first->object().setName("Go"); }, "first", "first", nullptr},
      {"the first not interactable again", [&] { first->interactable = false; }, "", "", "tap Go: the button is not interactable"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.change();
    engine.frame(kDt);
    for (auto [id, want] : {std::pair{byName, st.name}, std::pair{byPath, st.path}}) {
      pressed.clear();
      LogCapture log;
      EXPECT_EQ(ui->tappable(engine, id), *want != '\0');
      EXPECT_EQ(ui->tap(engine, id), *want != '\0');
      EXPECT_EQ(pressed, want);
      if (id == byName && st.refusal) {
        EXPECT_TRUE(log.contains(st.refusal));
      }
    }
    pressed.clear();
    EXPECT_EQ(ui->tap(engine, "Go"), *st.name != '\0') << "by name, not held";
    EXPECT_EQ(pressed, st.name);
    const std::vector<std::string> problems = engine.validate();
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
}

// A scripted tap goes through the pointer's hit test at the button's centre: what a finger there
// would meet instead refuses it, by name; a button scrolled out of its view is out of sight.
TEST_F(UiTest, TapsPressOnlyWhatAPointerAtTheCentreWouldReach) {
  int clicks = 0;
  Button* open = button("Open", nullptr, {-300, 0}, {200, 200}, &clicks);
  Button* under = button("Under", nullptr, {0, 0}, {200, 200}, &clicks);
  Object* overlay = element("Overlay", nullptr, {0, 0}, {240, 240});
  overlay->addComponent<Image>();  // a plain graphic: swallows the pointer
  Button* locked = button("Locked", nullptr, {300, 0}, {200, 200}, &clicks);
  Object* lock = element("LockBG", &locked->object(), {0, 0}, {200, 200});
  lock->addComponent<Image>();
  lock->addComponent<Button>();  // takes the press itself
  Object* view = element("View", nullptr, {0, 600}, {200, 200});
  view->addComponent<Image>();
  view->addComponent<UIMask>();
  Button* away = button("Away", view, {1000, 0}, {200, 200}, &clicks);
  Button* decorated = button("Decorated", nullptr, {0, -600}, {200, 200}, &clicks);
  element("Icon", &decorated->object(), {0, 0}, {100, 100})->addComponent<Image>();  // its own child graphic
  engine.frame(kDt);
  struct Case {
    Button* b;
    const char* refusal;  // null: pressed
  } cases[] = {{open, nullptr},
               {under, "tap Under: the button is covered by Overlay"},
               {locked, "tap Locked: the button is covered by LockBG"},
               {away, "tap Away: the button is out of sight (scrolled out of its view or off the screen)"},
               {decorated, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b->object().name());
    LogCapture log;
    int before = clicks;
    EXPECT_EQ(ui->tap(engine, c.b->object().name()), c.refusal == nullptr);
    EXPECT_EQ(clicks - before, c.refusal ? 0 : 1);
    if (c.refusal) {
      EXPECT_TRUE(log.contains(c.refusal));
    }
  }
  overlay->setActive(false);
  EXPECT_TRUE(ui->tap(engine, "Under")) << "with the cover gone the tap goes through";
}

TEST_F(UiTest, TogglesFlipAndShowTheirMark) {
  Object* o = element("Dot", nullptr, {0, 0}, {50, 50});
  o->addComponent<Image>();
  Object* mark = element("Mark", o, {0, 0}, {30, 30});
  auto* markImg = mark->addComponent<Image>();
  auto* t = o->addComponent<Toggle>();
  t->graphic = markImg;
  std::vector<bool> seen;
  t->addListener([&](bool on) { seen.push_back(on); });
  click({540, 960});
  EXPECT_FALSE(t->isOn);
  EXPECT_FALSE(markImg->enabled());
  t->setIsOn(true);
  t->setIsOn(true);  // no change, no call
  t->setIsOnWithoutNotify(false);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_FALSE(markImg->enabled());
}

TEST_F(UiTest, TapsAndKeysPressNamedButtons) {
  int kicks = 0;
  Button* kick = button("KickButton", nullptr, {0, -600}, {200, 200}, &kicks);
  engine.input().queueTap("KickButton");
  engine.frame(kDt);
  EXPECT_EQ(kicks, 1);
  EXPECT_TRUE(engine.input().tap("KickButton"));
  EXPECT_EQ(kicks, 2);
  for (const char* key : {"Space", "GamepadA"}) {
    engine.input().keyDown(key);
    engine.frame(kDt);
    engine.input().keyUp(key);
  }
  EXPECT_EQ(kicks, 4);

  LogCapture log;
  kick->object().setActive(false);
  EXPECT_FALSE(engine.input().tap("KickButton"));
  engine.input().keyDown("Space");  // silently nothing while hidden
  engine.frame(kDt);
  engine.input().keyUp("Space");
  kick->object().setActive(true);
  kick->interactable = false;
  EXPECT_FALSE(engine.input().tap("KickButton"));
  EXPECT_EQ(kicks, 4);
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 2u);

  // Escape closes the topmost open panel, then quits from the title screen.
  Object* title = element("Title", nullptr, {0, 0}, {100, 100});
  Object* skins = element("SkinPanel", nullptr, {0, 0}, {100, 100});
  Object* newSkin = element("NewGetPanel", skins, {0, 0}, {100, 100});
  for (Object* expectClosed : {newSkin, skins}) {
    engine.input().keyDown("Escape");
    engine.frame(kDt);
    engine.input().keyUp("Escape");
    EXPECT_FALSE(expectClosed->activeSelf()) << expectClosed->name();
    EXPECT_FALSE(engine.quitRequested());
  }
  engine.input().keyDown("Escape");
  engine.frame(kDt);
  EXPECT_TRUE(title->activeInHierarchy());
  EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

TEST_F(UiTest, AModalObjectHasTheInputToItself) {
  int kicks = 0, closes = 0;
  button("KickButton", nullptr, {0, -600}, {200, 200}, &kicks);
  Object* panel = element("SkinPanel", nullptr, {0, 0}, {100, 100});
  // No backdrop: the modal object alone keeps the pointer off the game.
  Object* sheet = element("Sheet", nullptr, {0, 600}, {300, 300});
  button("SheetClose", sheet, {0, 0}, {100, 100}, &closes);
  struct LetGo : Subsystem {
    bool seen = false;
    void lateFrame(Engine& e) override { seen = seen || e.input().releasedThisFrame("LShift"); }
  };
  auto* letGo = engine.addSubsystem<LetGo>();
  Input& in = engine.input();
  in.keyDown("LShift");
  engine.frame(kDt);
  ui->setModal(sheet);
  engine.frame(kDt);
  EXPECT_TRUE(in.keysHeldBack());
  EXPECT_TRUE(letGo->seen) << "a key held when the modal opens reads as let go";
  EXPECT_FALSE(in.held("LShift"));

  LogCapture log;
  const int refusedBefore = in.refusedTaps();
  click({540, 360});  // on the kick button
  in.queueTap("KickButton");
  for (const char* key : {"Space", "GamepadA", "Escape"}) {
    in.keyDown(key);
    engine.frame(kDt);
    EXPECT_FALSE(in.held(key)) << key;
    in.keyUp(key);
  }
  in.keyDown("Return");  // pressed under the modal, still down after it
  engine.frame(kDt);
  EXPECT_EQ(kicks, 0);
  EXPECT_TRUE(panel->activeSelf()) << "Escape reached the game";
  EXPECT_FALSE(engine.quitRequested());
  EXPECT_EQ(in.refusedTaps() - refusedBefore, 1);
  EXPECT_TRUE(log.contains("tap KickButton: the button is covered by Sheet"));
  EXPECT_FALSE(ui->tap(engine, "KickButton", false));

  // What lies under the modal takes pointers and taps as usual.
  click({540, 1560});
  EXPECT_TRUE(ui->tap(engine, "SheetClose"));
  EXPECT_EQ(closes, 2);

  sheet->setActive(false);
  engine.frame(kDt);
  EXPECT_FALSE(in.keysHeldBack());
  EXPECT_FALSE(in.held("Return")) << "a key held through the modal must be pressed again";
  in.keyUp("Return");
  in.keyDown("Space");
  engine.frame(kDt);
  in.keyUp("Space");
  click({540, 360});
  in.queueTap("KickButton");
  engine.frame(kDt);
  EXPECT_EQ(kicks, 3);
  EXPECT_EQ(in.refusedTaps() - refusedBefore, 1);
}

}  // namespace
}  // namespace eng
