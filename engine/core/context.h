#pragma once
// The engine context: everything the engine and the game would otherwise keep per process (log
// and trace sinks, the device, folders, the layer table, materials, fonts, drawing hooks, the
// component registry, content caches, the game's single-instance slots). Each module keeps its
// own state record in the context, made on first use; nothing of it lives in a static.
//
// Every Engine owns one and makes it current while it works (its frame, scene loads, clearing),
// so two engines side by side in one process share nothing. A context made while another is
// current starts from that one's settings (a record that says `static constexpr bool kInherited
// = true`: folders, device, log echo and sinks, trace sink, component types, drawing hooks), so
// what a program configures before it makes its engine holds in it; everything else starts
// empty. Code that runs outside any engine (command-line checks, tools) uses the root context.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/ref.h"

namespace eng {

class Engine;

class Context {
 public:
  // A context starting from the current one's inherited settings; it becomes current.
  Context();
  // A context starting from the defaults; it becomes current (the root context).
  struct Fresh {};
  explicit Context(Fresh);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The context in use. This is the one current pointer of the engine: static reads that keep
  // their form (Log::info, Physics::layerFromName, BottleControl::Instance ...) resolve through
  // it. It is a plain pointer, not per thread: an engine runs on one thread, and the tools run
  // game copies in forked processes.
  static Context& current();

  // The engine owning this context, if any.
  Engine* engine() const { return engine_; }

  // This module's record, made on first use.
  template <class T>
  T& state() {
    const size_t i = slotOf<T>();
    if (i >= parts_.size()) parts_.resize(i + 1);
    if (!parts_[i]) {
      parts_[i] = std::make_unique<Part<T>>();
      order_.push_back(i);
    }
    return static_cast<Part<T>*>(parts_[i].get())->value;
  }

  // Makes `c` current until the end of the scope.
  class Use {
   public:
    explicit Use(Context& c);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    Context* previous_;
  };

  // Every live context, oldest first (a log sink removed is removed from each copy).
  static const std::vector<Context*>& live();

 private:
  friend class Engine;
  struct PartBase {
    virtual ~PartBase() = default;
    // A copy for a context made from this one, or null when the record starts empty there.
    virtual std::unique_ptr<PartBase> inherit() const = 0;
  };
  template <class T>
  struct Part : PartBase {
    Part() = default;
    explicit Part(const T& v) : value(v) {}
    T value{};
    std::unique_ptr<PartBase> inherit() const override {
      if constexpr (requires { T::kInherited; }) {
        if constexpr (T::kInherited) return std::make_unique<Part<T>>(value);
      }
      return nullptr;
    }
  };
  static size_t newSlot();
  // Type numbering is fixed for the whole process; it is a key, not state.
  template <class T>
  static size_t slotOf() {
    static const size_t slot = newSlot();
    return slot;
  }
  void adopt(Engine* e) { engine_ = e; }

  std::vector<std::unique_ptr<PartBase>> parts_;
  std::vector<size_t> order_;  // made order; records go in reverse (fonts before the hooks using them)
  Engine* engine_ = nullptr;
};

// A weak handle that reads like a static member (`static inline ContextRef<X> Instance;` keeps
// `X::Instance->f()`, `X::Instance = this`, `if (X::Instance)`) but is kept in the current
// context, so each engine has its own and a new engine starts with none. `Tag` tells apart two
// handles to the same type.
template <class T, class Tag = T>
class ContextRef {
 public:
  Ref<T>& ref() const { return Context::current().state<Held>().ref; }
  T* get() const { return ref().get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator Ref<T>() const { return ref(); }
  bool operator==(const T* p) const { return get() == p; }
  ContextRef& operator=(T* p) {
    ref() = p;
    return *this;
  }
  ContextRef& operator=(const Ref<T>& r) {
    ref() = r.get();
    return *this;
  }
  void reset() { ref().reset(); }

 private:
  struct Held {
    Ref<T> ref;
  };
};

}  // namespace eng
