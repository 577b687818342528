// The camera that slides after the character, and the tall-screen lens size.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "game/character/CameraFollow.h"
#include "game/character/CameraViewManager.h"
#include "game/base/GameContext.h"

namespace {

using veggo::CameraFollow;
using veggo::CameraViewManager;

// One 60 Hz frame in seconds. At speed 6 a follower covers 6 / 60 = 0.1 units in it, and the
// first-frame move at 5 units per second covers about 0.083.
constexpr float kFrame = 1 / 60.f;

// Holds an engine with one tracked object. Tests place that object, build a follower against it
// and let engine.frame do the moving, so the component is exercised through the real frame loop.
class CameraFollowTest : public testing::Test {
 protected:
  void SetUp() override {
    eng::Log::setEcho(false);
    target = engine.createObject("Veggo");
  }
  void TearDown() override {
    engine.clear();
  }

  // Fields are filled between constructObject and finishConstruction, so the component already has
  // its target, offset and speed when its creation steps run. The returned pointer belongs to the
  // engine and is valid until the object is destroyed.
  CameraFollow* follower(eng::Vec3 at, eng::Vec3 offset, float speed) {
    eng::Object* o = engine.constructObject("CameraRoot");
    o->transform().setPosition(at);
    auto* f = o->addComponent<CameraFollow>();
    f->trackingObject = &target->transform();
    f->offset = offset;
    f->speed = speed;
    engine.finishConstruction(o);
    return f;
  }

  eng::Engine engine;
  // Created anew by SetUp and owned by the engine; tests move it to steer the camera.
  eng::Object* target = nullptr;
};

// Compares axis by axis with an absolute tolerance in world units, so a failure shows which axis
// is off.
void expectVec(eng::Vec3 a, eng::Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraFollowTest, FirstFrameStepsTowardsTheOffsetTargetAtFiveUnitsPerSecond) {
  struct Case {
    const char* name;
    eng::Vec3 from;
    eng::Vec3 expected;
  };
  // Tracked at (10, 3, 0) with offset (0, 1, -10): the target is (10, 4, -10).
  const float step = kFrame * 5;
  // The far case starts at (10, 1, -14), a gap of (0, 3, 4) and length 5. A step of 0.0833 is
  // split 3/5 and 4/5, giving y = 1.05 and z = -13.933. The near case has a gap of 0.05, less than
  // one step, so it must land on the target and not pass it.
  const Case cases[] = {
      {"far: along the straight line", {10, 4 - 3, -10 - 4}, {10, 4 - 3 + 3 * step / 5, -10 - 4 + 4 * step / 5}},
      {"within one step: lands on it", {10, 4 + 0.05f, -10}, {10, 4, -10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    target->transform().setPosition({10, 3, 0});
    CameraFollow* f = follower(c.from, {0, 1, -10}, 0);  // speed 0: only the first-frame move
    engine.frame(kFrame);
    expectVec(f->transform().position(), c.expected);
    // Destruction takes effect at the end of a frame, so one more frame runs before the next case
    // builds its own follower.
    engine.destroy(&f->object());
    engine.frame(kFrame);
  }
}

TEST_F(CameraFollowTest, FollowsAlongXOnlyAtTheCappedSpeed) {
  target->transform().setPosition({0, 0, 0});
  CameraFollow* f = follower({0, 2, -10}, {1.5f, 7, 7}, 6);
  EXPECT_EQ(CameraFollow::Instance.get(), f);
  engine.frame(kFrame);
  // Read after the first frame, because that one moves on all three axes. From here on y and z
  // must keep these values.
  eng::Vec3 start = f->transform().position();

  target->transform().setPosition({10, -3, 4});  // far ahead, and off in y and z
  std::vector<float> xs;
  // 200 frames at 0.1 units reach 20 units, well over the 11.5 at most that are left, so the last
  // samples show the parked camera.
  for (int i = 0; i < 200; ++i) {
    engine.frame(kFrame);
    xs.push_back(f->transform().position().x);
  }
  // Exactly speed x frame time per frame until caught up, then parked on the target x.
  for (size_t i = 1; i < 10; ++i) EXPECT_NEAR(xs[i] - xs[i - 1], 6 * kFrame, 1e-4);
  EXPECT_FLOAT_EQ(xs.back(), 11.5f);
  // The final step has to be shortened to end at 10 + 1.5; a full step past it would show here
  // even if a later frame corrected it.
  for (float x : xs) EXPECT_LE(x, 11.5f);
  EXPECT_FLOAT_EQ(f->transform().position().y, start.y);
  EXPECT_FLOAT_EQ(f->transform().position().z, start.z);
}

TEST_F(CameraFollowTest, StaysPutWhenToldOrWhenTheTargetIsGone) {
  target->transform().setPosition({0, 0, 0});
  // With a zero offset and the target at x = 0 the first frame changes only z, so x is still 0
  // when the flag is set.
  CameraFollow* f = follower({0, 0, -10}, {}, 6);
  engine.frame(kFrame);
  f->NoTrackFlag = true;
  target->transform().setPosition({5, 0, 0});
  for (int i = 0; i < 10; ++i) engine.frame(kFrame);
  EXPECT_FLOAT_EQ(f->transform().position().x, 0.f);

  engine.destroy(target);
  engine.frame(kFrame);  // gone at the end of this frame
  // Tracking is allowed again, so only the missing target can hold the camera. Had the component
  // kept the last position, it would now move towards x = 5.
  f->NoTrackFlag = false;
  for (int i = 0; i < 10; ++i) engine.frame(kFrame);
  EXPECT_FALSE(f->trackingObject);
  EXPECT_FLOAT_EQ(f->transform().position().x, 0.f);
}

TEST_F(CameraFollowTest, WithoutATargetTheFirstFrameDoesNothing) {
  // createObject finishes the object at once and trackingObject is left unset. The speed of 10
  // would make a move visible, and the comparison below is exact.
  eng::Object* o = engine.createObject("CameraRoot");
  o->transform().setPosition({1, 2, 3});
  o->addComponent<CameraFollow>()->speed = 10;
  engine.frame(kFrame);
  EXPECT_EQ(o->transform().position(), (eng::Vec3{1, 2, 3}));
}

// ---------------------------------------------------------------- tall screens

class CameraViewManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    eng::Log::setEcho(false);
  }
  void TearDown() override {
    engine.clear();
  }

  eng::VirtualCamera* virtualCamera(const std::string& name, float size) {
    auto* vc = engine.createObject(name)->addComponent<eng::VirtualCamera>();
    vc->lensOrthographicSize = size;
    return vc;
  }

  // A manager as the scene builds it: fields first, then creation.
  CameraViewManager* manager(std::vector<eng::Ref<eng::Object>> cams, float size) {
    // The manager adjusts its cameras during finishConstruction, so the lens sizes can be checked
    // right after this helper returns, without running a frame.
    eng::Object* o = engine.constructObject("ViewManager");
    auto* m = o->addComponent<CameraViewManager>();
    m->viewAdjustCameras = std::move(cams);
    m->setOrthographicSizeNum = size;
    engine.finishConstruction(o);
    return m;
  }

  eng::Engine engine;
};

TEST_F(CameraViewManagerTest, OnlyScreensTallerThan17To9GetTheFixedSize) {
  struct Case {
    int w, h;
    bool viaMainCamera;
    bool adjusted;
  };
  // The comparison is strict: 9 * 2040 / 1080 is exactly 17 and leaves the sizes alone, while one
  // more pixel row gives 17.008 and changes them.
  const Case cases[] = {
      {1080, 1920, false, false},  // 9 / aspect = 16
      {1080, 2340, false, true},   // 19.5
      {1080, 2040, false, false},  // exactly 17
      {720, 1360, false, false},   // exactly 17 again
      {1080, 2041, false, true},
      {1080, 1920, true, false},
      {1080, 2340, true, true},
      {1080, 2040, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.viaMainCamera ? " main camera" : " screen"));
    eng::Object* camObj = nullptr;
    if (c.viaMainCamera) {
      eng::Device::current().setScreen(1080, 1920);  // the camera's own aspect decides
      camObj = engine.createObject("Main Camera");
      camObj->setTag(eng::Camera::kMainTag);
      camObj->addComponent<eng::Camera>()->setAspect(static_cast<float>(c.w) / static_cast<float>(c.h));
    } else {
      eng::Device::current().setScreen(c.w, c.h);
    }
    auto* a = virtualCamera("TitleCam", 5);
    auto* b = virtualCamera("InGameCam", 6);
    CameraViewManager* m = manager({&a->object(), &b->object()}, 8.5f);
    EXPECT_FLOAT_EQ(a->lensOrthographicSize, c.adjusted ? 8.5f : 5.f);
    EXPECT_FLOAT_EQ(b->lensOrthographicSize, c.adjusted ? 8.5f : 6.f);
    // A main camera left over from one case would compete with that of the next, so everything is
    // destroyed and a frame is run to complete the removal.
    for (eng::Object* o : {&a->object(), &b->object(), &m->object(), camObj}) engine.destroy(o);
    engine.frame(kFrame);
  }
}

TEST_F(CameraViewManagerTest, BadEntriesAreSkippedWithAWarning) {
  eng::Device::current().setScreen(1080, 2340);
  auto* a = virtualCamera("TitleCam", 5);
  eng::Object* plain = engine.createObject("NotACamera");
  eng::LogCapture log;
  manager({eng::Ref<eng::Object>(), plain, &a->object()}, 7);
  // The valid camera stands last in the list, so this holds only if the loop carries on after the
  // empty entry and after the object without a virtual camera. Each of those two gives one
  // warning.
  EXPECT_FLOAT_EQ(a->lensOrthographicSize, 7.f);
  EXPECT_EQ(log.texts(eng::LogLevel::Warning).size(), 2u);
}

TEST_F(CameraViewManagerTest, KeepsItsOwnCreationStepSoASecondOneIsNotRemoved) {
  eng::Device::current().setScreen(1080, 2340);
  auto* a = virtualCamera("TitleCam", 5);
  CameraViewManager* first = manager({&a->object()}, 7);
  CameraViewManager* second = manager({&a->object()}, 9);
  EXPECT_FLOAT_EQ(a->lensOrthographicSize, 9.f);  // both ran, in creation order
  engine.frame(kFrame);
  // These references test false once their object is destroyed. They are read after a frame, since
  // a removal requested during creation would only be carried out then.
  eng::Ref<CameraViewManager> r1(first), r2(second);
  EXPECT_TRUE(r1);
  EXPECT_TRUE(r2);
  EXPECT_EQ(CameraViewManager::Instance(), first);  // found on first use
}

}  // namespace
