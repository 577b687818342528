/*
 * These tests run a real Engine frame by frame in fixed steps and compare what tweens write with
 * values worked out by hand. Plain tweens go through a getter and a setter on a local float, so a
 * test can check the value and the number of writes; others drive Transforms, objects or physics
 * bodies. A tween does nothing when made: it starts on a later update, so each test builds first,
 * then runs frames, then checks. Handles, callback counters and logged event times show when a
 * tween started, ended or was killed.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

#if __has_include("engine/physics/physics.h")
#include "engine/physics/physics.h"
#include "engine/tween/body_tweens.h"
// Set only where the physics header exists, so the body tween test at the end drops out of a build
// without physics and the rest still compiles.
#define VEGGO_TEST_BODY_TWEENS 1
#endif

namespace eng {
namespace {

// Sixty of these steps make one second, so a frame count divided by 60 gives the seconds run: 30
// frames are 0.5 s.
constexpr float kDt = 1 / 60.f;

class TweenTest : public ::testing::Test {
 protected:
  // Runs whole engine frames, not just the tween update, so components' onFrame, deferred destroys
  // and scene loads take place as well.
  void run(int frames, float dt = kDt) {
    for (int i = 0; i < frames; ++i) engine.frame(dt);
  }
  // A float the tweens write into, with the number of writes.
  struct Value {
    float v = 0;
    int writes = 0;
  };
  // The tween's getter and setter hold val by reference, so val must outlive the tween or the
  // tween must be killed first. Returns the tween itself, so that settings can be chained on it or
  // it can be handed to a sequence.
  Tween& tweenValue(Value& val, float end, float duration) {
    return tweens->to([&val] { return val.v; },
                      [&val](float x) {
                        val.v = x;
                        ++val.writes;
                      },
                      end, duration);
  }

  // Must be declared before tweens, whose initializer calls into it. Each test gets its own
  // fixture object, so no tween carries over from one test to the next.
  Engine engine;
  Tweens* tweens = engine.addSubsystem<Tweens>();
};

// ---------------------------------------------------------------- easing

TEST(EaseTest, CurvesAtKnownPoints) {
  struct Case {
    Ease ease;
    float t, expected;
  };
  // Expected values follow from the curves: OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and OutSine at
  // 1/3 is the sine of 30 degrees. Times of -2 and 7 check clamping to the range 0 to 1. InExpo at
  // 0 needs its own care, as the bare power 2^(10(t - 1)) gives about 0.001 there, not 0.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},        {Ease::OutQuad, 0.5f, 0.75f},    {Ease::InQuad, 0.5f, 0.25f},
      {Ease::InOutQuad, 0.25f, 0.125f},  {Ease::OutCubic, 0.5f, 0.875f},  {Ease::InCubic, 0.5f, 0.125f},
      {Ease::InOutSine, 0.5f, 0.5f},     {Ease::OutSine, 1 / 3.f, 0.5f},  {Ease::OutBounce, 1.f, 1.f},
      {Ease::OutQuad, -2.f, 0.f},        {Ease::OutQuad, 7.f, 1.f},       {Ease::InExpo, 0.f, 0.f},
      // Flash family: odd flashes rise, even ones fall back.
      {Ease::Flash, 0.25f, 0.25f * kDefaultFlashes},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(evaluateEase(c.ease, c.t), c.expected, 1e-5f) << easeName(c.ease) << " at " << c.t;
}

TEST(EaseTest, EveryCurveStartsAtZeroAndAllButFlashesEndAtOne) {
  // Walks the enum by number, so it relies on the values running without gaps from 0 to
  // InOutFlash; an ease added after that one would not be tested.
  for (int i = 0; i <= static_cast<int>(Ease::InOutFlash); ++i) {
    auto e = static_cast<Ease>(i);
    EXPECT_EQ(evaluateEase(e, 0.f), 0.f) << easeName(e);
    // Flash curves are left out of the end check because their end depends on the flash count:
    // with two flashes they finish back at 0.
    bool flash = e == Ease::Flash || e == Ease::InFlash || e == Ease::OutFlash || e == Ease::InOutFlash;
    if (!flash) {
      EXPECT_EQ(evaluateEase(e, 1.f), 1.f) << easeName(e);
    }
  }
}

TEST(EaseTest, FlashCountShapesTheCurve) {
  // One flash is the plain curve; two rise and fall back; the default ends part way down.
  EXPECT_NEAR(evaluateEase(Ease::InOutFlash, 0.3f, 1.f), evaluateEase(Ease::InOutQuad, 0.3f), 1e-6f);
  // Time is multiplied by the flash count and folded at 1. With two flashes, t = 0.5 scales to 1,
  // the peak, and t = 1 scales to 2, which folds back to 0. InFlash at 0.75 scales to 1.5, folds
  // to 0.5 and squares to 0.25.
  EXPECT_NEAR(evaluateEase(Ease::InOutFlash, 0.5f, 2.f), 1.f, 1e-6f);
  EXPECT_NEAR(evaluateEase(Ease::InOutFlash, 1.f, 2.f), 0.f, 1e-6f);
  EXPECT_NEAR(evaluateEase(Ease::InFlash, 0.75f, 2.f), 0.25f, 1e-6f);
  float x = 2.f - kDefaultFlashes;  // how far the partial second flash falls back
  // 2x² is the first half of InOutQuad, so this expectation holds only while x is at most 0.5,
  // that is while kDefaultFlashes lies between 1.5 and 2.
  EXPECT_NEAR(evaluateEase(Ease::InOutFlash, 1.f), 2.f * x * x, 1e-5f);
  EXPECT_NEAR(evaluateEase(Ease::InOutFlash, 1.f / kDefaultFlashes), 1.f, 1e-5f);
}

// ---------------------------------------------------------------- value tweens

TEST_F(TweenTest, DefaultEaseIsOutQuadAndTheTweenCompletesOnce) {
  Value val;
  int completes = 0;
  TweenHandle h = tweenValue(val, 1.f, 1.f).onComplete([&] { ++completes; });
  EXPECT_EQ(val.writes, 0) << "a tween starts on the next update";
  run(30);
  EXPECT_NEAR(val.v, 0.75f, 1e-4f);
  EXPECT_TRUE(h.isPlaying());
  // Makes 61 frames for a one-second tween; the spare frame absorbs rounding in the summed time
  // steps. The ten frames further down would expose a second completion.
  run(31);
  EXPECT_EQ(val.v, 1.f);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(h.valid());
  run(10);
  EXPECT_EQ(completes, 1);
}

// With no duration there is no fraction of time to compute, so a single frame has to write the end
// value and complete.
TEST_F(TweenTest, ZeroDurationJumpsToTheEndOnItsFirstUpdate) {
  Value val;
  bool done = false;
  tweenValue(val, 5.f, 0.f).onComplete([&] { done = true; });
  run(1);
  EXPECT_EQ(val.v, 5.f);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, IntTweenRoundsEveryStep) {
  int coins = 100;
  std::vector<int> seen;
  tweens->to([&] { return coins; },
             [&](int v) {
               coins = v;
               seen.push_back(v);
             },
             110, 0.5f);
  run(12);  // 0.2 s: out-quadratic 0.64 of the way, 106.4 rounds to 106
  EXPECT_EQ(coins, 106);
  run(20);
  EXPECT_EQ(coins, 110);
  // Neighbouring steps may round to the same number, but with a rising curve none may go back.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
}

TEST_F(TweenTest, LoopsRestartOrTurnAround) {
  struct Case {
    LoopType type;
    // The frame counts are totals since the tween was made and must rise, as the loop runs only
    // the difference. In the two-loop yoyo, frame 75 is 0.25 into the way back: 1 - 0.25 = 0.75.
    // Restart is sampled at 66, not 60, because on the boundary itself the value could be either
    // end.
    int loops;
    std::vector<std::pair<int, float>> samples;  // frame count so far, value
  };
  const Case cases[] = {
      {LoopType::Yoyo, -1, {{30, 0.5f}, {60, 1.f}, {90, 0.5f}, {120, 0.f}, {150, 0.5f}, {180, 1.f}, {210, 0.5f}}},
      {LoopType::Restart, 2, {{30, 0.5f}, {66, 0.1f}, {90, 0.5f}, {120, 1.f}, {150, 1.f}}},
      {LoopType::Yoyo, 2, {{45, 0.75f}, {75, 0.75f}, {120, 0.f}, {150, 0.f}}},
  };
  for (const auto& c : cases) {
    Value val;
    tweenValue(val, 1.f, 1.f).setEase(Ease::Linear).setLoops(c.loops, c.type);
    int frame = 0;
    for (auto [at, expected] : c.samples) {
      run(at - frame);
      frame = at;
      EXPECT_NEAR(val.v, expected, 1e-3f) << "loops " << c.loops << " at frame " << at;
    }
    // The endless yoyo would otherwise go on writing into val, which goes out of scope here.
    tweens->killAll();
  }
}

TEST_F(TweenTest, EndlessYoyoChangesDirectionEveryLoop) {
  Value val;
  tweenValue(val, 1.f, 0.5f).setLoops(-1, LoopType::Yoyo);
  float prev = 0;
  int turns = 0, dir = 1;
  for (int i = 0; i < 60 * 3; ++i) {
    run(1);
    // A frame without change keeps the last direction, so a flat stretch of the curve does not
    // count as a turn.
    int d = val.v > prev ? 1 : (val.v < prev ? -1 : dir);
    if (d != dir) ++turns;
    dir = d;
    prev = val.v;
  }
  EXPECT_GE(turns, 5);  // 6 half-second loops in 3 s: 5 turns (the sixth is on the last frame)
  EXPECT_LE(turns, 6);
  EXPECT_GE(val.v, 0.f);
  EXPECT_LE(val.v, 1.f);
}

TEST_F(TweenTest, RelativeMoveStartsFromThePositionWhenTheTweenStarts) {
  Object* o = engine.createObject("box");
  o->transform().setPosition({1, 2, 3});
  // A relative end is added to the start value, which is read on the first update: from 2 the
  // tween ends at 5. Had it been read here, the end would be 4.
  tweens->moveX(o->transform(), 3.f, 1.f).setRelative().setEase(Ease::Linear);
  o->transform().setPosition({2, 2, 3});  // before the first update: the offset counts from here
  run(30);
  EXPECT_NEAR(o->transform().position().x, 3.5f, 1e-4f);
  run(30);
  EXPECT_NEAR(o->transform().position().x, 5.f, 1e-5f);
  EXPECT_EQ(o->transform().position().y, 2.f);
  EXPECT_EQ(o->transform().position().z, 3.f);
}

TEST_F(TweenTest, TransformTweensReachTheirEnds) {
  Object* o = engine.createObject("box");
  Object* child = engine.createObject("child", o);
  o->transform().setPosition({10, 0, 0});
  tweens->move(o->transform(), {1, 2, 0}, 0.5f);
  tweens->localMove(child->transform(), {0, 1, 0}, 0.5f);
  tweens->scale(child->transform(), 2.f, 0.5f);
  run(40);
  EXPECT_NEAR((o->transform().position() - Vec3{1, 2, 0}).length(), 0.f, 1e-5f);
  // The child's local end {0, 1, 0} is added to the parent's end {1, 2, 0}, so both tweens must
  // have finished for this to hold.
  EXPECT_NEAR((child->transform().position() - Vec3{1, 3, 0}).length(), 0.f, 1e-5f);
  EXPECT_EQ(child->transform().localScale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, RotateTurnsTheShortWayUnlessToldOtherwise) {
  Object* a = engine.createObject("a");
  Object* b = engine.createObject("b");
  a->transform().setEulerAngles({0, 0, 350});
  b->transform().setEulerAngles({0, 0, 0});
  tweens->rotate(a->transform(), {0, 0, 10}, 1.f).setEase(Ease::Linear);
  tweens->rotate(b->transform(), {0, 0, 360}, 1.f, RotateMode::FastBeyond360).setEase(Ease::Linear);
  // A quarter of the way. The short way from 350 to 10 is 20 degrees through 0, giving 355, where
  // the long way would give 265. FastBeyond360 keeps the full turn, giving 90; the short way to
  // 360 would not turn at all.
  run(15);
  EXPECT_NEAR(a->transform().eulerAngles().z, 355.f, 0.05f);
  EXPECT_NEAR(b->transform().eulerAngles().z, 90.f, 0.05f);
  run(45);
  EXPECT_NEAR(a->transform().eulerAngles().z, 10.f, 0.01f);
}

TEST_F(TweenTest, PunchOscillatesAndReturnsExactlyToRest) {
  enum Kind { Position, Scale, Rotation };
  for (Kind kind : {Position, Scale, Rotation}) {
    Object* o = engine.createObject("coinBG");
    Transform& t = o->transform();
    t.setLocalPosition({4, 5, 0});
    t.setLocalScale({1, 1, 1});
    // Resting at 30 keeps a punch of 20 degrees between 10 and 50, so the angle read back does not
    // wrap at 0 and the sign of its offset can be trusted.
    t.setLocalEulerAngles({0, 0, 30});
    auto read = [&] {
      return kind == Position ? t.localPosition() : kind == Scale ? t.localScale() : t.localEulerAngles();
    };
    Vec3 rest = read();
    Vec3 punch{8, 3, 0};
    if (kind == Position) tweens->punchPosition(t, punch, 0.8f, 25, 1.f);
    if (kind == Scale) tweens->punchScale(t, punch * 0.1f, 0.8f, 25, 1.f);
    if (kind == Rotation) tweens->punchRotation(t, {0, 0, 20}, 0.8f, 25, 1.f);
    float maxAway = 0, minSide = 0, maxSide = 0;
    // The punches last 0.8 s, which is 48 frames; the other 12 let the value settle before it is
    // compared with its rest.
    for (int i = 0; i < 60; ++i) {
      run(1);
      Vec3 d = read() - rest;
      maxAway = std::max(maxAway, d.length());
      float side = kind == Rotation ? d.z : d.x;
      minSide = std::min(minSide, side);
      maxSide = std::max(maxSide, side);
    }
    EXPECT_GT(maxAway, 0.1f) << kind;
    EXPECT_LT(minSide, 0.f) << kind << ": swings go both ways with elasticity 1";
    EXPECT_GT(maxSide, 0.f) << kind;
    EXPECT_NEAR(read().x, rest.x, 1e-3f) << kind;
    EXPECT_NEAR(read().y, rest.y, 1e-3f) << kind;
    EXPECT_NEAR(read().z, rest.z, 1e-3f) << kind;
  }
}

// ---------------------------------------------------------------- time

TEST_F(TweenTest, RealTimeDelayedCallIgnoresTheTimeScale) {
  engine.time().setTimeScale(0.01f);
  bool realFired = false, realBySetter = false, scaledFired = false;
  tweens->delayedCall(1.f, [&] { realFired = true; }, true);
  tweens->delayedCall(1.f, [&] { realBySetter = true; }).setUpdate(true);
  tweens->delayedCall(1.f, [&] { scaledFired = true; });
  // After 55 frames 0.92 s of real time has passed, and after 65 it is 1.08 s, while scaled time
  // has barely reached 0.011 s. Real time can be chosen by the last argument or by setUpdate, and
  // both must act alike.
  run(55);
  EXPECT_FALSE(realFired);
  run(10);
  EXPECT_TRUE(realFired);
  EXPECT_TRUE(realBySetter);
  EXPECT_FALSE(scaledFired);
}

TEST_F(TweenTest, DelayWaitsBeforeReadingTheStartValue) {
  Value val;
  tweenValue(val, 1.f, 0.5f).setDelay(0.5f).setRelative().setEase(Ease::Linear);
  run(20);
  EXPECT_EQ(val.writes, 0);
  // Written directly, so it is not counted in writes. The relative end becomes 11, and 45 frames
  // in, half of the 0.5 s tween has passed: 10.5.
  val.v = 10.f;  // read when the delay has run out
  run(25);  // 0.25 s into the 0.5 s tween
  EXPECT_NEAR(val.v, 10.5f, 1e-3f);
  run(20);
  EXPECT_NEAR(val.v, 11.f, 1e-5f);
}

// ---------------------------------------------------------------- sequences

struct EventLog {
  std::vector<std::pair<std::string, double>> events;
  Engine* engine;
  // The returned callback keeps a pointer to this log, so the log must stay in place until the
  // last callback has run. Times are the engine's own at the moment of the call.
  std::function<void()> at(std::string name) {
    return [this, name] { events.emplace_back(name, engine->time().time()); };
  }
};

TEST_F(TweenTest, SequencePlacesStepsOnOneTimeline) {
  Value a, b, c, d;
  EventLog log{{}, &engine};
  Sequence& s = tweens->sequence();
  // A takes 0 to 1 s and B joins at A's start. The interval moves the end to 1.5 s, where the
  // callback sits and D is appended. C is inserted at an absolute 0.25 s and ends inside the
  // timeline, so the total stays 1.5 + 1 = 2.5 s.
  s.append(tweenValue(a, 1.f, 1.f).onStart(log.at("A start")).onComplete(log.at("A end")));
  s.join(tweenValue(b, 1.f, 0.5f).onComplete(log.at("B end")));
  s.appendInterval(0.5f);
  s.appendCallback(log.at("callback"));
  s.insert(0.25f, tweenValue(c, 1.f, 0.5f).onStart(log.at("C start")).onComplete(log.at("C end")));
  s.append(tweenValue(d, 1.f, 1.f).onStart(log.at("D start")).onComplete(log.at("D end")));
  s.onComplete(log.at("sequence end"));
  EXPECT_NEAR(s.duration(), 2.5f, 1e-6f);
  run(200);
  const std::vector<std::pair<std::string, double>> expected = {
      {"A start", 0.0}, {"C start", 0.25}, {"B end", 0.5},   {"C end", 0.75},       {"A end", 1.0},
      {"callback", 1.5}, {"D start", 1.5}, {"D end", 2.5},   {"sequence end", 2.5},
  };
  ASSERT_EQ(log.events.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // Order is checked as strictly as time: at 1.5 s the callback comes before D's start, and at
    // 2.5 s D ends before the sequence does.
    EXPECT_EQ(log.events[i].first, expected[i].first);
    // Each event lands on the first frame at or past its time.
    EXPECT_NEAR(log.events[i].second, expected[i].second, 1.01 * kDt) << expected[i].first;
  }
  EXPECT_EQ(d.v, 1.f);
}

TEST_F(TweenTest, PrependedIntervalShiftsEverything) {
  Value a;
  EventLog log{{}, &engine};
  Sequence& s = tweens->sequence();
  s.append(tweenValue(a, 1.f, 0.5f).onStart(log.at("A start")));
  s.prependInterval(0.5f);
  // The last thing prepended comes first, so this fires on the very first frame, at time kDt,
  // while the interval behind it holds A back until 0.5 s.
  s.prependCallback(log.at("first"));
  run(70);
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0].first, "first");
  EXPECT_NEAR(log.events[0].second, kDt, 1e-6);
  EXPECT_NEAR(log.events[1].second, 0.5, 1.01 * kDt);
}

TEST_F(TweenTest, SequenceLoopsReplayOrRetraceTheTimeline) {
  struct Case {
    LoopType type;
    std::vector<std::pair<int, float>> samples;
  };
  const Case cases[] = {
      // Steps: 0 -> 1 over [0, 1], then 1 -> 2 over [1, 2]; two loops.
      {LoopType::Yoyo, {{90, 1.5f}, {120, 2.f}, {150, 1.5f}, {210, 0.5f}, {240, 0.f}, {260, 0.f}}},
      {LoopType::Restart, {{90, 1.5f}, {150, 0.5f}, {210, 1.5f}, {240, 2.f}, {260, 2.f}}},
  };
  for (const auto& c : cases) {
    Value val;
    bool done = false;
    Sequence& s = tweens->sequence();
    s.append(tweenValue(val, 1.f, 1.f).setEase(Ease::Linear));
    // This step reads its start only when the timeline reaches it, so it begins at 1. Had it read
    // 0 when made, frame 90 would show 1 rather than 1.5. On a second loop both steps reuse their
    // recorded starts: with Restart, frame 150 gives 0.5, counted from 0 and not from the 2
    // reached before.
    s.append(tweenValue(val, 2.f, 1.f).setEase(Ease::Linear));
    s.setLoops(2, c.type).onComplete([&] { done = true; });
    int frame = 0;
    for (auto [at, expected] : c.samples) {
      run(at - frame);
      frame = at;
      EXPECT_NEAR(val.v, expected, 2e-3f) << "frame " << at;
    }
    EXPECT_TRUE(done);
  }
}

TEST_F(TweenTest, ATweenThatRanOnItsOwnCannotJoinASequence) {
  LogCapture logs;
  Value a, b;
  Tween& early = tweenValue(a, 1.f, 1.f);
  run(1);
  Sequence& s = tweens->sequence();
  // The refused tween adds no length and keeps running by itself; the next append is placed as if
  // this one had not been made.
  s.append(early);
  s.append(tweenValue(b, 1.f, 1.f));
  EXPECT_TRUE(logs.contains("Sequence append: the tween has already started on its own"));
  EXPECT_NEAR(s.duration(), 1.f, 1e-6f);
  run(70);
  EXPECT_EQ(a.v, 1.f);  // still ran on its own
  EXPECT_EQ(b.v, 1.f);
}

// ---------------------------------------------------------------- ending

TEST_F(TweenTest, KillStopsOrCompletes) {
  struct Case {
    bool complete;
    float expected;
    int completes;
  };
  // Half a second in, OutQuad stands at 0.75. A plain kill leaves the value there; kill(true)
  // writes the end and calls onComplete. Either way onKill runs once.
  for (const Case& c : {Case{false, 0.75f, 0}, Case{true, 1.f, 1}}) {
    Value val;
    int completes = 0, kills = 0;
    TweenHandle h = tweenValue(val, 1.f, 1.f).onComplete([&] { ++completes; }).onKill([&] { ++kills; });
    run(30);
    h.kill(c.complete);
    EXPECT_FALSE(h.valid());
    // Counted after the kill, because completing it makes one last write of its own.
    int writes = val.writes;
    run(40);
    EXPECT_NEAR(val.v, c.expected, 1e-4f) << c.complete;
    EXPECT_EQ(val.writes, writes) << "nothing is written after a kill";
    EXPECT_EQ(completes, c.completes);
    EXPECT_EQ(kills, 1);
  }
}

TEST_F(TweenTest, KillByIdAndByObject) {
  Object* o = engine.createObject("o");
  Value a, b, c;
  tweenValue(a, 1.f, 1.f).setId("fade");
  tweenValue(b, 1.f, 1.f).setLink(*o);
  tweenValue(c, 1.f, 1.f);
  run(1);
  // Each kill returns how many tweens it ended: one by its id, one through the object it is linked
  // to. The third has neither and must go on.
  EXPECT_EQ(tweens->kill("fade"), 1);
  EXPECT_EQ(tweens->killTweensOf(*o), 1);
  EXPECT_EQ(tweens->activeCount(), 1);
  float av = a.v;
  run(10);
  EXPECT_EQ(a.v, av);
  EXPECT_GT(c.v, av);
}

TEST_F(TweenTest, DestroyedTargetIsNeverWrittenAndInactiveTargetWaits) {
  struct Sink : Component {
    float v = 0;
  };
  Object* o = engine.createObject("target");
  auto* sink = o->addComponent<Sink>();
  int writes = 0;  // outside the component: it outlives it
  TweenHandle h = tweens->to([sink] { return sink->v; },
                             [sink, &writes](float x) {
                               sink->v = x;
                               ++writes;
                             },
                             1.f, 1.f)
                      .setTarget(*sink);
  run(10);
  o->setActive(false);
  int before = writes;
  // Kept to show that the tween's own clock stops too; on reactivation it goes on with one write
  // per frame and does not catch up.
  float elapsed = h->elapsed();
  run(10);
  EXPECT_EQ(writes, before);
  EXPECT_EQ(h->elapsed(), elapsed) << "an inactive target's tween waits";
  o->setActive(true);
  run(1);
  EXPECT_EQ(writes, before + 1);

  // Destroyed this frame, before the tweens run; gone at the frame's end.
  struct Destroyer : Component {
    void onFrame() override {
      if (armed) engine().destroy(&object());
    }
    bool armed = false;
  };
  auto* d = o->addComponent<Destroyer>();
  run(1);
  // The baseline is taken again after a frame in which the tween still wrote. In the armed frame
  // the object is only marked for destruction when the tweens run, and that must already be enough
  // to stop the write.
  before = writes;
  d->armed = true;
  run(1);
  EXPECT_EQ(writes, before) << "a tween never writes into a destroyed object";
  EXPECT_FALSE(h.valid());
  run(5);
  EXPECT_EQ(writes, before);
}

TEST_F(TweenTest, TweensEndWithTheirSceneLoadUnlessLinkedToAKeptObject) {
  // The builder runs on every load, so the second load of Main makes a new Thing and the tween on
  // the old one has to end.
  engine.setSceneBuilder([](Engine& e, const std::string&) {
    e.createObject("Thing");
    return true;
  });
  ASSERT_TRUE(engine.loadSceneNow("Main"));
  Object* kept = engine.createObject("Ads");
  kept->keepAcrossLoads();
  Object* thing = engine.findByName("Thing");
  ASSERT_NE(thing, nullptr);

  Value free, linked;
  bool called = false;
  TweenHandle freeTween = tweenValue(free, 1.f, 1.f);
  TweenHandle moveTween = tweens->moveX(thing->transform(), 5.f, 1.f);
  TweenHandle callTween = tweens->delayedCall(0.5f, [&] { called = true; });
  TweenHandle keptTween = tweenValue(linked, 1.f, 1.f).setLink(*kept);
  run(10);
  float freeBefore = free.v;

  engine.loadScene("Main");  // at the end of the frame
  run(1);
  EXPECT_FALSE(freeTween.valid());
  EXPECT_FALSE(moveTween.valid());
  EXPECT_FALSE(callTween.valid());
  EXPECT_TRUE(keptTween.valid());
  run(60);
  EXPECT_FALSE(called);
  // In that one frame the tween moves from 0.306 to 0.333, a step of about 0.028, which the
  // tolerance of 0.05 covers.
  EXPECT_NEAR(free.v, freeBefore, 0.05f);  // at most the one frame before the load
  EXPECT_EQ(linked.v, 1.f);

  // Tweens made by the new scene run normally.
  Value fresh;
  tweenValue(fresh, 1.f, 0.1f);
  run(10);
  EXPECT_EQ(fresh.v, 1.f);
}

TEST_F(TweenTest, CallbacksMayKillAndMakeTweens) {
  Value a, b;
  TweenHandle other = tweenValue(b, 1.f, 1.f);
  // Changes the set of tweens from inside a tween's own update: one is killed and one added. The
  // new tween starts from the 1 that a has just reached, and two runs of 6 frames fit well within
  // 30.
  tweenValue(a, 1.f, 0.1f).onComplete([&] {
    other.kill();
    tweenValue(a, 2.f, 0.1f);  // joins on the next update
  });
  run(30);
  EXPECT_FALSE(other.valid());
  EXPECT_EQ(a.v, 2.f);
}

#ifdef VEGGO_TEST_BODY_TWEENS
TEST_F(TweenTest, BodyTweensMoveAndTurnThroughPhysicsMoves) {
  engine.addSubsystem<Physics>();
  auto makeBody = [&](const char* name, Vec3 pos, float zDeg) {
    Object* o = engine.createObject(name);
    o->transform().setPosition(pos);
    o->transform().setEulerAngles({0, 0, zDeg});
    o->addComponent<BoxCollider>()->setSize({1, 1});
    auto* b = o->addComponent<PhysicsBody>();
    b->setKinematic(true);
    return b;
  };
  PhysicsBody* slider = makeBody("slider", {0, 0, 0}, 0);
  PhysicsBody* shelf = makeBody("shelf", {5, 0, 0}, 350);
  tweens->moveBody(*slider, {3, 1, 0}, 0.5f);
  tweens->rotateBody(*shelf, {0, 0, 10}, 0.5f).setEase(Ease::Linear);
  run(15);
  float mid = normalizeAngle(shelf->transform().eulerAngles().z);
  // Halfway the shelf is at about 0, which may read as just above 0 or just below 360, so both
  // sides are accepted. The long way round would be near 180 here.
  EXPECT_TRUE(mid > 350.f || mid < 10.f) << "turns the short way, through 0; at " << mid;
  run(30);
  EXPECT_NEAR(slider->position().x, 3.f, 1e-3f);
  EXPECT_NEAR(slider->position().y, 1.f, 1e-3f);
  EXPECT_NEAR(shelf->transform().eulerAngles().z, 10.f, 0.05f);
}
#endif

}  // namespace
}  // namespace eng
