#pragma once
// Fast "is this a T?" for components and subsystems. A dynamic_cast answer depends only on the
// object's concrete type, so it is worked out once per (concrete type, T) and remembered, per
// thread; the cast itself is then a static_cast, which is exact once the answer is yes. Other
// answers that depend only on the concrete type (what a component is to the UI layout) use the
// same table through byConcreteType.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace eng {

namespace detail {

constexpr size_t kTypeMemoSlots = 128;  // a power of two, above the number of concrete types asked about

// What `work()` says about an object depends only on its concrete type `ti`, so it is worked out
// once per (concrete type, Key) and remembered: one table per thread and Key. V is plain data
// (a flag or a small mask), so the table starts zeroed with no guard.
template <class Key, class V, class F>
V byConcreteType(const std::type_info* ti, F&& work) {
  static_assert(std::is_trivial_v<V>);
  struct Memo {
    const std::type_info* type[kTypeMemoSlots];
    V value[kTypeMemoSlots];
  };
  static thread_local Memo memo;
  size_t h = (reinterpret_cast<uintptr_t>(ti) >> 4) & (kTypeMemoSlots - 1);
  for (size_t k = 0; k < kTypeMemoSlots; ++k) {
    size_t i = (h + k) & (kTypeMemoSlots - 1);
    if (memo.type[i] == ti) return memo.value[i];
    if (!memo.type[i]) {
      memo.value[i] = work();
      memo.type[i] = ti;
      return memo.value[i];
    }
  }
  return work();
}

template <class T, class Base>
bool isA(const Base* p) {
  if constexpr (std::is_same_v<T, Base>)
    return true;
  else
    return byConcreteType<T, bool>(&typeid(*p), [p] { return dynamic_cast<const T*>(p) != nullptr; });
}

}  // namespace detail

// dynamic_cast<T*>(p) for T derived from Base; other Ts (cross casts) take the plain cast.
template <class T, class Base>
T* typeMatch(Base* p) {
  if (!p) return nullptr;
  if constexpr (std::is_base_of_v<Base, T>)
    return detail::isA<T, Base>(p) ? static_cast<T*>(p) : nullptr;
  else
    return dynamic_cast<T*>(p);
}

}  // namespace eng
