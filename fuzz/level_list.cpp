// The level list: any text parses into records, and the records written back as text parse to the
// same records. Parsing runs for every input; the level assembler (alone, not the whole game
// scene) builds the level only for an input whose case is new in this run: the kind of level
// number (negative, hand-made, generated, the largest int) and of the record it picks (no records,
// no valid room, one, a few or many rooms, with or without indexes that are skipped). Laying rooms
// is the same code for every record of a case, and it is what made a whole level per input slow.
//
// Input: the first four bytes are the level number (little-endian), the rest is the list.

#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <tuple>

#include "engine/io/resources.h"
#include "fuzz/fuzz_game.h"
#include "game/world/LevelData.h"

namespace {

int levelKind(int32_t level, int handMade) {
  if (level < 0) return 0;
  if (level < handMade) return 1;
  return level == std::numeric_limits<int32_t>::max() ? 3 : 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& g = veggo::fuzz::FuzzGame::get();
  const veggo::fuzz::WorldWiring& wiring = g.worldWiring();
  int32_t level = 6;
  if (size >= 4) {
    std::memcpy(&level, data, 4);
    data += 4;
    size -= 4;
  }
  std::string list(veggo::fuzz::text(data, size));
  const std::vector<veggo::RandomLevel> records = veggo::RandomLevelsData::Parse(list);
  std::string again;
  for (const veggo::RandomLevel& r : records) {
    for (size_t i = 0; i < r.roomsIndexes.size(); ++i) {
      if (r.roomsIndexes[i] < 0) __builtin_trap();  // negative pieces pad a line and are dropped
      again += (i ? "," : "") + std::to_string(r.roomsIndexes[i]);
    }
    again += '\n';
  }
  if (veggo::RandomLevelsData::Parse(again) != records) __builtin_trap();  // a record changed on the way back

  // The case of this input, found as the assembler picks the record.
  const int handMade = static_cast<int>(wiring.roomsTemplates.size());
  const int kind = levelKind(level, handMade);
  int rooms = -1, skipped = 0;
  if (kind >= 2 && !records.empty()) {
    const int m = static_cast<int>(records.size());
    int index = static_cast<int>((static_cast<int64_t>(level) - handMade) % m);
    rooms = 0;
    for (int32_t k : records[static_cast<size_t>(index)].roomsIndexes) {
      bool valid = static_cast<size_t>(k) < wiring.randomRooms.size() && wiring.randomRooms[static_cast<size_t>(k)];
      rooms += valid;
      skipped |= !valid;
    }
    rooms = std::min(rooms, 4);
  }
  static std::set<std::tuple<int, int, int>> built;
  if (!built.insert({kind, rooms, skipped}).second) return 0;

  eng::overrideTextResource("VeggoStageId", list);
  g.settings().setInt("currentlevel", level);
  g.play([&](eng::Engine& e) { veggo::fuzz::buildWorld(e, wiring); }, 1);
  return 0;
}
