#include <charconv>
#include <string>

#include "engine/core/from_chars.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "game/world/LevelData.h"
#include "game/world/RespawnShelf.h"
#include "game/world/RoomDef.h"
#include "game/world/WorldControl.h"

namespace veggo {

void registerWorldComponents() {
  auto& reg = eng::ComponentRegistry::global();
  // Each type on its own, so a second call (or an earlier partial one) adds only what is missing.
  if (!reg.has<RandomRooms>()) reg.add<RandomRooms>("RandomRooms");
  if (!reg.has<RoomDef>())
    reg.add<RoomDef>("RoomDef")
        .op("ShowSpawnPoint", &RoomDef::ShowSpawnPoint)
        .op("HideSpawnPoint", &RoomDef::HideSpawnPoint);
  if (!reg.has<WorldControl>())
    reg.add<WorldControl>("WorldControl")
        .op("SetupScene", &WorldControl::SetupScene)
        .op("ClearWorld", &WorldControl::ClearWorld)
        .op("AddEmptyRoom", &WorldControl::AddEmptyRoom)
        .op("AddFinishRoom", &WorldControl::AddFinishRoom)
        .op("SetInGame", &WorldControl::SetInGame)
        .op("RestartLevel", &WorldControl::RestartLevel)
        .op("ReviveLevel", &WorldControl::ReviveLevel)
        .op("SetSpawnPoint", &WorldControl::SetSpawnPoint)
        .op("SaveSpawnPoint", &WorldControl::SaveSpawnPoint)
        .op("ResetSpawnPoint", &WorldControl::ResetSpawnPoint)
        .opWithArg("SetRespawnTable", [](WorldControl& c, std::string_view arg) {
          float x = 0.f;
          auto [end, ec] = eng::fromChars(arg.data(), arg.data() + arg.size(), x);
          if (ec != std::errc() || end != arg.data() + arg.size()) {
            eng::Log::warning("WorldControl: SetRespawnTable needs a number, got \"" + std::string(arg) + "\"",
                              c.object().name());
            return;
          }
          c.SetRespawnTable(x);
        });
  if (!reg.has<RespawnShelf>()) reg.add<RespawnShelf>("RespawnShelf");
  if (!reg.has<ShelfObject>()) reg.add<ShelfObject>("ShelfObject");
  if (!reg.has<RandomLevelsBuilder>()) reg.add<RandomLevelsBuilder>("RandomLevelsBuilder");
  if (!reg.has<Entity_LoadStageIdList>()) reg.add<Entity_LoadStageIdList>("Entity_LoadStageIdList");
}

}  // namespace veggo
