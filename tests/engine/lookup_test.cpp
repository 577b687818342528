// Typed lookups (getComponent, findComponent(s), subsystem) answer as a dynamic_cast would, in
// creation order, while components and objects come and go; trace sinks take the types they ask for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/trace.h"

using namespace eng;

namespace {

struct Shape : Component {};
struct Round : Shape {};
struct Square : Shape {};
struct Plain : Component {};
struct Ticker : Subsystem {};
struct FastTicker : Ticker {};

}  // namespace

TEST(Lookups, FollowTypesOrderAndChanges) {
  Engine e;
  Object* first = e.createObject("first");
  Object* second = e.createObject("second");
  Round* r1 = first->addComponent<Round>();
  Plain* p = second->addComponent<Plain>();

  EXPECT_EQ(e.findComponents<Shape>(), (std::vector<Shape*>{r1}));
  EXPECT_EQ(e.findComponent<Component>(), r1);
  EXPECT_EQ(second->getComponent<Shape>(), nullptr);
  EXPECT_EQ(second->getComponent<Plain>(), p);

  // Added after the lists were asked for: seen at once, in object creation order.
  Square* s = second->addComponent<Square>();
  Round* r2 = first->addComponent<Round>();
  EXPECT_EQ(e.findComponents<Shape>(), (std::vector<Shape*>{r1, r2, s}));
  EXPECT_EQ(e.findComponents<Round>(), (std::vector<Round*>{r1, r2}));
  EXPECT_EQ(second->getComponent<Shape>(), s);
  EXPECT_EQ(first->getComponents<Shape>(), (std::vector<Shape*>{r1, r2}));

  // A disabled component: findComponent skips it, findComponents keeps it (as before).
  r1->setEnabled(false);
  EXPECT_EQ(e.findComponent<Shape>(), r2);
  EXPECT_EQ(e.findComponents<Shape>().size(), 3u);
  r1->setEnabled(true);

  // An inactive object only with includeInactive.
  first->setActive(false);
  EXPECT_EQ(e.findComponents<Shape>(), (std::vector<Shape*>{s}));
  EXPECT_EQ(e.findComponents<Shape>(true), (std::vector<Shape*>{r1, r2, s}));
  first->setActive(true);

  // Destroyed: gone at once from the searches, and from memory at the end of the frame.
  e.destroy(r2);
  EXPECT_EQ(e.findComponents<Shape>(), (std::vector<Shape*>{r1, s}));
  e.destroy(second);
  e.frame(1 / 60.f);
  EXPECT_EQ(e.findComponents<Shape>(), (std::vector<Shape*>{r1}));
  EXPECT_EQ(e.findComponents<Plain>(), std::vector<Plain*>{});
  Object* third = e.createObject("third");
  Square* s2 = third->addComponent<Square>();
  EXPECT_EQ(e.findComponents<Shape>(), (std::vector<Shape*>{r1, s2}));

  std::vector<Shape*> out{nullptr, nullptr, nullptr};
  e.findComponents(out);
  EXPECT_EQ(out, (std::vector<Shape*>{r1, s2})) << "the caller's vector is cleared first";
}

TEST(Lookups, SubsystemsByBaseOrOwnType) {
  Engine e;
  EXPECT_EQ(e.subsystem<Ticker>(), nullptr);
  FastTicker* f = e.addSubsystem<FastTicker>();
  EXPECT_EQ(e.subsystem<Ticker>(), f);
  EXPECT_EQ(e.subsystem<FastTicker>(), f);
}

TEST(TraceSinks, TakeOnlyTheTypesTheyAskFor) {
  std::vector<std::string> got;
  Trace::setSink([&](const std::string& type, nlohmann::json) { got.push_back(type); }, {"finish", "fail"});
  EXPECT_TRUE(Trace::enabled());
  EXPECT_TRUE(Trace::wants("finish"));
  EXPECT_FALSE(Trace::wants("step"));
  EXPECT_TRUE(Trace::heard("finish"));
  EXPECT_FALSE(Trace::heard("step")) << "a record nobody takes may be left unbuilt";
  Trace::emit("step", {{"x", 1}});
  Trace::emit("fail");
  EXPECT_EQ(got, (std::vector<std::string>{"fail"}));

  Trace::setSink([&](const std::string& type, nlohmann::json) { got.push_back(type); });
  EXPECT_TRUE(Trace::wants("step"));
  Trace::emit("step");
  EXPECT_EQ(got.back(), "step");

  Trace::setSink({});
  EXPECT_FALSE(Trace::enabled());
  EXPECT_FALSE(Trace::wants("finish"));
  EXPECT_FALSE(Trace::heard("finish"));

  // The watcher is told every type, sink or not: every record is heard while it is there.
  std::vector<std::string> watched;
  Trace::setWatcher([&](const std::string& type) { watched.push_back(type); });
  EXPECT_TRUE(Trace::heard("step"));
  Trace::emit("step");
  EXPECT_EQ(watched, (std::vector<std::string>{"step"}));
  Trace::setWatcher({});
  EXPECT_FALSE(Trace::heard("step"));
}
