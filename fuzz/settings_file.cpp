// The settings store file: any bytes as settings.db are opened (or set aside as broken), read
// under every key and type, written and opened again, without a crash or a lost write (a write the
// file refuses is said to have failed and leaves the stored value).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/io/settings_store.h"
#include "fuzz/memory_vfs.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir = [] {
    eng::Log::setEcho(false);
    veggo::fuzz::MemoryVfs::install();
    // In memory where the system has such a folder: the bytes are what is fuzzed, not the disk,
    // and a disk's syncs would make most of the time.
    std::error_code shm;
    fs::path base = fs::is_directory("/dev/shm", shm) ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("veggo-fuzz-store-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  static const struct RemoveAtExit {
    ~RemoveAtExit() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } removeAtExit;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
  veggo::fuzz::MemoryVfs::reset();
  const fs::path file = dir / "settings.db";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  int before = -1;
  bool failed = false;
  {
    eng::SettingsStore store(file);
    for (const std::string& k : store.keys()) {
      store.getInt(k);
      store.getFloat(k);
      store.getString(k);
    }
    before = store.getInt("coin", -1);
    store.setInt("coin", 42);
    failed = store.failedCommits() > 0;
    // The write is kept, or said to have failed (a file SQLite cannot write) and the stored value stays.
    if (store.getInt("coin", -1) != (failed ? before : 42)) __builtin_trap();
  }
  eng::SettingsStore again(file);
  if (!again.inMemory() && again.getInt("coin", -1) != (failed ? before : 42)) __builtin_trap();  // a write was lost or made up
  return 0;
}
