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
  if (!reg.has<RoomDef>()) reg.add<RoomDef>("RoomDef");
  if (!reg.has<WorldControl>()) reg.add<WorldControl>("WorldControl");
  if (!reg.has<RespawnShelf>()) reg.add<RespawnShelf>("RespawnShelf");
  if (!reg.has<ShelfObject>()) reg.add<ShelfObject>("ShelfObject");
  if (!reg.has<RandomLevelsBuilder>()) reg.add<RandomLevelsBuilder>("RandomLevelsBuilder");
  if (!reg.has<Entity_LoadStageIdList>()) reg.add<Entity_LoadStageIdList>("Entity_LoadStageIdList");
}

}  // namespace veggo
