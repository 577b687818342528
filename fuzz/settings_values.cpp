// Stored values the game reads: any value of any type under its keys. For every input the
// wallet and the skin panel (built once, with the result screens) load them as they do when the
// scene starts, and run a frame; nothing may crash, and the ladder step and the skins read as
// values the game can use, whatever was stored. The level assembler reads "currentlevel" and
// "spawnPosX": it builds the level only for an input whose case is new in this run (the kinds of
// the two values), since laying rooms is what made a whole game scene per input slow.
//
// Input: lines "KEY TYPE VALUE" with TYPE i, f or s; bytes after the value are the text.

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "fuzz/economy_scene.h"
#include "fuzz/fuzz_game.h"

namespace {

// The kind of a stored value as the assembler sees it: absent, another type, or an int/float
// class (negative, small, large, not finite).
int valueKind(eng::SettingsStore& s, const char* key, bool isFloat) {
  if (!s.has(key)) return 0;
  if (isFloat) {
    float f = s.getFloat(key, std::numeric_limits<float>::quiet_NaN());
    if (!std::isfinite(f)) return 1;
    return f < 0 ? 2 : f < 100 ? 3 : 4;
  }
  int v = s.getInt(key, std::numeric_limits<int>::min());
  if (v == std::numeric_limits<int>::min()) return 1;
  return v < 0 ? 2 : v < 10 ? 3 : v < 100 ? 4 : v == std::numeric_limits<int>::max() ? 6 : 5;
}

// The frame below is the input's engine check.
static_assert(eng::kChecks, "fuzz builds run Engine::validate after every frame");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& g = veggo::fuzz::FuzzGame::get();
  const veggo::fuzz::WorldWiring& wiring = g.worldWiring();
  eng::SettingsStore& s = g.settings();
  auto store = [&] {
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
  };
  store();
  const std::pair<int, int> worldCase{valueKind(s, "currentlevel", false), valueKind(s, "spawnPosX", true)};

  static veggo::fuzz::EconomyScene scene;
  static bool sceneBuilt = false;
  if (!sceneBuilt) {
    g.play([&](eng::Engine& e) { scene = veggo::fuzz::EconomyScene::build(e, false); }, 1);
    sceneBuilt = true;
    store();  // the first frame's writes are not this input's values
  }
  // What the wallet and the skin panel read when the scene starts.
  scene.gp->LoadParameters();
  scene.ss->LoadLockedButton();
  scene.ss->LoadAdGetRemainingTime();
  scene.ss->LoadSkin();
  // One frame: its late hooks write what was loaded; fuzz builds run Engine::validate at its end.
  g.engine().frame(1.f / 60.f);
  const int step = scene.gp->gachaCostIndex;
  if (step < 0 || step >= veggo::GameParameter::kLadderSteps) __builtin_trap();  // the price is read off the ladder
  const int worn = scene.ss->currentSkinNum;
  if (worn < 0 || worn >= veggo::fuzz::EconomyScene::kSkins) __builtin_trap();    // the worn skin is a skin
  if (scene.ownedSkins() < 1) __builtin_trap();                                  // skin 0 is always owned

  static std::set<std::pair<int, int>> built;
  if (built.insert(worldCase).second) {
    store();  // as stored: the scene above may have changed it
    g.play([&](eng::Engine& e) { veggo::fuzz::buildWorld(e, wiring); }, 1);
    sceneBuilt = false;  // the world replaced it
  }
  return 0;
}
