#pragma once
// The engine's error policy. A programmer error (a broken engine invariant: bookkeeping out of
// step, a call in the wrong place) stops the program at once with a message saying what broke:
// ENG_ASSERT, on in debug builds and in the sanitizer and fuzz builds (VEGGO_CHECKS). Bad data
// (a content file, a stored value, a script line) is never asserted: it is logged with the
// file, object and field, and a safe fallback is returned.

#include <string_view>

namespace eng {

#if !defined(NDEBUG) || defined(VEGGO_CHECKS)
inline constexpr bool kChecks = true;
#else
inline constexpr bool kChecks = false;
#endif

// Prints "engine invariant broken at FILE:LINE: WHAT" to stderr and aborts.
[[noreturn]] void invariantBroken(const char* file, int line, std::string_view what);

}  // namespace eng

#define ENG_ASSERT(cond, what)                                                 \
  do {                                                                         \
    if constexpr (::eng::kChecks) {                                            \
      if (!(cond)) ::eng::invariantBroken(__FILE__, __LINE__, (what));         \
    }                                                                          \
  } while (0)
