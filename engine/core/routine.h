#pragma once
// Timed routines as C++20 coroutines. A routine function returns eng::Routine and waits with
//   co_await eng::waitSeconds(0.3f);      scaled game time
//   co_await eng::waitRealSeconds(1.f);   real time, ignores the time scale
//   co_await eng::nextFrame();
// Start it with Component::startRoutine(); the owning component's engine drives it.

#include <exception>
#include <utility>

#include "engine/core/coroutine.h"

namespace eng {

enum class WaitKind { None, Scaled, Real, Frame };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double seconds = 0;
    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }

 private:
  Handle h_;
};

struct WaitAwaiter {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = kind;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};

inline WaitAwaiter waitSeconds(double s) { return {WaitKind::Scaled, s}; }
inline WaitAwaiter waitRealSeconds(double s) { return {WaitKind::Real, s}; }
inline WaitAwaiter nextFrame() { return {WaitKind::Frame, 0}; }

}  // namespace eng
