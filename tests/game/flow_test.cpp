/*
 * Runs a real engine through scene loads and frames to check singleton lookup, the menu switch,
 * the start-up load of Main and the trace lines for screens. Objects live in the fixture's engine,
 * which is cleared after each test, while singleton instances sit in statics that outlive it. A
 * scene requested with loadScene is built during the next frame, so a frame has to run before its
 * result can be checked. The screen roots travel as a vector whose positions follow kRootNames.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "game/base/GameContext.h"
#include "game/base/SingletonComponent.h"
#include "game/base/UI.h"
#include "game/flow/ScreenTracer.h"

using namespace eng;
using namespace veggo;

namespace {

class KeepsBase : public SingletonComponent<KeepsBase> {};
class OwnCreation : public SingletonComponent<OwnCreation> {
 public:
  void onCreate() override {}  // replaces the base step, so no duplicate check
  // Empties the static slot, which could otherwise still hold what an earlier test in the same
  // process left there.
  static void forget() { instance.reset(); }
};

// The six screen roots in the holder's field order.
const char* const kRootNames[] = {"menu", "inGame", "levelComplete", "levelFail", "continueLevel", "title"};

// Needs six entries in kRootNames order; neither count nor order is checked. The fields are filled
// between constructObject and finishConstruction, so they are set when the component's creation
// step runs.
UI* addUI(Engine& en, const std::vector<Object*>& roots) {
  Object* o = en.constructObject("UI");
  auto* u = o->addComponent<UI>();
  u->menu = roots[0];
  u->inGame = roots[1];
  u->levelComplete = roots[2];
  u->levelFail = roots[3];
  u->continueLevel = roots[4];
  u->title = roots[5];
  en.finishConstruction(o);
  return u;
}

struct FlowFixture : ::testing::Test {
  Engine e;
  void SetUp() override {
    Log::setEcho(false);
  }
  void TearDown() override {
    e.clear();
  }
};

}  // namespace

TEST_F(FlowFixture, SecondSingletonRemovesItselfAndTheFirstStays) {
  Object* a = e.createObject("a");
  Object* b = e.createObject("b");
  auto* first = a->addComponent<KeepsBase>();
  auto* second = b->addComponent<KeepsBase>();
  e.frame(1 / 60.f);
  EXPECT_EQ(KeepsBase::Instance(), first);
  EXPECT_EQ(b->getComponent<KeepsBase>(), nullptr);
  EXPECT_NE(e.findByName("b"), nullptr);  // only the component went
  (void)second;
}

TEST_F(FlowFixture, LazyLookupFindsTheComponentOrLogsAndReturnsEmpty) {
  OwnCreation::forget();
  {
    LogCapture cap;
    EXPECT_EQ(OwnCreation::Instance(), nullptr);
    ASSERT_EQ(cap.texts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(cap.texts(LogLevel::Error)[0], "OwnCreation このコンポーネントを持つシーンオブジェクトがシーンにありません。");
  }
  Object* o = e.createObject("cam");
  auto* c = o->addComponent<OwnCreation>();
  // No frame has run and onCreate stored nothing, so the lookup itself has to find the component
  // in the scene.
  EXPECT_EQ(OwnCreation::Instance(), c);
}

TEST_F(FlowFixture, ADestroyedInstanceCountsAsEmptyAfterAReload) {
  e.setSceneBuilder([](Engine& en, const std::string&) {
    en.createObject("holder")->addComponent<KeepsBase>();
    return true;
  });
  ASSERT_TRUE(e.loadSceneNow("Main"));
  auto* old = KeepsBase::Instance();
  ASSERT_NE(old, nullptr);
  e.loadScene("Main");
  e.frame(1 / 60.f);
  auto* fresh = KeepsBase::Instance();
  ASSERT_NE(fresh, nullptr);
  // Compared with the new holder's component and not with old, because a new object may land at
  // the freed address.
  EXPECT_EQ(e.findByName("holder")->getComponent<KeepsBase>(), fresh);
}

TEST_F(FlowFixture, MenuButtonSwitchesOnlyMenuAndInGame) {
  std::vector<Object*> roots;
  for (auto* n : kRootNames) roots.push_back(e.createObject(n));
  // With inGame hidden and the other roots shown, the click must change two states: index 0 goes
  // off and index 1 goes on, while 2 to 5 stay on.
  roots[1]->setActive(false);
  addUI(e, roots);
  Object* m = e.createObject("Menu");
  auto* menu = m->addComponent<Menu>();
  menu->MenuButtonClicked();
  EXPECT_FALSE(roots[0]->activeSelf());
  EXPECT_TRUE(roots[1]->activeSelf());
  EXPECT_TRUE(roots[5]->activeSelf());
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(roots[i]->activeSelf());
}

TEST_F(FlowFixture, PreLoadLoadsMainOnItsFirstFrame) {
  std::vector<std::string> loads;
  e.setSceneBuilder([&](Engine& en, const std::string& n) {
    loads.push_back(n);
    if (n == "Start") en.createObject("pre")->addComponent<PreLoad>();
    return true;
  });
  ASSERT_TRUE(e.loadSceneNow("Start"));
  e.frame(1 / 60.f);
  EXPECT_EQ(loads, (std::vector<std::string>{"Start", "Main"}));
  Object* g = e.createObject("g");
  g->addComponent<GamePlayControl>();
  // No frame runs after addComponent, so the frame rate and the static instance must both be set
  // during creation.
  EXPECT_EQ(e.targetFrameRate(), 60);
  EXPECT_EQ(GamePlayControl::Instance.get(), g->getComponent<GamePlayControl>());
}

// The screen lines the level tools and the replay checks read: every root's state after a scene
// load, then one line per show or hide of a root and none for other objects. A traced scene
// without the screens (the title) traces none and plays on.
TEST_F(FlowFixture, ScreenRootsAreTracedAfterEachLoadAndAtEachShowOrHide) {
  nlohmann::json lines = nlohmann::json::array();
  struct SinkGone {
    // Declared after lines and so destroyed before it: the sink is unset while the array still
    // exists, even when an ASSERT leaves the test early.
    ~SinkGone() { Trace::setSink(nullptr); }
  } sinkGone;
  Trace::setSink([&](const std::string& type, nlohmann::json j) {
    j["type"] = type;
    lines.push_back(std::move(j));
  });
  e.addSubsystem<ScreenTracer>(e);
  std::vector<Object*> roots;
  e.setSceneBuilder([&](Engine& en, const std::string& n) {
    en.createObject("plain");
    if (n != "Main") return true;
    roots.clear();
    for (auto* name : kRootNames) roots.push_back(en.createObject(name));
    // Hidden while the scene is being built, so it appears in the state after the load and not as
    // a hide line of its own.
    roots[2]->setActive(false);
    addUI(en, roots);
    return true;
  });
  auto screen = [](const char* root, bool shown) {
    return nlohmann::json{{"type", "screen"}, {"root", root}, {"shown", shown}};
  };

  ASSERT_TRUE(e.loadSceneNow("Start"));
  e.findByName("plain")->setActive(false);
  e.frame(1 / 60.f);
  EXPECT_EQ(lines, nlohmann::json::parse(R"([{"type": "scene", "name": "Start"}])"));

  lines.clear();
  ASSERT_TRUE(e.loadSceneNow("Main"));
  nlohmann::json afterLoad = nlohmann::json::array({{{"type", "scene"}, {"name", "Main"}}});
  for (auto* name : kRootNames) afterLoad.push_back(screen(name, std::string(name) != "levelComplete"));
  EXPECT_EQ(lines, afterLoad);

  lines.clear();
  roots[2]->setActive(true);
  e.findByName("plain")->setActive(false);
  roots[0]->setActive(false);
  e.frame(1 / 60.f);
  // Lines follow the order of the calls, not that of the roots: levelComplete at index 2 comes
  // before menu at index 0.
  EXPECT_EQ(lines, nlohmann::json::array({screen("levelComplete", true), screen("menu", false)}));
}
