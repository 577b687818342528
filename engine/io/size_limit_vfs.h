#pragma once
// A SQLite file layer over the platform's own that refuses to grow any file of a database past a
// byte limit, answering as a full disk would. It lets tests and the VEGGO_STORE_MAX_BYTES hook
// of the settings store play a disk that fills up, without mounting anything.

#include <cstdint>

namespace eng {

// Registers the layer (once) and sets the limit for every file opened through it; returns its
// name for sqlite3_open_v2, or nullptr when there is no platform layer to wrap.
const char* sizeLimitVfs(std::int64_t maxBytes);

}  // namespace eng
