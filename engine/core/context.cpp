#include "engine/core/context.h"

#include <algorithm>
#include <atomic>

namespace eng {
namespace {

// The current pointer and the list it falls back on; see context.h.
Context* g_current = nullptr;

// Never destroyed either: a context may go after the statics at exit.
std::vector<Context*>& liveList() {
  static auto* v = new std::vector<Context*>;
  return *v;
}

// Outside any engine: command-line checks, tools, tests that make no engine. Never destroyed, so
// code running at exit still has somewhere to log.
Context& root() {
  static Context* r = new Context(Context::Fresh{});
  return *r;
}

}  // namespace

size_t Context::newSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

Context::Context(Fresh) {
  liveList().push_back(this);
  g_current = this;
}

Context::Context() {
  const Context& from = current();
  parts_.resize(from.parts_.size());
  for (size_t i : from.order_) {
    if (auto copy = from.parts_[i]->inherit()) {
      parts_[i] = std::move(copy);
      order_.push_back(i);
    }
  }
  liveList().push_back(this);
  g_current = this;
}

Context::~Context() {
  // Records go in reverse order of making: a record made later may use an earlier one.
  {
    Use use(*this);
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) parts_[*it].reset();
  }
  auto& v = liveList();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (g_current == this) g_current = v.empty() ? nullptr : v.back();
}

Context& Context::current() { return g_current ? *g_current : root(); }

const std::vector<Context*>& Context::live() { return liveList(); }

Context::Use::Use(Context& c) : previous_(g_current) { g_current = &c; }
Context::Use::~Use() {
  // The previous context may have gone meanwhile (an engine destroyed inside the scope).
  const auto& v = liveList();
  g_current = std::find(v.begin(), v.end(), previous_) != v.end() ? previous_ : (v.empty() ? nullptr : v.back());
}

}  // namespace eng
