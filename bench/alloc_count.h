#pragma once
// Counts heap allocations, so a benchmark can report how many a frame makes. Include it once per
// benchmark program (it replaces the global operator new). GCC takes the malloc/free pair inside
// these replacements for a mismatch with new/delete.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace bench {
inline std::atomic<uint64_t> g_allocs{0};
inline uint64_t allocs() { return g_allocs.load(std::memory_order_relaxed); }
}  // namespace bench

void* operator new(std::size_t n) {
  ++bench::g_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
