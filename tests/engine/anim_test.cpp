/*
 * Steps a small engine at 60 frames a second and checks what animation controllers and particle
 * emitters have done after a known number of frames. Controller text is parsed into states,
 * transitions and clips, handed to an animator, and then observed through the child object, the
 * sprite and the probe that the clips write to or call. Rig builds that set-up for most animator
 * tests, while makeEmitter does the same for particles. The component registry, the trace sink and
 * the asset search paths are shared by the whole process, so registration can be repeated and the
 * sink is reset after use. Expected values follow from frame counts: the frame that enters a state
 * already counts towards its clip.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/render/assets.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

using namespace eng;

namespace {

constexpr float kFrame = 1.f / 60.f;

// Receives animation events and has an animatable field.
class AnimEventProbe : public Component {
 public:
  // Goes away with the probe, so tests that destroy probes read the journal instead.
  std::vector<std::string> calls;
  float glow = 0;
  Ref<Component> dropOnPing;  // destroyed by this probe's next ping
  // Where probes that may be gone by the time the test looks write "tag.call".
  std::vector<std::string>* journal = nullptr;
  std::string tag;
  // Naming the field here is what lets a clip track address it as "AnimEventProbe.glow".
  void describe(auto& v) { v.field("glow", glow); }
  void ping() {
    // Noted before the destruction, so the record shows the ping even when it has side effects.
    heard("ping");
    if (dropOnPing) engine().destroy(dropOnPing.get());
  }
  void say(std::string_view arg) { heard("say:" + std::string(arg)); }
  // Adds a probe beside itself, tagged "grown".
  void grow() {
    heard("grow");
    auto* g = object().addComponent<AnimEventProbe>();
    // The new probe writes to the same journal, so calls to both appear in one sequence, in the
    // order they happened.
    g->journal = journal;
    g->tag = "grown";
  }
  void heard(std::string call) {
    // The journal line is built first because the push below moves call away and leaves its
    // contents unspecified.
    if (journal) journal->push_back(tag + "." + call);
    calls.push_back(std::move(call));
  }
  // Removes the object this probe sits on during the call, so nothing may touch the probe after
  // it. The test looks for the object in the engine instead of reading the probe.
  void vanish() { engine().discard(&object()); }
  static void operations(auto& o) {
    o.op("ping", &AnimEventProbe::ping);
    // The event's "arg" text arrives as the second parameter. Operations registered with op take
    // none.
    o.opWithArg("say", [](AnimEventProbe& c, std::string_view a) { c.say(a); });
    o.op("grow", &AnimEventProbe::grow);
    o.op("vanish", &AnimEventProbe::vanish);
  }
};

// Something with a colour field that is neither a sprite nor a shape.
class TintProbe : public Component {
 public:
  Color color{1, 1, 1, 1};
  void describe(auto& v) { v.field("color", color); }
};

void registerProbe() {
  registerAnimComponents();
  registerRenderComponents();
  auto& reg = ComponentRegistry::global();
  // The registry outlives a single test, and every Rig comes through here. Both probes are added
  // together, so finding one means the other is there as well.
  if (reg.has<AnimEventProbe>()) return;
  reg.add<AnimEventProbe>("AnimEventProbe");
  reg.add<TintProbe>("TintProbe");
}

// Idle <-> Jump on a bool, Kick on a trigger from any state, Fall after Kick's clip ends,
// Fast when "speed" > 2. Kick's clip moves child "Body" and fires events.
const char* kController = R"({
  "version": 1,
  "parameters": [
    {"name": "Jump", "type": "bool"},
    {"name": "kick", "type": "trigger"},
    {"name": "speed", "type": "float", "default": 0},
    {"name": "level", "type": "int", "default": 3}
  ],
  "defaultState": "Idle",
  "states": [
    {"name": "Jump", "clip": "jump"},
    {"name": "Idle", "clip": "idle"},
    {"name": "Kick", "clip": "kick"},
    {"name": "Fall"},
    {"name": "Fast"}
  ],
  "transitions": [
    {"from": "any", "to": "Kick", "conditions": [{"param": "kick", "op": "trigger"}]},
    {"from": "Idle", "to": "Jump", "conditions": [{"param": "Jump", "op": "true"}]},
    {"from": "Jump", "to": "Idle", "conditions": [{"param": "Jump", "op": "false"}]},
    {"from": "Kick", "to": "Fall", "hasExitTime": true, "exitTime": 1},
    {"from": "Idle", "to": "Fast", "conditions": [{"param": "speed", "op": "greater", "value": 2}]}
  ],
  "clips": {
    "idle": {"loop": true, "length": 1,
             "tracks": [{"path": "Body", "property": "rotation", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 90}]}]},
    "jump": {"tracks": [{"path": "Body", "property": "active", "keys": [{"time": 0, "value": false}]}]},
    "kick": {"length": 0.5,
             "tracks": [
               {"path": "Body", "property": "position", "keys": [{"time": 0, "value": [0, 0]}, {"time": 0.5, "value": [0, 2]}]},
               {"path": "Body", "property": "color", "keys": [{"time": 0, "value": "#ff0000"}]},
               {"path": "", "property": "AnimEventProbe.glow", "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}]}
             ],
             "events": [{"time": 0.25, "operation": "say", "arg": "mid"}, {"time": 0.5, "operation": "ping"}]}
  }
})";

// Uses EXPECT because gtest's ASSERT macros only work in functions that return void. A parse
// failure is reported with its message and null is returned.
std::shared_ptr<const AnimationController> parseOrFail(const char* text) {
  std::string error;
  auto c = AnimationController::parse(text, "test.json", error);
  EXPECT_NE(c, nullptr) << error;
  return c;
}

// The pointers are owned by the engine. A test that destroys one of these objects or components
// must stop using the matching pointer.
struct Rig {
  Engine e;
  Object* root = nullptr;
  Object* body = nullptr;
  Animator* anim = nullptr;
  AnimEventProbe* probe = nullptr;
  SpriteRenderer* bodySprite = nullptr;

  // The order matters: types are registered before they are added, and the child, the sprite, the
  // probe and the controller are all in place before finishConstruction lets the animator start
  // its default state.
  explicit Rig(const char* controller = kController) {
    registerProbe();
    root = e.constructObject("veggo");
    body = e.constructObject("Body", root);
    bodySprite = body->addComponent<SpriteRenderer>();
    anim = root->addComponent<Animator>();
    probe = root->addComponent<AnimEventProbe>();
    anim->setController(parseOrFail(controller));
    e.finishConstruction(root);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame(kFrame);
  }
};

}  // namespace

TEST(AnimatorParameters, SetGetAndMissingNamesWarnOnce) {
  Rig r;
  EXPECT_FALSE(r.anim->getBool("Jump"));
  EXPECT_EQ(r.anim->getInteger("level"), 3) << "defaults come from the controller";
  r.anim->setBool("Jump", true);
  r.anim->setInteger("level", 7);
  r.anim->setFloat("speed", 1.5f);
  EXPECT_TRUE(r.anim->getBool("Jump"));
  EXPECT_EQ(r.anim->getInteger("level"), 7);
  EXPECT_FLOAT_EQ(r.anim->getFloat("speed"), 1.5f);

  // Capturing starts after the valid calls. Five bad calls follow, and one warning per name is
  // expected whichever setter was used, so two in all.
  LogCapture log;
  r.anim->setBool("Jmup", true);
  r.anim->setBool("Jmup", false);
  r.anim->setTrigger("Jmup");
  r.anim->setBool("speed", true);  // wrong type
  r.anim->setBool("speed", true);
  auto warnings = log.texts(LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("'Jmup'"), std::string::npos);
  EXPECT_NE(warnings[1].find("'speed'"), std::string::npos);
  EXPECT_FLOAT_EQ(r.anim->getFloat("speed"), 1.5f) << "a mistyped set changes nothing";
}

TEST(AnimatorParameters, TriggersAndBoolsLeaveATraceLine) {
  Rig r;
  std::vector<nlohmann::json> lines;
  // Other trace types are skipped, so only the animator's own lines are counted.
  Trace::setSink([&](const std::string& type, nlohmann::json f) {
    if (type == "anim") lines.push_back(std::move(f));
  });
  r.anim->setBool("Jump", true);
  r.anim->setTrigger("Jmup");  // unknown names are traced as received
  r.anim->setInteger("level", 2);
  // The sink holds a reference to lines, which ends with this test, so it has to be removed before
  // then.
  Trace::setSink({});
  // Three setters were called but only the bool and the trigger leave a line; setInteger does not.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (nlohmann::json{{"object", "veggo"}, {"kind", "bool"}, {"name", "Jump"}, {"value", true}}));
  EXPECT_EQ(lines[1], (nlohmann::json{{"object", "veggo"}, {"kind", "trigger"}, {"name", "Jmup"}, {"value", true}}));
}

TEST(AnimatorTransitions, ConditionsTriggersAndExitTimes) {
  Rig r;
  EXPECT_EQ(r.anim->currentState(), "Idle") << "the default state, not the first listed";
  r.frames(2);
  EXPECT_EQ(r.anim->currentState(), "Idle");

  r.anim->setBool("Jump", true);
  r.frames(1);
  EXPECT_EQ(r.anim->currentState(), "Jump");
  EXPECT_FALSE(r.body->activeSelf()) << "the jump clip hides the body";
  r.anim->setBool("Jump", false);
  r.frames(1);
  EXPECT_EQ(r.anim->currentState(), "Idle");

  r.anim->setTrigger("kick");
  r.frames(1);
  EXPECT_EQ(r.anim->currentState(), "Kick");
  // A trigger can be read like a bool: true while it waits, false once a transition has taken it.
  EXPECT_FALSE(r.anim->getBool("kick")) << "the transition used the trigger up";
  r.frames(1);
  EXPECT_EQ(r.anim->currentState(), "Kick") << "a used trigger does not fire again";

  // Kick lasts 0.5 s; it leaves for Fall only once its exit time has passed.
  r.frames(25);
  // Kick has now had 1 + 1 + 25 = 27 frames, or 0.45 s, which is short of its 0.5 s clip. The exit
  // time of 1 is a fraction of the clip, not a second.
  EXPECT_EQ(r.anim->currentState(), "Kick");
  // 33 frames make 0.55 s, past the end of the clip.
  r.frames(6);
  EXPECT_EQ(r.anim->currentState(), "Fall");

  // Numeric conditions.
  r.anim->play("Idle");
  // Fall has no transition back to Idle, which is why the state was set with play. Fast needs more
  // than 2, and 3 satisfies that.
  r.anim->setFloat("speed", 3);
  r.frames(1);
  EXPECT_EQ(r.anim->currentState(), "Fast");
}

TEST(AnimatorTransitions, LoopingExitTimeWaitsForACrossing) {
  const char* ctrl = R"({
    "parameters": [{"name": "go", "type": "bool"}],
    "states": [{"name": "Loop", "clip": "loop"}, {"name": "Done"}],
    "transitions": [{"from": "Loop", "to": "Done", "hasExitTime": true, "exitTime": 0.5,
                     "conditions": [{"param": "go", "op": "true"}]}],
    "clips": {"loop": {"loop": true, "length": 1}}
  })";
  // In a looping clip the exit point comes round each cycle, here at 0.5 s and 1.5 s, and the
  // condition must hold as it is passed. The 93 frames below end at 1.55 s, just after the second
  // one.
  Rig r(ctrl);
  r.frames(40);  // 0.67 s: past the half without "go"
  r.anim->setBool("go", true);
  r.frames(10);  // 0.83 s: no crossing yet
  EXPECT_EQ(r.anim->currentState(), "Loop");
  r.frames(43);  // crosses 1.5
  EXPECT_EQ(r.anim->currentState(), "Done");
}

TEST(AnimatorClips, TracksMoveChildrenAndFields) {
  Rig r;
  r.frames(30);  // idle: half of a 90 degree turn
  // 30 frames are 0.5 s of the one-second clip, so the angle is halfway between 0 and 90.
  EXPECT_NEAR(r.body->transform().localEulerAngles().z, 45.f, 0.01f);

  r.anim->setTrigger("kick");
  r.frames(15);  // enters Kick on the first of these: 15 frames = 0.25 s into it
  // At 0.25 s the position is halfway from 0 to 2. One frame moves it by about 0.067, so the
  // tolerance of 0.05 would catch being a frame early or late.
  EXPECT_NEAR(r.body->transform().localPosition().y, 1.0f, 0.05f);
  EXPECT_EQ(r.bodySprite->color, (Color{1, 0, 0, 1})) << "colour track on the child's sprite";
  EXPECT_NEAR(r.probe->glow, 0.5f, 0.05f) << "Type.field track";
  r.frames(20);
  // 35 frames are past the end of Kick, so the animator has moved on to Fall. That state has no
  // clip and leaves the last value standing.
  EXPECT_NEAR(r.body->transform().localPosition().y, 2.f, 1e-5f) << "a clip played once holds its last key";
}

// A clip's tracks are bound to what they write when the clip starts; a target that goes
// (destroyed, or not there yet) is looked for again, so the track writes whatever stands there now.
TEST(AnimatorClips, TracksFindWhatTheyWriteAgainOnceItIsGone) {
  Rig r;
  r.anim->setTrigger("kick");
  r.frames(15);
  ASSERT_NEAR(r.probe->glow, 0.5f, 0.05f);
  ASSERT_EQ(r.bodySprite->color, (Color{1, 0, 0, 1}));

  // Both the child and the field's component replaced while the clip plays.
  r.e.destroy(r.body);
  r.e.destroy(r.probe);
  r.frames(1);
  // The name matters: the track looks for its target by the path "Body", so this object takes the
  // old one's place.
  Object* body = r.e.createObject("Body", r.root);
  auto* sprite = body->addComponent<SpriteRenderer>();
  auto* probe = r.root->addComponent<AnimEventProbe>();
  r.frames(5);
  // By now 21 frames of Kick have run, 0.35 s, so y should be about 1.4 and glow about 0.7. Had
  // the clip started over with the new object, five frames would have brought y to only about
  // 0.33.
  EXPECT_GT(body->transform().localPosition().y, 1.2f) << "the new Body moves on with the clip";
  EXPECT_EQ(sprite->color, (Color{1, 0, 0, 1})) << "and takes the colour";
  EXPECT_GT(probe->glow, 0.6f) << "the new component's field is written";

  // A colour track on an object with nothing coloured warns once, and writes once it has something.
  LogCapture log;
  r.e.destroy(sprite);
  // Kick can be entered from any state, itself included, so the trigger restarts the clip while it
  // is still playing.
  r.anim->setTrigger("kick");  // starts the clip over
  r.frames(3);
  // Three frames went by with nothing to colour, yet there is one warning: the search is repeated
  // each frame, the complaint is not.
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 1u);
  auto* late = body->addComponent<SpriteRenderer>();
  r.frames(1);
  EXPECT_EQ(late->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 1u);
}

// A colour track writes what the object has first: a sprite's colour, else a shape's tint, else a
// colour field; one added later beside what it writes takes over.
TEST(AnimatorClips, AColourTrackMovesToASpriteOrShapeAddedLater) {
  const char* ctrl = R"({
    "states": [{"name": "Glow", "clip": "glow"}],
    "clips": {"glow": {"loop": true, "length": 1, "tracks": [{"path": "Lamp", "property": "color",
                       "keys": [{"time": 0, "value": "#ff0000"}]}]}}
  })";
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  // Each case says how to add the two components and where to find their colours. The lambdas
  // capture nothing, so they convert to these function pointers, and the casts hold because each
  // colour getter is paired with the matching adder.
  struct Case {
    const char* name;
    Component* (*first)(Object&);
    Color* (*firstColour)(Component&);
    Component* (*later)(Object&);
    Color* (*laterColour)(Component&);
  };
  auto shape = [](Object& o) -> Component* { return o.addComponent<ShapeRenderer>(); };
  auto shapeTint = [](Component& c) { return &static_cast<ShapeRenderer&>(c).tint; };
  const Case cases[] = {
      {"a sprite beside a shape", shape, shapeTint,
       [](Object& o) -> Component* { return o.addComponent<SpriteRenderer>(); },
       [](Component& c) { return &static_cast<SpriteRenderer&>(c).color; }},
      {"a shape beside a colour field", [](Object& o) -> Component* { return o.addComponent<TintProbe>(); },
       [](Component& c) { return &static_cast<TintProbe&>(c).color; }, shape, shapeTint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r(ctrl);
    // Created after the rig has started its clip, so the track finds its target only in a later
    // frame.
    Object* lamp = r.e.createObject("Lamp", r.root);
    Component* first = c.first(*lamp);
    r.frames(2);
    ASSERT_EQ(*c.firstColour(*first), red);
    // The first component is painted blue after this. If the track still wrote to it, the next
    // frame would turn it red again, so blue there and red here prove that the target has moved.
    Component* later = c.later(*lamp);
    *c.firstColour(*first) = blue;
    r.frames(1);
    EXPECT_EQ(*c.laterColour(*later), red) << "the one added later is written";
    EXPECT_EQ(*c.firstColour(*first), blue) << "and the first one no more";
  }
}

// A track that changes a layout field marks the element for the UI's layout pass (which lays out
// only what is marked); one that writes the value already there marks nothing.
TEST(AnimatorClips, ALayoutFieldTrackMarksTheElementWhenItChangesIt) {
  const char* ctrl = R"({
    "states": [{"name": "Slide", "clip": "slide"}],
    "clips": {"slide": {"length": 0.5, "tracks": [{"path": "Panel", "property": "RectTransform.anchoredPosition",
                        "keys": [{"time": 0, "value": [0, 0]}, {"time": 0.5, "value": [0, 100]}]}]}}
  })";
  registerUiComponents();
  Rig r(ctrl);
  Object* panel = r.e.createObject("Panel", r.root);
  auto* rt = panel->addComponent<RectTransform>();
  r.frames(1);
  // Drops the marks left by creating the panel and by the first frame, so that a mark seen later
  // comes from the frames in between.
  panel->transform().clearLayoutMarks();
  r.frames(15);
  // 16 frames are 0.267 s of the 0.5 s slide, and 100 × 0.267 / 0.5 gives 53.3.
  EXPECT_NEAR(rt->anchoredPosition().y, 53.3f, 0.1f);  // 16 frames of the 0.5 s slide
  EXPECT_TRUE(panel->transform().layoutMarked());
  // 46 frames in all, about 0.77 s, well past the end.
  r.frames(30);  // the clip ends and holds its last key
  panel->transform().clearLayoutMarks();
  r.frames(1);
  EXPECT_EQ(rt->anchoredPosition(), (Vec2{0, 100}));
  EXPECT_FALSE(panel->transform().layoutMarked()) << "the same value again changes nothing";
}

TEST(AnimatorEvents, CallNamedOperationsOnTheAnimatorsObject) {
  Rig r;
  r.anim->setTrigger("kick");
  r.frames(1);
  EXPECT_TRUE(r.probe->calls.empty());
  // 16 frames reach 0.267 s, past the event at 0.25 s and before the one at 0.5 s.
  r.frames(15);
  EXPECT_EQ(r.probe->calls, (std::vector<std::string>{"say:mid"}));
  r.frames(30);
  // The ping sits exactly at the clip's end, where the transition to Fall is also due. It must
  // still fire before the animator leaves the state.
  EXPECT_EQ(r.probe->calls, (std::vector<std::string>{"say:mid", "ping"})) << "each event once, in time order";
}

TEST(AnimatorEvents, LoopsFireEveryCycleAndMissingReceiversWarnOnce) {
  const char* ctrl = R"({
    "states": [{"name": "Spin", "clip": "spin"}],
    "clips": {"spin": {"loop": true, "length": 0.5,
                       "events": [{"time": 0, "operation": "ping"}, {"time": 0.25, "operation": "nobodyHasThis"}]}}
  })";
  // Set up before the rig, so warnings given while the controller is loaded and started would be
  // counted too.
  LogCapture log;
  Rig r(ctrl);
  r.frames(61);  // 1.0 s and a frame: cycles start at 0, 0.5 and 1.0
  EXPECT_EQ(r.probe->calls, (std::vector<std::string>{"ping", "ping", "ping"}));
  auto warnings = log.texts(LogLevel::Warning);
  // The event without a receiver is reached at 0.25 s and again at 0.75 s, but only the first time
  // is reported.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("nobodyHasThis"), std::string::npos);
}

// An event's receivers are found when its clip starts; components added or destroyed since (by
// code, or by an earlier receiver) are found or dropped as they would be by looking now.
TEST(AnimatorEvents, ReceiversAddedOrDestroyedWhileTheClipPlays) {
  const char* ctrl = R"({
    "states": [{"name": "Go", "clip": "go"}],
    "clips": {"go": {"length": 1, "events": [{"time": 0.25, "operation": "ping"},
                                             {"time": 0.25, "operation": "grow"},
                                             {"time": 0.25, "operation": "say", "arg": "after"},
                                             {"time": 0.5, "operation": "ping"}]}}
  })";
  Rig r(ctrl);
  // Kept outside the probes because some of them are destroyed before the test reads the result.
  std::vector<std::string> journal;
  r.probe->journal = &journal;
  r.probe->tag = "first";
  r.frames(1);  // the clip has started
  auto* added = r.root->addComponent<AnimEventProbe>();
  added->journal = &journal;
  added->tag = "added";
  added->dropOnPing = r.probe;  // its ping destroys the probe before it (already called)
  r.frames(15);                 // past 0.25
  // The ping reaches first and then added, which destroys first. grow therefore reaches added
  // alone and creates grown, and the last event finds both. Were grown called by the grow that
  // made it, it would add another probe in turn.
  EXPECT_EQ(journal, (std::vector<std::string>{"first.ping", "added.ping", "added.grow", "added.say:after",
                                               "grown.say:after"}))
      << "one added after the clip started is called; a destroyed one no more; one grown by an event "
         "is not called by that event, but by the next";

  const auto& comps = r.root->components();
  ASSERT_EQ(comps.size(), 3u) << "the animator, the added probe and the grown one";
  // Index 2 is the grown probe, which comes after added in the component order and so would be
  // pinged second.
  added->dropOnPing = comps[2].get();  // the later receiver of the same event
  journal.clear();
  // 31 frames reach 0.517 s. added is pinged first and destroys grown before its turn, so a list
  // of receivers gathered beforehand must be checked again before each call.
  r.frames(15);  // past 0.5
  EXPECT_EQ(journal, (std::vector<std::string>{"added.ping"})) << "destroyed by an earlier receiver of the event";
}

// An op that switches the animator's state, or takes its object away at once, ends the events
// of that step.
TEST(AnimatorEvents, AnOpThatSwitchesTheStateOrRemovesTheObjectEndsTheStep) {
  const char* ctrl = R"({
    "states": [{"name": "Go", "clip": "go"}, {"name": "Rest"}],
    "clips": {"go": {"length": 1, "events": [{"time": 0.25, "operation": "ping"},
                                             {"time": 0.25, "operation": "OP", "arg": "Rest"},
                                             {"time": 0.25, "operation": "say", "arg": "too late"}]}}
  })";
  for (std::string op : {"play", "vanish"}) {
    SCOPED_TRACE(op);
    std::string text = ctrl;
    // OP in capitals occurs once in the text, since "operation" is in small letters. play is an
    // operation of the animator itself and takes "Rest" as its state; vanish takes no argument.
    text.replace(text.find("OP"), 2, op);
    Rig r(text.c_str());
    LogCapture log;
    r.frames(16);
    if (op == "play") {
      EXPECT_EQ(r.anim->currentState(), "Rest");
      // ping came before the switch and is kept; the say at the same time comes after it and is
      // dropped, although its moment had been reached.
      EXPECT_EQ(r.probe->calls, (std::vector<std::string>{"ping"}));
    } else {
      // The probe and the animator went with their object, so only the engine can be asked here.
      EXPECT_EQ(r.e.find("veggo"), nullptr);
    }
    EXPECT_TRUE(log.texts(LogLevel::Warning).empty());
  }
}

TEST(Animator, ReactivationStartsOver) {
  Rig r;
  r.anim->setBool("Jump", true);
  r.frames(1);
  ASSERT_EQ(r.anim->currentState(), "Jump");
  r.root->setActive(false);
  r.root->setActive(true);
  // No frame has run since the object was switched back on, so the restart belongs to the
  // activation itself. Parameters go back to their defaults along with the state.
  EXPECT_EQ(r.anim->currentState(), "Idle");
  EXPECT_FALSE(r.anim->getBool("Jump"));
}

TEST(AnimationController, LoadErrorsNameTheFieldAndFilesAreCached) {
  struct Case {
    const char* json;
    const char* expect;
  };
  const Case cases[] = {
      {"[1]", "(root)"},
      {"{\"states\": []}", "states"},
      {"{\"version\": 2, \"states\": [{\"name\": \"A\"}]}", "version"},
      {"{\"states\": [{\"name\": \"A\", \"clip\": \"nope\"}]}", "states[0].clip"},
      {"{\"states\": [{\"name\": \"A\"}], \"transitions\": [{\"to\": \"B\"}]}", "transitions[0].to"},
      {"{\"states\": [{\"name\": \"A\"}], \"transitions\": [{\"to\": \"A\", \"conditions\": [{\"param\": \"x\", \"op\": "
       "\"true\"}]}]}",
       "transitions[0].conditions[0].param"},
      {"{\"parameters\": [{\"name\": \"n\", \"type\": \"int\"}], \"states\": [{\"name\": \"A\"}], \"transitions\": "
       "[{\"to\": \"A\", \"conditions\": [{\"param\": \"n\", \"op\": \"true\"}]}]}",
       "transitions[0].conditions[0].op"},
      {"{\"states\": [{\"name\": \"A\", \"clip\": \"c\"}], \"clips\": {\"c\": {\"tracks\": [{\"property\": \"position\", "
       "\"keys\": [{\"time\": 0, \"value\": 1}]}]}}}",
       "clips.c.tracks[0].keys[0].value"},
      {"{\"states\": [{\"name\": \"A\", \"clip\": \"c\"}], \"clips\": {\"c\": {\"tracks\": [{\"property\": \"wobble\", "
       "\"keys\": [{\"time\": 0, \"value\": 1}]}]}}}",
       "clips.c.tracks[0].property"},
      {"{\"parameters\": [{\"name\": \"a\"}, {\"name\": \"a\"}], \"states\": [{\"name\": \"A\"}]}", "parameters[1].name"},
      {"not json", "not valid JSON"},
  };
  // Each text has one mistake. The error must name both the file and the path to the field, with
  // list positions counted from 0, as in transitions[0].conditions[0].op.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(AnimationController::parse(c.json, "bad.json", error), nullptr) << c.json;
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << "want '" << c.expect << "' in: " << error;
  }

  auto dir = std::filesystem::temp_directory_path() / "veggo_anim_test_assets";
  std::filesystem::create_directories(dir / "anim");
  std::ofstream(dir / "anim/spin.json") << R"({"states": [{"name": "A"}]})";
  std::ofstream(dir / "anim/broken.json") << R"({"states": 3})";
  setAssetSearchPaths({dir});
  auto a = AnimationController::load("anim/spin");
  ASSERT_NE(a, nullptr);
  // The shared pointers are equal, so the second load returns the same controller object and not
  // an equal copy.
  EXPECT_EQ(AnimationController::load("anim/spin"), a);
  EXPECT_EQ(AnimationController::load("spin"), AnimationController::load("anim/spin")) << "the anim/ prefix is optional";
  {
    LogCapture log;
    EXPECT_EQ(AnimationController::load("anim/broken"), nullptr);
    // The failure is remembered as well: the second request returns null again without another
    // message.
    EXPECT_EQ(AnimationController::load("anim/broken"), nullptr);
    EXPECT_EQ(log.texts(LogLevel::Error).size(), 1u) << "one error per file, not per use";
  }
  // An animator naming a controller asset loads it at creation.
  registerProbe();
  Engine e;
  Object* o = e.constructObject("o");
  // Set before finishConstruction, because the asset is loaded when the animator is created.
  o->addComponent<Animator>()->controller = {"anim/spin"};
  e.finishConstruction(o);
  EXPECT_EQ(o->getComponent<Animator>()->currentState(), "A");
  std::filesystem::remove_all(dir);
}

// ------------------------------------------------------------------ particles

namespace {

// Returns an emitter that makes nothing by itself: with playOnAwake off and the rate at 0,
// particles come only from what a test asks for. The engine owns it, so the pointer is good only
// as long as e.
ParticleSystem* makeEmitter(Engine& e, bool playOnAwake = false) {
  registerAnimComponents();
  Object* o = e.constructObject("fx");
  auto* ps = o->addComponent<ParticleSystem>();
  ps->playOnAwake = playOnAwake;
  // Equal ends of the range give a fixed lifetime of one second.
  ps->startLifetime = {1.f, 1.f};
  ps->emissionRate = 0;
  e.finishConstruction(o);
  return ps;
}

}  // namespace

TEST(ParticleSystem, EmitCountsRespectTheCap) {
  struct Case {
    int emit, cap, want;
  };
  const Case cases[] = {{5, 1000, 5}, {100, 30, 30}, {0, 10, 0}, {-3, 10, 0}};
  for (const Case& c : cases) {
    Engine e;
    auto* ps = makeEmitter(e);
    // The cap is set before emitting. 100 into 30 stops at 30, and a negative request counts as
    // none.
    ps->maxParticles = c.cap;
    ps->emit(c.emit);
    EXPECT_EQ(ps->particleCount(), c.want) << c.emit << " into " << c.cap;
  }
}

TEST(ParticleSystem, ParticlesExpireAtTheEndOfTheirLifetime) {
  Engine e;
  auto* ps = makeEmitter(e);
  ps->startLifetime = {0.5f, 1.f};
  ps->emit(50);
  for (int i = 0; i < 29; ++i) e.frame(kFrame);  // 0.48 s: none is that short
  EXPECT_EQ(ps->particleCount(), 50);
  for (int i = 0; i < 21; ++i) e.frame(kFrame);  // 0.83 s: about two thirds gone
  // At 50 frames, 0.83 s, those with lifetimes below that are gone. That leaves about 17 of 50,
  // and the wide bounds allow for the random spread.
  EXPECT_LT(ps->particleCount(), 40);
  EXPECT_GT(ps->particleCount(), 5);
  for (int i = 0; i < 12; ++i) e.frame(kFrame);  // 1.03 s
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, EmissionRateDurationAndStop) {
  Engine e;
  auto* ps = makeEmitter(e);
  ps->emissionRate = 20;
  ps->duration = 0.5f;
  ps->looping = false;
  ps->burstCount = 4;
  // Far longer than the test, so nothing expires and the count equals what was emitted.
  ps->startLifetime = {10, 10};
  EXPECT_FALSE(ps->isPlaying());
  ps->play();
  EXPECT_EQ(ps->particleCount(), 4) << "the burst comes at once";
  for (int i = 0; i < 60; ++i) e.frame(kFrame);
  // A full second has passed, but the rate applies only during the 0.5 s duration: 20 × 0.5 = 10
  // on top of the burst.
  EXPECT_EQ(ps->particleCount(), 4 + 10) << "20 per second for half a second";
  EXPECT_TRUE(ps->isPlaying()) << "an ended cycle plays on while particles live";
  // With true the living particles are removed too, so the count drops to 0 without waiting for
  // their lifetimes to end.
  ps->stop(true);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, SameSeedSameParticlesAndDrawnByTheRenderer) {
  auto run = [](uint64_t seed) {
    Engine e;
    // Seeded before anything is emitted, because the particles take their varying values from the
    // engine's generator.
    e.random().setSeed(seed);
    auto* ps = makeEmitter(e);
    ps->gravityModifier = 1;
    ps->startSpeed = {1, 4};
    ps->colorOverLifetime = {{1, 1, 1, 1}, {1, 1, 1, 0}};
    ps->emit(20);
    for (int i = 0; i < 10; ++i) e.frame(kFrame);
    Renderer* r = Renderer::of(e);
    r->collect(e);
    // Positions are copied out because the engine and its renderer end with this call. Comparing
    // the drawn vertices covers both the simulation and what the renderer is given.
    std::vector<Vec2> out;
    for (const auto& item : r->items())
      for (const auto& v : item.vertices) out.push_back(v.position);
    return out;
  };
  auto a = run(7), b = run(7), c = run(8);
  // Two empty lists would also be equal, so it must first be certain that something was drawn.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}
