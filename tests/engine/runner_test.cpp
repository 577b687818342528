#include <gtest/gtest.h>

#include "engine/platform/headless/runner.h"

using namespace eng;
using namespace eng::headless;

TEST(Script, ParsesEveryActionAndSortsByTime) {
  std::string err;
  auto s = parseScript("# warm-up\n1.5 tap KickButton\r\n0.5 tap MenuButton\n\n3 key-down LShift\r3.5 key-up LShift\n"
                       "4 press 540 300\n4.1 move 600 300\n4.2 release 600.5 300",
                       err);
  ASSERT_TRUE(s) << err;
  ASSERT_EQ(s->size(), 7u);
  EXPECT_EQ((*s)[0].arg, "MenuButton");
  EXPECT_EQ((*s)[1].kind, ScriptEvent::Kind::Tap);
  EXPECT_EQ((*s)[2].kind, ScriptEvent::Kind::KeyDown);
  EXPECT_EQ((*s)[3].kind, ScriptEvent::Kind::KeyUp);
  EXPECT_EQ((*s)[6].kind, ScriptEvent::Kind::Release);
  EXPECT_FLOAT_EQ((*s)[6].pos.x, 600.5f);
}

TEST(Script, ABadLineNamesItsNumber) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"1 tap A\nsoon tap B", "script line 2: the first word must be a time in seconds: soon tap B"},
      {"1 jump A", "script line 1: unknown action 'jump': 1 jump A"},
      {"1 tap", "script line 1: 'tap' takes one name: 1 tap"},
      {"\n\n2 press 10", "script line 3: 'press' takes X Y: 2 press 10"},
      {"-1 tap A", "script line 1: the first word must be a time in seconds: -1 tap A"},
  };
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(parseScript(c.text, err)) << c.text;
    EXPECT_EQ(err, c.expected);
  }
}

TEST(StopConditions, ParseTable) {
  EXPECT_EQ(parseStopCondition("finish")->kind, StopCondition::Kind::Finish);
  EXPECT_EQ(parseStopCondition("fail")->kind, StopCondition::Kind::Fail);
  EXPECT_DOUBLE_EQ(parseStopCondition("time=2.5")->value, 2.5);
  EXPECT_DOUBLE_EQ(parseStopCondition("frames=30")->value, 30);
  for (const char* bad : {"", "time=", "time=x", "frames=1.5", "frames=-2", "later"}) EXPECT_FALSE(parseStopCondition(bad)) << bad;
}

TEST(Runner, ScriptEventsArriveBeforeTheFrameAtTheirTime) {
  Engine e;
  RunOptions o;
  std::string err;
  o.script = *parseScript("0.5 key-down LShift", err);
  o.frames = 40;
  int64_t seenAt = -1;
  struct Watch : Subsystem {
    int64_t* seen;
    explicit Watch(int64_t* s) : seen(s) {}
    void input(Engine& en) override {
      if (*seen < 0 && en.input().held("LShift")) *seen = en.time().frameCount();
    }
  };
  e.addSubsystem<Watch>(&seenAt);
  RunResult r = run(e, o);
  EXPECT_EQ(r.frames, 40);
  EXPECT_EQ(seenAt, 31);  // frames 1..30 cover 0.5 s
}
