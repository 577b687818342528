// Stored values the game reads: any value of any type under its keys, then the game scene is
// built and played for a few frames. Nothing may crash, and the level, coins and skins read as
// some value (never abort) whatever was stored.
//
// Input: lines "KEY TYPE VALUE" with TYPE i, f or s; bytes after the value are the text.

#include <charconv>
#include <cmath>
#include <string>

#include "fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& g = veggo::fuzz::FuzzGame::get();
  eng::SettingsStore& s = g.settings();
  s.clear();
  std::string_view in = veggo::fuzz::text(data, size);
  while (!in.empty()) {
    size_t nl = in.find('\n');
    std::string_view line = in.substr(0, nl);
    in = nl == std::string_view::npos ? std::string_view{} : in.substr(nl + 1);
    size_t a = line.find(' ');
    if (a == std::string_view::npos || a + 2 >= line.size()) continue;
    std::string key(line.substr(0, a));
    char type = line[a + 1];
    std::string_view v = line.substr(std::min(line.size(), a + 3));
    if (type == 'i') {
      int n = 0;
      std::from_chars(v.data(), v.data() + v.size(), n);
      s.setInt(key, n);
    } else if (type == 'f') {
      float f = 0;
      std::from_chars(v.data(), v.data() + v.size(), f);
      s.setFloat(key, f);
    } else {
      s.setString(key, v);
    }
  }
  g.play([&](eng::Engine& e) { g.content().buildScene(e, "Main"); }, 5);
  return 0;
}
