#pragma once
// Observable values: subscribers get the current value at once and then every change.
//
//   ObservableInt coins{0};
//   Subscription s = coins.subscribe([](const int& v) { ... });   // called now with 0
//   coins = 5;   // notifies; assigning 5 again does not
//
// A Subscription ends when it is destroyed or disposed. addTo(owner) hands it to a component
// instead: it then ends with that component's destruction (including a scene load).
// Subscribers may subscribe, unsubscribe and assign during a notification: a subscription
// made during one is not called by it (it got the value when it subscribed); one ended during
// it is not called any more; an assignment inside it starts a new round, and the rest of the
// outer round is skipped, so every subscriber ends on the newest value.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {

namespace detail {
struct SubscriptionSlot {
  bool active = true;
  bool owned = false;  // handed to a component by Subscription::addTo
  Ref<Component> owner;
  bool live() const { return active && (!owned || owner); }
};
}  // namespace detail

class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::weak_ptr<detail::SubscriptionSlot> slot) : slot_(std::move(slot)) {}
  Subscription(Subscription&& o) noexcept : slot_(std::exchange(o.slot_, {})) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      dispose();
      slot_ = std::exchange(o.slot_, {});
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { dispose(); }

  void dispose() {
    if (auto s = slot_.lock()) s->active = false;
    slot_.reset();
  }
  // Still delivering: not disposed, its owner (if any) alive, its observable alive.
  bool active() const {
    auto s = slot_.lock();
    return s && s->live();
  }
  // Ends the subscription with `owner`'s destruction instead of this handle's; the handle
  // lets go (destroying it no longer unsubscribes).
  void addTo(Component& owner) {
    if (auto s = slot_.lock()) {
      s->owned = true;
      s->owner = &owner;
      if (!owner.destroyMarked()) {
        slot_.reset();
        return;
      }
      s->active = false;  // an owner already on its way out gets nothing more
    }
    slot_.reset();
  }

 private:
  std::weak_ptr<detail::SubscriptionSlot> slot_;
};

template <class T>
class Observable {
 public:
  using Callback = std::function<void(const T&)>;

  Observable() : state_(std::make_shared<State>()) {}
  explicit Observable(T initial) : state_(std::make_shared<State>()) { state_->value = std::move(initial); }
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  const T& value() const { return state_->value; }
  operator const T&() const { return state_->value; }  // NOLINT: reads like the value

  // Notifies only when the new value differs (operator!=).
  void set(T v) {
    if (!(state_->value != v)) return;
    state_->value = std::move(v);
    notify(state_);
  }
  Observable& operator=(T v) {
    set(std::move(v));
    return *this;
  }

  // Calls fn with the current value now, then after every change.
  Subscription subscribe(Callback fn) {
    if (!fn) return {};
    prune(*state_);
    auto slot = std::make_shared<Slot>();
    slot->fn = std::move(fn);
    state_->slots.push_back(slot);
    std::weak_ptr<detail::SubscriptionSlot> weak = slot;
    Subscription sub(weak);
    auto keep = state_;  // the callback may destroy this observable's owner
    T now = keep->value;
    slot->fn(now);
    return sub;
  }
  // Live subscriptions (owner gone or disposed ones no longer count).
  size_t subscriberCount() const {
    size_t n = 0;
    for (auto& s : state_->slots)
      if (s->live()) ++n;
    return n;
  }

 private:
  struct Slot : detail::SubscriptionSlot {
    Callback fn;
  };
  struct State {
    T value{};
    std::vector<std::shared_ptr<Slot>> slots;
    uint64_t version = 0;
  };

  static void prune(State& st) {
    std::erase_if(st.slots, [](const std::shared_ptr<Slot>& s) { return !s->live(); });
  }

  static void notify(std::shared_ptr<State> st) {
    uint64_t round = ++st->version;
    T v = st->value;
    auto slots = st->slots;  // joiners wait for the next change
    for (auto& s : slots) {
      if (!s->live()) continue;
      s->fn(v);
      if (st->version != round) return;  // a newer value went out to everyone
    }
    prune(*st);
  }

  std::shared_ptr<State> state_;
};

using ObservableInt = Observable<int>;
using ObservableFloat = Observable<float>;
using ObservableBool = Observable<bool>;

}  // namespace eng
