/*
 * Reports a broken invariant on stderr and aborts the process.
 */
#include "engine/core/check.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace eng {

void invariantBroken(const char* file, int line, std::string_view what) {
  // The copy supplies the terminating null that a string_view may lack.
  std::fprintf(stderr, "engine invariant broken at %s:%d: %s\n", file, line, std::string(what).c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace eng
