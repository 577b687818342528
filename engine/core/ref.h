#pragma once
// Weak handles between scene objects and components. A handle reads as empty once its
// target is destroyed (end of frame, a scene load, or the engine shutting down).

#include <memory>

namespace eng {

// Shared by every handle-able thing: the token dies with the target.
class Handleable {
 public:
  Handleable() : alive_(std::make_shared<char>(0)) {}
  Handleable(const Handleable&) = delete;
  Handleable& operator=(const Handleable&) = delete;
  virtual ~Handleable() = default;
  std::weak_ptr<void> aliveToken() const { return alive_; }

 protected:
  void killHandles() { alive_.reset(); }

 private:
  std::shared_ptr<char> alive_;
};

class RefBase {
 public:
  void assignRaw(void* p, std::weak_ptr<void> token) {
    ptr_ = p;
    token_ = std::move(token);
  }
  void* raw() const { return token_.expired() ? nullptr : ptr_; }
  void reset() {
    ptr_ = nullptr;
    token_.reset();
  }

 protected:
  void* ptr_ = nullptr;
  std::weak_ptr<void> token_;
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { set(p); }
  Ref& operator=(T* p) {
    set(p);
    return *this;
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) {
    set(o.get());
  }

  T* get() const { return static_cast<T*>(raw()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(const Ref& o) const { return get() == o.get(); }

 private:
  void set(T* p) {
    if (p)
      assignRaw(p, p->aliveToken());
    else
      reset();
  }
};

}  // namespace eng
