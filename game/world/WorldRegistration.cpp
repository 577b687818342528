#include <charconv>
#include <string>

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
  if (!reg.has<RandomRooms>())
    reg.add<RandomRooms>("RandomRooms").fields([](RandomRooms& c, eng::FieldVisitor& v) {
      v.field("templates", c.templates);
    });
  if (!reg.has<RoomDef>())
    reg.add<RoomDef>("RoomDef")
        .fields([](RoomDef& c, eng::FieldVisitor& v) {
          v.field("startPoint", c.startPoint);
          v.field("endPoint", c.endPoint);
          v.field("spawnPoint", c.spawnPoint);
          v.field("finishPos", c.finishPos);
          v.field("savePoints", c.savePoints);
          v.field("canBeSpawnRoom", c.canBeSpawnRoom);
          v.field("canBeLastRoom", c.canBeLastRoom);
        })
        .op("ShowSpawnPoint", &RoomDef::ShowSpawnPoint)
        .op("HideSpawnPoint", &RoomDef::HideSpawnPoint);
  if (!reg.has<WorldControl>())
    reg.add<WorldControl>("WorldControl")
        .fields([](WorldControl& c, eng::FieldVisitor& v) {
          v.field("spawnDistanceAhead", c.spawnDistanceAhead);
          v.field("roomsTemplates", c.roomsTemplates);
          v.field("randomRooms", c.randomRooms);
          v.field("emptyRoomTemplate", c.emptyRoomTemplate);
          v.field("finishRoomTemplate", c.finishRoomTemplate);
          v.field("finishTemplate", c.finishTemplate);
          v.field("titleTemplate", c.titleTemplate);
          v.field("CheckpointTemplate", c.CheckpointTemplate);
          v.field("despawnOffsetX", c.despawnOffsetX);
          v.field("trackedObject", c.trackedObject);
          v.field("shelfTemplate", c.shelfTemplate);
          v.field("titleCamera", c.titleCamera);
          v.field("inGameCamera", c.inGameCamera);
          v.field("openSkinPanelButton", c.openSkinPanelButton);
        })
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
          auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), x);
          if (ec != std::errc() || end != arg.data() + arg.size()) {
            eng::Log::warning("WorldControl: SetRespawnTable needs a number, got \"" + std::string(arg) + "\"",
                              c.object().name());
            return;
          }
          c.SetRespawnTable(x);
        });
  if (!reg.has<RespawnShelf>())
    reg.add<RespawnShelf>("RespawnShelf").fields([](RespawnShelf&, eng::FieldVisitor&) {});
  if (!reg.has<ShelfObject>()) reg.add<ShelfObject>("ShelfObject").fields([](ShelfObject&, eng::FieldVisitor&) {});
  if (!reg.has<RandomLevelsBuilder>())
    reg.add<RandomLevelsBuilder>("RandomLevelsBuilder").fields([](RandomLevelsBuilder& c, eng::FieldVisitor& v) {
      v.field("randomRooms", c.randomRooms);
      v.field("startIndex", c.startIndex);
      v.field("endIndex", c.endIndex);
    });
  if (!reg.has<Entity_LoadStageIdList>())
    reg.add<Entity_LoadStageIdList>("Entity_LoadStageIdList")
        .fields([](Entity_LoadStageIdList& c, eng::FieldVisitor& v) { v.field("sheets", c.sheets); });
}

}  // namespace veggo
