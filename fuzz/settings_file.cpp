// The settings store file: any bytes as settings.db are opened (or set aside as broken), read
// under every key and type, written and opened again, without a crash or a lost write.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/io/settings_store.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir = [] {
    eng::Log::setEcho(false);
    fs::path d = fs::temp_directory_path() / ("veggo-fuzz-store-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
  const fs::path file = dir / "settings.db";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  {
    eng::SettingsStore store(file);
    for (const std::string& k : store.keys()) {
      store.getInt(k);
      store.getFloat(k);
      store.getString(k);
    }
    store.setInt("coin", 42);
    if (store.getInt("coin") != 42) __builtin_trap();
  }
  eng::SettingsStore again(file);
  if (!again.inMemory() && again.getInt("coin") != 42) __builtin_trap();  // a committed write was lost
  return 0;
}
