#pragma once
// The level assembler of the game scene. On creation it reads the stored level number, builds a
// hand-made level (one room template) or a generated one (rooms named by a level record) between
// two empty rooms, puts the finish into the last room and places the character.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "game/world/LevelData.h"
#include "game/world/RoomDef.h"

namespace veggo {

class WorldControl : public eng::Component {
 public:
  enum class SceneType { Regular = 0, Random = 1 };

  static inline eng::ContextRef<WorldControl> Instance;

  float spawnDistanceAhead = 100.f;
  std::vector<eng::TemplateRef> roomsTemplates;  // one per hand-made level, in level order
  eng::Ref<RandomRooms> randomRooms;             // the templates that level records index
  eng::TemplateRef emptyRoomTemplate;
  eng::TemplateRef finishRoomTemplate;           // must carry a RoomDef with finishPos
  eng::TemplateRef finishTemplate;
  eng::TemplateRef titleTemplate;
  eng::TemplateRef CheckpointTemplate;
  float despawnOffsetX = 0.f;
  eng::Ref<eng::Object> trackedObject;  // the character
  std::vector<RandomLevel> randomLevels;
  float latestPoint = 0.f;
  eng::Vec3 lastSpawnedPosition{};  // where the next room's start point goes
  int32_t currentLevel = 0;
  eng::TemplateRef shelfTemplate;
  eng::Ref<eng::Object> titleCamera;
  eng::Ref<eng::Object> inGameCamera;
  eng::Ref<eng::Object> openSkinPanelButton;
  void describe(auto& v) {
    v.field("spawnDistanceAhead", spawnDistanceAhead);
    v.field("roomsTemplates", roomsTemplates);
    v.field("randomRooms", randomRooms);
    v.field("emptyRoomTemplate", emptyRoomTemplate);
    v.field("finishRoomTemplate", finishRoomTemplate);
    v.field("finishTemplate", finishTemplate);
    v.field("titleTemplate", titleTemplate);
    v.field("CheckpointTemplate", CheckpointTemplate);
    v.field("despawnOffsetX", despawnOffsetX);
    v.field("trackedObject", trackedObject);
    v.field("shelfTemplate", shelfTemplate);
    v.field("titleCamera", titleCamera);
    v.field("inGameCamera", inGameCamera);
    v.field("openSkinPanelButton", openSkinPanelButton);
  }
  eng::Vec3 LastCheckpoint{};
  std::vector<eng::Ref<RoomDef>> Rooms;
  eng::Ref<eng::Object> Title;
  SceneType CurrentSceneType = SceneType::Regular;

  int RandomLevelsCount() const { return static_cast<int>(randomLevels.size()); }
  const std::vector<eng::TemplateRef>& RandomRoomsTemplates() const;

  void onCreate() override;

  void SetupScene();
  // The level cannot be built whole: while the scene is built this throws the scene's load error
  // (naming this component's file, object and `field`); later it only logs.
  void refuseLevel(const std::string& field, const std::string& why);
  void SetupRegularScene(bool isContinue);  // isContinue changes nothing
  void SetupRandomScene(bool isContinue);
  void ClearWorld();
  void AddEmptyRoom();
  void AddRoomWithoutPool(eng::Object* room);
  void AddFinish(RoomDef* room);
  void AddFinishRoom();
  void AddTitle(eng::Vec3 spawnPosition);
  void SetInGame();
  void RestartLevel();
  void ReviveLevel();

  // Resume after a continue: "spawnPosX" carries the x of the miss across one scene reload.
  void SetSpawnPoint();
  void SaveSpawnPoint();
  void ResetSpawnPoint();
  void SetRespawnTable(float posX);
  static void operations(auto& o) {
    o.op("SetupScene", &WorldControl::SetupScene);
    o.op("ClearWorld", &WorldControl::ClearWorld);
    o.op("AddEmptyRoom", &WorldControl::AddEmptyRoom);
    o.op("AddFinishRoom", &WorldControl::AddFinishRoom);
    o.op("SetInGame", &WorldControl::SetInGame);
    o.op("RestartLevel", &WorldControl::RestartLevel);
    o.op("ReviveLevel", &WorldControl::ReviveLevel);
    o.op("SetSpawnPoint", &WorldControl::SetSpawnPoint);
    o.op("SaveSpawnPoint", &WorldControl::SaveSpawnPoint);
    o.op("ResetSpawnPoint", &WorldControl::ResetSpawnPoint);
    o.opWithNumber("SetRespawnTable", &WorldControl::SetRespawnTable);
  }

 private:
  eng::Object* spawnRoom(const eng::TemplateRef& tpl);
  // spawnRoom for a room the level needs: one that does not build refuses the level.
  eng::Object* spawnWholeRoom(const eng::TemplateRef& tpl, const std::string& field);
  bool buildingScene_ = false;
  RoomDef* addRoom(eng::Object* room);
  // Valid room indexes of a record; logs the ones it drops.
  std::vector<int32_t> buildableIndexes(size_t recordIndex) const;
  void checkFinishRoomTemplate();
  void refuseFinishRoom();
  void placeFinish(RoomDef& room, eng::Vec3 worldPosition);
  void emitLevelTrace(const char* sceneType, int recordIndex) const;

  std::map<uint64_t, std::string> roomTemplateIds_;  // room object id -> template id, for the trace
  bool finishRoomRefused_ = false;
};

// Registers the world's component types with their scene fields; safe to call more than once.
void registerWorldComponents();

}  // namespace veggo
