/*
 * Checks headless runs piece by piece: scripts of timed input and stop conditions are parsed from
 * text and put into RunOptions, then run() steps an Engine until the condition, a frame limit or a
 * quit ends it. A run makes 60 frames for each second of script time, so the expected counts
 * follow from the times. Key names are checked both as words of a script and as numbers in Input,
 * where a script's key events arrive.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/platform/headless/runner.h"

using namespace eng;
using namespace eng::headless;

TEST(Script, ParsesEveryActionAndSortsByTime) {
  std::string err;
  // The text mixes the line ends \n, \r\n and a lone \r, and the comment and the empty line yield
  // no event, so 7 remain. The 0.5 s tap is written second and must come out first.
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
  for (const char* bad : {"", "time=", "time=x", "frames=1.5", "frames=-2", "later", "time=inf", "time=nan",
                          "time=86401", "frames=1e12"})
    EXPECT_FALSE(parseStopCondition(bad)) << bad;
}

TEST(StopConditions, TheFrameLimitCoversWhatTheConditionNeeds) {
  struct Case {
    const char* until;
    std::optional<int64_t> frames;
    int64_t limit;
  };
  // Without a frame count the limit follows the condition: 1000 s at 60 frames a second is 60000,
  // plus one, well above the 36000 that finish gets. A count given by the caller wins even when it
  // is too short, as 10 is for time=2.
  const Case cases[] = {
      {"finish", std::nullopt, 36000}, {"finish", 30, 30},       {"frames=90", std::nullopt, 90},
      {"time=1000", std::nullopt, 60001}, {"time=2", 10, 10},
  };
  for (const Case& c : cases) {
    RunOptions o;
    o.until = *parseStopCondition(c.until);
    o.frames = c.frames;
    EXPECT_EQ(frameLimit(o), c.limit) << c.until;
    EXPECT_EQ(describe(o.until), c.until);
  }
}

TEST(Runner, EndsSayWhy) {
  Engine e;
  RunOptions o;
  o.until = *parseStopCondition("time=0.5");
  RunResult r = run(e, o);
  EXPECT_EQ(r.end, RunResult::End::Condition);
  EXPECT_EQ(r.frames, 30);
  // Slow motion (held Shift) slows the game's clock, not the script's: time= is still reached.
  Engine slow;
  // At half scale 30 frames move the game's clock by about 0.25 s, so a stop measured on that
  // clock would come at about frame 60.
  o.beforeFrame = [](Engine& en) { en.time().setTimeScale(0.5f); };
  r = run(slow, o);
  EXPECT_EQ(r.end, RunResult::End::Condition);
  EXPECT_EQ(r.frames, 30);
  o.beforeFrame = nullptr;
  o.until = *parseStopCondition("finish");
  o.frames = 5;
  r = run(e, o);
  EXPECT_EQ(r.end, RunResult::End::Frames);
  EXPECT_FALSE(r.stoppedByCondition);
  // The quit is asked for before the run starts, yet one frame still runs. The count is 1 although
  // this engine has run before: frames are counted per run.
  e.requestQuit();
  r = run(e, o);
  EXPECT_EQ(r.end, RunResult::End::Quit);
  EXPECT_EQ(r.frames, 1);
}

TEST(Script, KeysNoDeviceHasAreKeptWithAWarning) {
  LogCapture log;
  std::string err;
  auto s = parseScript("1 key-down Hyper\n2 key-down F12\n3 key-up GamepadA\n4 key-down F13", err);
  ASSERT_TRUE(s) << err;
  EXPECT_EQ(s->size(), 4u);
  EXPECT_EQ(log.texts(LogLevel::Warning),
            (std::vector<std::string>{"script line 1: no input device has a key 'Hyper'; it will do nothing",
                                      "script line 4: no input device has a key 'F13'; it will do nothing"}));
}

// Keys are bound by number once; every name a device has gets its own, and a name no device
// has none (it is never held, as the script warning says).
TEST(Input, EachKeyNameHasItsOwnNumberAndOthersNone) {
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (int f = 1; f <= 12; ++f) names.push_back("F" + std::to_string(f));
  for (const char* n : {"LShift", "RShift", "LCtrl", "RCtrl", "LAlt", "RAlt", "Space", "Escape", "Return", "Backspace",
                        "Tab", "Up", "Down", "Left", "Right", "GamepadA", "GamepadB", "GamepadX", "GamepadY",
                        "GamepadStart", "GamepadBack", "GamepadUp", "GamepadDown", "GamepadLeft", "GamepadRight"})
    names.emplace_back(n);
  std::set<KeyId> ids;
  for (const std::string& n : names) {
    const KeyId id = keyId(n);
    EXPECT_TRUE(id >= 0 && id < kKeyCount) << n;
    EXPECT_TRUE(ids.insert(id).second) << n << " shares its number";
    Input in;
    in.keyDown(n);
    EXPECT_TRUE(in.held(id) && in.pressedThisFrame(id) && in.held(n)) << n;
    // Without this the press and the release would fall into one frame, and the pressed flag would
    // still be set below.
    in.endFrame();
    in.keyUp(n);
    EXPECT_TRUE(!in.held(id) && in.releasedThisFrame(id) && !in.pressedThisFrame(id)) << n;
  }
  // Names are matched whole and by case: "a" is not "A", and F01 is not F1.
  for (const char* n : {"", "a", "F0", "F13", "F01", "Hyper", "space", "Gamepad"}) {
    EXPECT_EQ(keyId(n), kNoKey) << n;
    EXPECT_FALSE(isKeyName(n)) << n;
    Input in;
    in.keyDown(n);
    EXPECT_FALSE(in.held(n)) << n;
  }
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
