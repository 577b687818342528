// The keyboard and the gamepad on the screens: the main button, the focus ring, the back key.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "game/ScreenKeys.h"

namespace veggo {
namespace {

// Drives the screen keys through a running engine: a test lays out elements on a canvas, sends key
// or pointer events to the input, runs frames, and reads back click counts, the focused button and
// the quit request. Buttons count their clicks by name in one shared map, so a test can tell which
// button a key reached. Elements made later cover earlier ones where they overlap, so the order of
// creation is part of a test's setup. Focus is carried from one press to the next, and later steps
// build on it.
constexpr float kDt = 1.f / 60.f;

class ScreenKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    eng::Log::setEcho(false);
    eng::Device::current().setScreen(1080, 1920);
    eng::registerUiComponents();
    ui = engine.addSubsystem<eng::UiSystem>(engine);
    keys = engine.addSubsystem<ScreenKeys>();
    canvas = engine.createObject("Canvas");
    canvas->addComponent<eng::Canvas>();
    canvas->addComponent<eng::RectTransform>();
  }
  // The buttons' listeners point back into this fixture, so the objects are cleared while the
  // click map still exists.
  void TearDown() override { engine.clear(); }

  eng::Object* element(const std::string& name, eng::Object* parent, eng::Vec2 pos, eng::Vec2 size) {
    eng::Object* o = engine.createObject(name, parent ? parent : canvas);
    auto* rt = o->addComponent<eng::RectTransform>();
    rt->writeAnchoredPosition(pos);
    rt->setSizeDelta(size);
    rt->sync();
    return o;
  }
  // The listener keeps its own copy of the name, as it runs long after this call has returned. Two
  // buttons of one name would share a counter.
  eng::Button* button(const std::string& name, eng::Vec2 pos, eng::Object* parent = nullptr) {
    eng::Object* o = element(name, parent, pos, {200, 200});
    o->addComponent<eng::Image>();
    auto* b = o->addComponent<eng::Button>();
    b->addListener([this, name] { ++clicks[name]; });
    return b;
  }
  // One full tap. The frame between down and up lets the key be seen as held, and the frame after
  // up lets the release through, so the same key can be pressed afresh by the next call.
  void press(const char* key) {
    engine.input().keyDown(key);
    engine.frame(kDt);
    engine.input().keyUp(key);
    engine.frame(kDt);
  }
  std::string focusedName() const { return keys->focused() ? keys->focused()->object().name() : ""; }

  eng::Engine engine;
  eng::UiSystem* ui = nullptr;
  ScreenKeys* keys = nullptr;
  eng::Object* canvas = nullptr;
  std::map<std::string, int> clicks;
};

TEST_F(ScreenKeysTest, SpaceReturnAndGamepadAPressTheMainButtonOnce) {
  button("KickButton", {0, -600});
  button("Other", {0, 300});
  for (const char* key : {"Space", "Return", "GamepadA"}) press(key);
  // Three keys, one click each. A release that clicked as well would give 6.
  EXPECT_EQ(clicks["KickButton"], 3);
  EXPECT_EQ(clicks["Other"], 0);
  // Covered, the main button is out of reach for a key as for a finger.
  element("Sheet", nullptr, {0, -600}, {400, 400})->addComponent<eng::Image>();
  // The 400 by 400 sheet has the same centre as the 200 by 200 button and hides it whole, so the
  // count stays at 3.
  press("Space");
  EXPECT_EQ(clicks["KickButton"], 3);
}

TEST_F(ScreenKeysTest, ArrowsMoveAVisibleRingToTheNearestButtonThatWay) {
  button("MenuButton", {0, 0});
  button("Left", {-300, 0});
  eng::Button* right = button("Right", {300, 0});
  button("Up", {0, 500});
  button("FarUpRight", {400, 700});
  eng::Object* ring = element("FocusRing", nullptr, {0, 0}, {10, 10});
  // The ring lies over the button it marks, so it must not catch rays, or it would itself cover
  // that button.
  ring->addComponent<eng::Image>()->raycastTarget = false;
  ring->setActive(false);
  engine.frame(kDt);

  press("Right");  // the first arrow brings the ring up on the main button
  EXPECT_EQ(focusedName(), "MenuButton");
  EXPECT_TRUE(ring->activeSelf());
  // Each step starts from the button the last one reached. Direction matters as well as distance:
  // Down from FarUpRight (400, 700) goes to Right, 100 aside and 700 below, though Up is closer in
  // a straight line (about 447 against 707) but lies mostly sideways.
  struct Step {
    const char* key;
    const char* focus;
  } steps[] = {{"Right", "Right"}, {"Right", "Right"} /* nothing further */, {"GamepadLeft", "MenuButton"},
               {"Left", "Left"},   {"Up", "Up"},    {"GamepadRight", "FarUpRight"}, {"Down", "Right"}};
  for (const Step& s : steps) {
    press(s.key);
    EXPECT_EQ(focusedName(), s.focus) << "after " << s.key;
  }
  // The ring sits round the focused button.
  eng::Rect ringRect = ring->getComponent<eng::RectTransform>()->worldRect();
  eng::Rect target = right->object().getComponent<eng::RectTransform>()->worldRect();
  EXPECT_NEAR(ringRect.center().x, target.center().x, 0.5f);
  EXPECT_NEAR(ringRect.center().y, target.center().y, 0.5f);
  // The ring was made 10 wide and the button 200, so this also shows that the ring was resized.
  EXPECT_GT(ringRect.w, target.w);

  press("Return");  // the ring's button, not the main one
  EXPECT_EQ(clicks["Right"], 1);
  EXPECT_EQ(clicks["MenuButton"], 0);

  // A panel over it: the ring goes (a key must not press what is out of sight); the next arrow
  // brings it up on the panel; a finger hides it.
  eng::Object* panel = element("Panel", nullptr, {0, 0}, {1080, 1920});
  panel->addComponent<eng::Image>();
  button("PanelButton", {0, -400}, panel);
  // No key is sent here: the frame alone must notice that the focused button is now covered.
  engine.frame(kDt);
  EXPECT_EQ(keys->focused(), nullptr);
  EXPECT_FALSE(ring->activeSelf());
  press("Down");
  EXPECT_EQ(focusedName(), "PanelButton");
  EXPECT_TRUE(ring->activeSelf());
  // The touch is in a corner, away from PanelButton, so the ring is hidden by the touch itself and
  // not by a click on the focused button.
  engine.input().pushPointer({eng::PointerEvent::Kind::Press, {10, 10}, 0});
  engine.input().pushPointer({eng::PointerEvent::Kind::Release, {10, 10}, 0});
  engine.frame(kDt);
  EXPECT_EQ(keys->focused(), nullptr);
  EXPECT_FALSE(ring->activeSelf());
}

TEST_F(ScreenKeysTest, EscapeAndGamepadBGoBackAndQuitFromTheTitle) {
  eng::Object* title = element("Title", nullptr, {0, 0}, {100, 100});
  button("noContinueButton", {0, -300});
  button("closeSkinPanelButton", {300, 800});
  press("Escape");
  EXPECT_EQ(clicks["closeSkinPanelButton"], 1) << "the panel on top first";
  EXPECT_EQ(clicks["noContinueButton"], 0);
  // With the panel's button off, the next back key falls through to the other one.
  engine.findByName("closeSkinPanelButton")->setActive(false);
  press("GamepadB");
  EXPECT_EQ(clicks["noContinueButton"], 1);
  EXPECT_FALSE(engine.quitRequested());
  engine.findByName("noContinueButton")->setActive(false);
  // Both back buttons are off by now, so the title's own state alone decides whether Escape quits.
  title->setActive(false);
  press("Escape");
  EXPECT_FALSE(engine.quitRequested()) << "only the title quits";
  title->setActive(true);
  press("Escape");
  EXPECT_TRUE(engine.quitRequested());
}

TEST_F(ScreenKeysTest, AFullScreenViewTakesTheKeys) {
  button("KickButton", {0, -600});
  eng::Object* ad = element("AdFullScreen", nullptr, {0, 0}, {1080, 1920});
  ad->addComponent<eng::Image>();
  ui->setModal(ad);
  // One key of each sort: the main button, an arrow that would raise the ring, and back.
  for (const char* key : {"Space", "Right", "Escape"}) press(key);
  EXPECT_EQ(clicks["KickButton"], 0);
  EXPECT_EQ(keys->focused(), nullptr);
  // Switching the modal object off is enough to give the keys back; setModal is not called again.
  ad->setActive(false);
  engine.frame(kDt);
  press("Space");
  EXPECT_EQ(clicks["KickButton"], 1);
}

}  // namespace
}  // namespace veggo
