#pragma once
// The coroutine types routines are built on: from <coroutine> where the standard library has
// it, from <experimental/coroutine> in the older library of the web build (its compiler finds
// the traits there too).

#if __has_include(<coroutine>)
#include <coroutine>
namespace eng::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace eng::coro
#else
#include <experimental/coroutine>
namespace eng::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace eng::coro
#endif
