/*
 * Checks that validate() returns an empty list for consistent bookkeeping and, for each kind of
 * damage, a message naming the object concerned. An accessor struct hands out references to
 * private fields, so a test can break one link and put it back while everything else stays as it
 * was. The table of faults gives each row a fresh room and goes through validate, break, validate,
 * mend, validate. The other tests cover a destruction overtaken by an immediate scene load and the
 * check that ends a frame where kChecks is set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/tween/tween.h"

namespace eng {

// Breaks the engine's bookkeeping on purpose, to show that validate sees each fault.
struct BookkeepingTestAccess {
  // Hands out the pointer itself, so assigning through it moves no entry between the children
  // lists: the two ends of the link then disagree, which is the fault wanted.
  static Object*& parent(Object& o) { return o.parent_; }
  static std::vector<Object*>& children(Object& o) { return o.children_; }
  static bool& activeSelf(Object& o) { return o.activeSelf_; }
  static bool& marked(Object& o) { return o.destroyMarked_; }
  static bool& firstFramePending(Component& c) { return c.firstFramePending_; }
  static Object*& object(Component& c) { return c.object_; }
  static std::vector<Ref<Component>>& frameOrder(Engine& e) { return e.frameOrder_; }
  static std::vector<Ref<Object>>& destroyQueue(Engine& e) { return e.destroyQueue_; }
  // Calls the engine's per-type list hook alone. The component stays attached to its object, so
  // lists and objects differ until joinTypedLists puts it back.
  static void leaveTypedLists(Engine& e, Component& c) { e.typedRemoved(c); }
  static void joinTypedLists(Engine& e, Component& c) { e.typedAttached(c); }
  static bool& entered(Tween& t) { return t.entered_; }
};

namespace {

using Access = BookkeepingTestAccess;

struct Ticker : Component {
  int frames = 0;
  void onFrame() override { ++frames; }
};

// Shelf (#1) with Jar (#2) under it, Table (#3) beside; Jar has a ticker that has run a frame.
struct Room {
  // Members are initialised in declaration order, so the engine must stay first and Shelf must
  // precede Jar. The ids #1 to #3 follow from the order of creation and are written into the
  // expected messages; another createObject in between would change them.
  Engine e;
  Tweens* tweens = e.addSubsystem<Tweens>();
  Object* shelf = e.createObject("Shelf");
  Object* jar = e.createObject("Jar", shelf);
  Object* table = e.createObject("Table");
  Ticker* ticker = jar->addComponent<Ticker>();
  Room() {
    // Gets the ticker past its first frame, so a pending first frame can later be faked. It also
    // makes the next frame number 2, which the death test expects in its message.
    e.frame(1 / 60.f);
    e.findComponents<Ticker>();  // builds the per-type list, kept up to date from here on
  }
};

// Matches a part of a message, so a fault may report more than the texts listed for it.
bool mentions(const std::vector<std::string>& problems, const std::string& what) {
  return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p.find(what) != std::string::npos; });
}

std::string joined(const std::vector<std::string>& problems) {
  std::string s;
  for (const auto& p : problems) s += "\n  " + p;
  return s;
}

// Each fault, made by hand, is reported naming the object it concerns; mended, the check is quiet.
TEST(Validate, ReportsEachBrokenPieceOfBookkeepingNamingTheObject) {
  // mend must undo make completely, because the row ends by requiring an empty list. Each text in
  // reported has to appear after make.
  struct Fault {
    const char* what;
    std::function<void(Room&)> make, mend;
    std::vector<std::string> reported;
  };
  // The first row expects two messages because a wrong parent shows from both ends: Table, now
  // Jar's parent, does not list Jar, while Shelf still lists a child that points to Table.
  // Emptying Shelf's list breaks one end only. Re-adding the ticker at the back of the frame order
  // is a full repair, since it is the only component the room adds. Making Shelf inactive is
  // reported at Jar, whose ticker sits below it.
  const Fault faults[] = {
      {"a parent link pointing elsewhere", [](Room& r) { Access::parent(*r.jar) = r.table; },
       [](Room& r) { Access::parent(*r.jar) = r.shelf; },
       {"object 'Jar' (#2) is not once among its parent's children", "object 'Shelf' (#1) lists a child that is not its own"}},
      {"a child missing from its parent's list", [](Room& r) { Access::children(*r.shelf).clear(); },
       [](Room& r) { Access::children(*r.shelf).push_back(r.jar); },
       {"object 'Jar' (#2) is not once among its parent's children"}},
      {"a component twice in the frame order", [](Room& r) { Access::frameOrder(r.e).emplace_back(r.ticker); },
       [](Room& r) { Access::frameOrder(r.e).pop_back(); },
       {"the frame order holds a component of 'Jar' (#2) twice"}},
      {"a component dropped from the frame order",
       [](Room& r) { std::erase(Access::frameOrder(r.e), Ref<Component>(r.ticker)); },
       [](Room& r) { Access::frameOrder(r.e).emplace_back(r.ticker); },
       {"a component of 'Jar' (#2) lost its place in the frame order"}},
      {"an unmarked object in the destroy queue", [](Room& r) { Access::destroyQueue(r.e).emplace_back(r.table); },
       [](Room& r) { Access::destroyQueue(r.e).pop_back(); },
       {"the destroy queue holds 'Table' (#3), which is not marked"}},
      {"a mark with no place in the destroy queue", [](Room& r) { Access::marked(*r.table) = true; },
       [](Room& r) { Access::marked(*r.table) = false; },
       {"object 'Table' (#3) is marked for destruction but not queued"}},
      {"a per-type list behind the components", [](Room& r) { Access::leaveTypedLists(r.e, *r.ticker); },
       [](Room& r) { Access::joinTypedLists(r.e, *r.ticker); },
       {"a per-type component list differs from the components at a component of 'Jar' (#2)"}},
      {"a component left activated on an object made inactive", [](Room& r) { Access::activeSelf(*r.shelf) = false; },
       [](Room& r) { Access::activeSelf(*r.shelf) = true; },
       {"a component of 'Jar' (#2) is still activated while inactive or disabled"}},
      {"a first frame awaited but not queued", [](Room& r) { Access::firstFramePending(*r.ticker) = true; },
       [](Room& r) { Access::firstFramePending(*r.ticker) = false; },
       {"a component of 'Jar' (#2) waits for its first frame but is not queued"}},
      {"a component naming another object", [](Room& r) { Access::object(*r.ticker) = r.table; },
       [](Room& r) { Access::object(*r.ticker) = r.jar; }, {"a component of 'Jar' (#2) names another object"}},
      {"a pending tween marked as seen by an update",
       [](Room& r) { Access::entered(r.tweens->delayedCall(1.f, [] {}).setId("Blink")) = true; },
       [](Room& r) { r.tweens->kill("Blink"); },
       {"tweens: tween 'Blink' is pending but was seen by an update"}},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    Room r;
    // A failed ASSERT leaves the whole test, so a room that starts out broken is not mistaken for
    // the row's own fault.
    ASSERT_EQ(r.e.validate(), std::vector<std::string>{}) << "before the fault";
    f.make(r);
    const std::vector<std::string> problems = r.e.validate();
    for (const std::string& want : f.reported) EXPECT_TRUE(mentions(problems, want)) << want << ", got:" << joined(problems);
    f.mend(r);
    // The row is recognised by the word "tween" in its label, so that word has to stay there.
    if (std::string(f.what).find("tween") != std::string::npos) r.e.frame(1 / 60.f);  // the killed tween leaves its list
    EXPECT_EQ(r.e.validate(), std::vector<std::string>{}) << "mended";
  }
}

// A destruction still queued when a scene load made at once takes its object (a handler may load
// a scene at once) is dropped with it: the queue never reaches what is gone.
TEST(Validate, AQueuedDestructionOvertakenByASceneLoadIsDropped) {
  struct Case {
    const char* what;
    std::function<void(Engine&, Object&)> queue;
  };
  // The queued entry is in turn the object, its child and its component, all of which the load
  // removes.
  const Case cases[] = {
      {"an object", [](Engine& e, Object& o) { e.destroy(&o); }},
      {"a child", [](Engine& e, Object& o) { e.destroy(o.children().front()); }},
      {"a component", [](Engine& e, Object& o) { e.destroy(o.components().front().get()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine e;
    // Ignores the scene name and builds one object with a ticker, whose count later shows whether
    // the new scene is being run.
    e.setSceneBuilder([](Engine& en, const std::string&) {
      en.createObject("Fresh")->addComponent<Ticker>();
      return true;
    });
    Object* old = e.createObject("Old");
    old->addComponent<Ticker>();
    e.createObject("Child", old)->addComponent<Ticker>();
    e.frame(1 / 60.f);
    // No frame runs between this and the load, so the destruction is still waiting when its target
    // goes.
    c.queue(e, *old);
    ASSERT_TRUE(e.loadSceneNow("Next"));
    EXPECT_EQ(e.validate(), std::vector<std::string>{}) << "queued, its object gone";
    e.frame(1 / 60.f);
    EXPECT_EQ(e.validate(), std::vector<std::string>{}) << "after the frame";
    ASSERT_NE(e.find("Fresh"), nullptr);
    // Exactly one frame has run since the load, so 1 shows the new ticker was neither skipped nor
    // run twice.
    EXPECT_EQ(e.find("Fresh")->getComponent<Ticker>()->frames, 1);
  }
}

// Where the checks are built in, a frame ends by checking the bookkeeping and stops the program
// at the first fault with a message naming it.
TEST(ValidateDeathTest, AFrameStopsAtABrokenInvariantNamingTheObject) {
  if constexpr (!kChecks) GTEST_SKIP() << "the checks are built in debug builds and with VEGGO_CHECKS only";
  // In this style the child process starts the test program again and makes the room and the fault
  // anew, instead of continuing from a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Room r;
  Access::frameOrder(r.e).emplace_back(r.ticker);
  // The pattern is a regular expression, hence the escaped brackets around the id. The frame is
  // number 2 because the room's constructor ran the first.
  EXPECT_DEATH(r.e.frame(1 / 60.f),
               "engine invariant broken at .*: after frame 2: the frame order holds a component of 'Jar' \\(#2\\) twice");
}

}  // namespace
}  // namespace eng
