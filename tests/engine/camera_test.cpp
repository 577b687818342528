/*
 * Checks the camera's mapping between world and screen, the choice of the main camera, and how a
 * rig moves that camera to the pose of a winning virtual camera. The fixture owns an engine with
 * tweens and a camera rig, and its helpers create objects with cameras at given positions. Changes
 * to cameras and targets show up in the main camera after a frame has run, so the rig tests call
 * run before reading poses. Destruction is also carried out by a frame, which is why the looping
 * tests end a case with one.
 */
#include "engine/camera/camera.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/device/device.h"
#include "engine/tween/tween.h"

namespace eng {
namespace {

constexpr float kDt = 1 / 60.f;

void expectNear(Vec3 a, Vec3 b, float tol, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

class CameraTest : public ::testing::Test {
 protected:
  // The device is shared by the whole process, so the screen is set again before each test. The
  // expected pixels below depend on this size.
  void SetUp() override { Device::current().setScreen(1080, 1920); }

  Camera* makeCamera(const char* name, Vec3 pos, const char* tag = Camera::kMainTag) {
    Object* o = engine.createObject(name);
    o->setTag(tag);
    o->transform().setPosition(pos);
    return o->addComponent<Camera>();
  }
  VirtualCamera* makeVirtual(const char* name, Vec3 pos, int priority, float lens = 5.f) {
    Object* o = engine.createObject(name);
    o->transform().setPosition(pos);
    auto* v = o->addComponent<VirtualCamera>();
    v->priority = priority;
    v->lensOrthographicSize = lens;
    return v;
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) engine.frame(kDt);
  }

  // The two initialisers below call into the engine, so it must be declared before them.
  Engine engine;
  Tweens* tweens = engine.addSubsystem<Tweens>();
  CameraRig* rig = engine.addSubsystem<CameraRig>();
};

TEST_F(CameraTest, WorldToScreenMapsTheViewOntoThePixels) {
  Camera* cam = makeCamera("Main Camera", {0, 0, -10});
  cam->orthographicSize = 5.f;
  EXPECT_FLOAT_EQ(cam->aspect(), 1080.f / 1920.f);
  struct Case {
    Vec3 world, screen;
  };
  // A size of 5 is half the view's height, so 10 units cover 1920 pixels, 192 per unit, and half
  // the width is 5 * 1080 / 1920 = 2.8125. A height of 2.5 lands at 960 + 2.5 * 192 = 1440. The
  // screen's z is the distance from the camera: 2 - (-10) = 12.
  const Case cases[] = {
      {{0, 0, 0}, {540, 960, 10}},
      {{0, 5, 0}, {540, 1920, 10}},
      {{-2.8125f, -5, 2}, {0, 0, 12}},
      {{2.8125f, 2.5f, 0}, {1080, 1440, 10}},
  };
  for (const auto& c : cases) expectNear(cam->worldToScreen(c.world), c.screen, 1e-3f);
}

TEST_F(CameraTest, ScreenToWorldUndoesWorldToScreen) {
  struct Case {
    Vec3 camPos;
    float size, aspect;  // aspect 0: the screen's
    float zDeg;
  };
  // The cases vary one thing after another: a plain camera, one moved off the origin, one with its
  // own aspect, and one rolled by 30 degrees.
  const Case cases[] = {{{0, 0, -10}, 5, 0, 0}, {{12.5f, -3, -10}, 7.2f, 0, 0}, {{1, 2, -4}, 3, 2.f, 0},
                        {{-4, 1, -10}, 6, 0, 30}};
  const Vec3 points[] = {{0, 0, 0}, {3, -1.5f, 0}, {-20, 40, 5}};
  for (const auto& c : cases) {
    Camera* cam = makeCamera("cam", c.camPos);
    cam->orthographicSize = c.size;
    if (c.aspect > 0) cam->setAspect(c.aspect);
    cam->transform().setEulerAngles({0, 0, c.zDeg});
    // The depth in z has to survive the trip as well, since the points do not all lie on one
    // plane.
    for (Vec3 p : points) expectNear(cam->screenToWorld(cam->worldToScreen(p)), p, 1e-3f);
    engine.destroy(&cam->object());
    // The destruction is carried out by this frame, so the next case starts without the old
    // camera.
    run(1);
  }
}

TEST_F(CameraTest, MainIsTheFirstActiveTaggedCamera) {
  Camera* plain = makeCamera("plain", {}, "Untagged");
  // With no tagged camera present, an untagged one is used instead.
  EXPECT_EQ(Camera::main(engine), plain);
  Camera* tagged = makeCamera("tagged", {});
  EXPECT_EQ(Camera::main(engine), tagged);
  // An inactive object takes its camera out of the choice, and so does a disabled component
  // further down. With both out, there is no main camera and the result is null.
  tagged->object().setActive(false);
  EXPECT_EQ(Camera::main(engine), plain);
  plain->setEnabled(false);
  EXPECT_EQ(Camera::main(engine), nullptr);
}

TEST_F(CameraTest, RigDrivesTheMainCameraFromTheHighestPriority) {
  Camera* cam = makeCamera("Main Camera", {0, 0, -10});
  VirtualCamera* title = makeVirtual("title", {1, 1, -10}, 10, 4.f);
  VirtualCamera* level = makeVirtual("level", {7, 2, -10}, 20, 6.f);
  run(1);
  EXPECT_EQ(rig->live(), level);
  // The rig copies the winner's position and lens size onto the main camera in a single frame,
  // although nothing links the two objects directly.
  expectNear(cam->transform().position(), {7, 2, -10}, 1e-6f);
  EXPECT_EQ(cam->orthographicSize, 6.f);

  level->object().setActive(false);  // cut at once, no blend
  run(1);
  EXPECT_EQ(rig->live(), title);
  expectNear(cam->transform().position(), {1, 1, -10}, 1e-6f);
  EXPECT_EQ(cam->orthographicSize, 4.f);

  // Equal priority: the most recently activated wins.
  level->priority = 10;
  // Both now have priority 10. The level camera is activated after the title camera, so it wins
  // the tie until the title camera is switched off and on again.
  level->object().setActive(true);
  run(1);
  EXPECT_EQ(rig->live(), level);
  title->object().setActive(false);
  title->object().setActive(true);
  run(1);
  EXPECT_EQ(rig->live(), title);
}

TEST_F(CameraTest, VirtualCameraFollowsWithDamping) {
  struct Case {
    float damping;
    int frames;
    float expectedX;  // start 0, goal 10
    float tol;
  };
  // The part of the gap still left is 0.01 to the power of time / damping. Half a second at
  // damping 1 leaves 0.1 of the 10 units, so x is 9.0. One second at damping 0.5 leaves 0.0001 of
  // them, so x is 9.999.
  const Case cases[] = {
      {0.f, 1, 10.f, 1e-5f},    // snaps
      {1.f, 60, 9.9f, 0.02f},   // 99% of the gap after `damping` seconds
      {1.f, 30, 9.0f, 0.02f},   // 90% after half of it
      {0.5f, 60, 9.999f, 0.01f},
  };
  for (const auto& c : cases) {
    Camera* cam = makeCamera("Main Camera", {0, 0, -10});
    Object* target = engine.createObject("player");
    target->transform().setPosition({8, 1, 3});
    VirtualCamera* v = makeVirtual("vcam", {0, 0, -10}, 10);
    v->follow = &target->transform();
    // The goal is the target plus this offset: x = 8 + 2 = 10. The target's z of 3 plays no part.
    v->followOffset = {2, -1, 0};
    v->damping = {c.damping, c.damping, c.damping};
    run(c.frames);
    Vec3 p = v->transform().position();
    EXPECT_NEAR(p.x, c.expectedX, c.tol) << "damping " << c.damping << " after " << c.frames;
    EXPECT_NEAR(p.y, 0.f, 1e-5f);  // goal y = 1 - 1
    EXPECT_EQ(p.z, -10.f) << "z is the virtual camera's own";
    expectNear(cam->transform().position(), p, 1e-6f);
    engine.destroy(&cam->object());
    engine.destroy(target);
    // A virtual camera left over from this case would compete with the next one at the same
    // priority.
    engine.destroy(&v->object());
    run(1);
  }
}

TEST_F(CameraTest, ClearingTheFollowTargetLeavesTheCameraInPlace) {
  Camera* cam = makeCamera("Main Camera", {0, 0, -10});
  Object* player = engine.createObject("player");
  VirtualCamera* v = makeVirtual("vcam", {0, 0, -10}, 10);
  v->follow = &player->transform();
  v->damping = {0, 0, 0};
  player->transform().setPosition({4, 1, 0});
  run(1);
  expectNear(cam->transform().position(), {4, 1, -10}, 1e-6f);

  // Without a target the virtual camera stays live and keeps its last position, so moving the
  // player no longer matters.
  v->follow = nullptr;
  player->transform().setPosition({30, 5, 0});
  run(10);
  expectNear(v->transform().position(), {4, 1, -10}, 1e-6f);
  expectNear(cam->transform().position(), {4, 1, -10}, 1e-6f);

  // A destroyed target reads as empty: the camera stays too.
  v->follow = &player->transform();
  // This frame brings the camera to the player's new place at (30, 5) before the player is
  // destroyed, which is the position expected afterwards.
  run(1);
  engine.destroy(player);
  run(5);
  expectNear(cam->transform().position(), {30, 5, -10}, 1e-6f);
}

TEST_F(CameraTest, CameraSeesTheFramesTweenedPosition) {
  Camera* cam = makeCamera("Main Camera", {0, 0, -10});
  Object* player = engine.createObject("player");
  VirtualCamera* v = makeVirtual("vcam", {0, 0, -10}, 10);
  v->follow = &player->transform();
  v->damping = {0, 0, 0};
  // The move takes 0.1 s, which is 6 frames. After 10 frames the player rests at x = 6, and with
  // no damping the camera must be exactly there.
  tweens->moveX(player->transform(), 6.f, 0.1f);
  run(10);
  EXPECT_NEAR(cam->transform().position().x, 6.f, 1e-5f);
}

TEST(CameraRegistryTest, RegisteringTwiceIsHarmless) {
  registerCameraComponents();
  registerCameraComponents();
  auto& reg = ComponentRegistry::global();
  ASSERT_NE(reg.find("Camera"), nullptr);
  ASSERT_NE(reg.find("VirtualCamera"), nullptr);
  // Looking up by type and by name must lead to the same entry, even after the second
  // registration.
  EXPECT_EQ(reg.find<VirtualCamera>(), reg.find("VirtualCamera"));
  EXPECT_TRUE(static_cast<bool>(reg.find("VirtualCamera")->visit));
}

}  // namespace
}  // namespace eng
