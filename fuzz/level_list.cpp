// The level list: any text parses into records, and the game scene builds the level a record
// names (or falls back) for a level number taken from the input.

#include <cstring>

#include "engine/io/resources.h"
#include "fuzz/fuzz_game.h"
#include "game/world/LevelData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& g = veggo::fuzz::FuzzGame::get();
  int32_t level = 6;
  if (size >= 4) {
    std::memcpy(&level, data, 4);
    data += 4;
    size -= 4;
  }
  std::string list(veggo::fuzz::text(data, size));
  veggo::RandomLevelsData::Parse(list);
  eng::overrideTextResource("VeggoStageId", list);
  g.settings().setInt("currentlevel", level);
  g.play([&](eng::Engine& e) { g.content().buildScene(e, "Main"); });
  return 0;
}
