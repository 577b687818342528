/*
 * Tests observable integers and the lifetime of their subscriptions. A subscriber gets the current
 * value while it subscribes, then one call per change, for as long as its handle or the component
 * that took the handle over lives. The later tests change the subscriber list or the value from
 * inside a callback, where the order of subscription decides who hears what.
 */
#include "engine/reactive/reactive.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/engine.h"

namespace eng {
namespace {

TEST(ObservableTest, SubscribingDeliversTheCurrentValueAtOnce) {
  ObservableInt coins{120};
  std::vector<int> seen;
  Subscription s = coins.subscribe([&](const int& v) { seen.push_back(v); });
  EXPECT_EQ(seen, std::vector<int>{120});
}

TEST(ObservableTest, AssigningNotifiesOnlyOnChange) {
  ObservableInt coins{0};
  std::vector<int> seen;
  Subscription s = coins.subscribe([&](const int& v) { seen.push_back(v); });
  // Each value is compared with the current one, not with all earlier ones, so the last 5 is
  // reported again after 6, while the repeats and the set(5) are silent.
  for (int v : {5, 5, 6, 6, 5}) coins = v;
  coins.set(5);
  EXPECT_EQ(seen, (std::vector<int>{0, 5, 6, 5}));
  EXPECT_EQ(coins.value(), 5);
}

TEST(ObservableTest, SubscriptionEndsWhenItsHandleGoes) {
  ObservableInt v{0};
  int calls = 0;
  {
    Subscription s = v.subscribe([&](const int&) { ++calls; });
    v = 1;
  }
  v = 2;
  Subscription moved = v.subscribe([&](const int&) { ++calls; });
  Subscription target;
  // Ownership passes to target, so the subscription must survive the move and end at
  // target.dispose(), before 4 is assigned.
  target = std::move(moved);
  v = 3;
  target.dispose();
  v = 4;
  EXPECT_EQ(calls, 2 + 2);  // first: initial + 1; second: initial + 3
  EXPECT_EQ(v.subscriberCount(), 0u);
}

TEST(ObservableTest, SubscriptionEndsWithItsOwnerComponent) {
  struct Label : Component {
    std::vector<int> shown;
  };
  Engine engine;
  ObservableInt coins{1};
  Object* o = engine.createObject("label");
  auto* label = o->addComponent<Label>();
  // The callback keeps a bare pointer into the component, so it must not run once the label is
  // destroyed.
  std::vector<int>* shown = &label->shown;
  coins.subscribe([shown](const int& v) { shown->push_back(v); }).addTo(*label);
  coins = 2;
  EXPECT_EQ(label->shown, (std::vector<int>{1, 2}));
  EXPECT_EQ(coins.subscriberCount(), 1u);

  engine.destroy(o);
  engine.frame(1 / 60.f);
  EXPECT_EQ(coins.subscriberCount(), 0u);
  coins = 3;  // would write into the destroyed label
  EXPECT_EQ(coins.value(), 3);
}

TEST(ObservableTest, SubscribersMayUnsubscribeAndSubscribeDuringANotification) {
  ObservableInt v{0};
  std::vector<std::string> calls;
  // late lives outside the callback because a local handle would end its subscription on return.
  std::optional<Subscription> first, late;
  Subscription second;
  first = v.subscribe([&](const int& x) {
    calls.push_back("first " + std::to_string(x));
    if (x == 1) {
      second.dispose();  // not called in this round
      late = v.subscribe([&](const int& y) { calls.push_back("late " + std::to_string(y)); });
    }
  });
  second = v.subscribe([&](const int& x) { calls.push_back("second " + std::to_string(x)); });
  // Drops the two initial deliveries of 0, leaving just the round for 1.
  calls.clear();
  v = 1;
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "late 1"}));
}

TEST(ObservableTest, ASubscriberThatAssignsLeavesEveryoneOnTheNewestValue) {
  ObservableInt v{0};
  // clamp subscribes first, so its nested assignment of 10 reaches the later subscriber before the
  // outer round for 50 gets there.
  Subscription clamp = v.subscribe([&](const int& x) {
    if (x > 10) v = 10;
  });
  std::vector<int> seen;
  Subscription after = v.subscribe([&](const int& x) { seen.push_back(x); });
  v = 50;
  EXPECT_EQ(v.value(), 10);
  EXPECT_EQ(seen, (std::vector<int>{0, 10})) << "the stale 50 never reaches a later subscriber";
}

TEST(ObservableTest, ASubscriberMayEndItself) {
  ObservableInt v{0};
  Subscription self;
  int calls = 0;
  self = v.subscribe([&](const int& x) {
    ++calls;
    // The initial call with 0 runs before self is assigned, hence the test for 1. The calls
    // counted are those for 0 and 1.
    if (x == 1) self.dispose();
  });
  v = 1;
  v = 2;
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace eng
