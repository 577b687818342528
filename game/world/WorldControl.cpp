/*
 * Builds the current level as a chain of rooms laid end to start and moves the tracked object to
 * its starting place. onCreate reads the level number and the level list, then SetupScene chooses
 * between a hand-made room and a record of the list; a restart repeats the same kind of build.
 * Rooms keeps the laying order and lastSpawnedPosition the point where the next room attaches.
 * Later steps count on that order: the opening empty room first, the first level room at index 1
 * and a closing empty room last.
 */
#include "game/world/WorldControl.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/to_chars.h"
#include "engine/core/trace.h"
#include "engine/io/scene_loader.h"
#include "engine/io/settings.h"
#include "game/base/UI.h"

namespace veggo {
namespace {
constexpr const char* kCurrentLevelKey = "currentlevel";
constexpr const char* kSpawnPosXKey = "spawnPosX";

std::string floatText(float v) { return eng::shortestText(v); }
}  // namespace

const std::vector<eng::TemplateRef>& WorldControl::RandomRoomsTemplates() const {
  // The method returns a reference, so the empty list has to outlive the call.
  static const std::vector<eng::TemplateRef> none;
  return randomRooms ? randomRooms->templates : none;
}

void WorldControl::onCreate() {
  currentLevel = eng::Settings::of(engine()).getInt(kCurrentLevelKey, 0);
  if (currentLevel < 0) {
    // The level played is the one every screen shows.
    eng::Log::warning("WorldControl: level number " + std::to_string(currentLevel) +
                          " is negative; building hand-made level 0",
                      object().name());
    currentLevel = 0;
  }
  Instance = this;
  Rooms.clear();
  randomLevels = RandomLevelsData::Load();
  // Must come before the build, because AddFinish relies on the verdict to choose between a finish
  // room and a plain end point.
  checkFinishRoomTemplate();
  // A level that cannot be built whole is a load error of the scene (refuseLevel), never a
  // free win on what was left of it.
  buildingScene_ = engine().buildingScene();
  SetupScene();
  buildingScene_ = false;
}

// Throws while the scene is being built but returns during play, so code after a call must cope
// with the room or level being absent.
void WorldControl::refuseLevel(const std::string& field, const std::string& why) {
  std::string what = "level " + std::to_string(currentLevel) + " cannot be built whole: " + why;
  if (buildingScene_) {
    // Cleared before the throw, which skips the reset at the end of onCreate.
    buildingScene_ = false;
    throw eng::LoadError(object().sourceFile(), object().path(), field, what);
  }
  // A rebuild during play (a restart) of rooms that built before: only said.
  eng::Log::error("WorldControl: " + what, object().name());
}

// Returns an object that surely has a RoomDef, or null when refused during play. A room without
// one is destroyed before refuseLevel, since that call may throw.
eng::Object* WorldControl::spawnWholeRoom(const eng::TemplateRef& tpl, const std::string& field) {
  eng::Object* o = spawnRoom(tpl);
  if (!o || !o->getComponent<RoomDef>()) {
    if (o) engine().destroy(o);
    refuseLevel(field, "the room template '" + tpl.id + "' did not build" + (o ? " (it has no RoomDef)" : "") +
                           "; see the error above");
    return nullptr;
  }
  return o;
}

// ---------------------------------------------------------------- assembly

void WorldControl::SetupScene() {
  const int n = static_cast<int>(roomsTemplates.size());
  // With 10 hand-made rooms, levels 0 to 9 are Regular and 10 onward are Random.
  CurrentSceneType = currentLevel >= n ? SceneType::Random : SceneType::Regular;
  if (CurrentSceneType == SceneType::Regular)
    SetupRegularScene(false);
  else
    SetupRandomScene(false);
}

// Lays an empty room, the level's room, a finish room if the level's room has no finish of its
// own, and a closing empty room.
void WorldControl::SetupRegularScene(bool) {
  ClearWorld();
  AddEmptyRoom();
  const int n = static_cast<int>(roomsTemplates.size());
  RoomDef* levelRoom = nullptr;
  if (n == 0) {
    refuseLevel("roomsTemplates", "roomsTemplates is empty");
  } else {
    // The clamp matters when a random level falls back to here: level 12 with 10 templates builds
    // index 9, the last one.
    int index = std::clamp(currentLevel, 0, n - 1);
    eng::Object* room =
        spawnWholeRoom(roomsTemplates[static_cast<size_t>(index)], "roomsTemplates[" + std::to_string(index) + "]");
    if (room)
      if (auto* r = room->getComponent<RoomDef>()) r->ShowSpawnPoint();
    // The marker was shown just before, and addRoom leaves it so for the room at index 1.
    levelRoom = addRoom(room);
  }
  // Without a level room the finish room alone keeps the level finishable.
  if (levelRoom)
    AddFinish(levelRoom);
  else
    AddFinishRoom();
  AddEmptyRoom();
  // Without a level room the start is whatever was laid second, normally the finish room.
  RoomDef* start = levelRoom ? levelRoom : (Rooms.size() >= 2 ? Rooms[1].get() : nullptr);
  if (trackedObject && start) trackedObject->transform().setPosition(start->SpawnPointPos());
  emitLevelTrace("Regular", -1);
}

void WorldControl::SetupRandomScene(bool) {
  ClearWorld();
  AddEmptyRoom();
  const int n = static_cast<int>(roomsTemplates.size());
  const int m = RandomLevelsCount();
  // A level that cannot be built is replaced by the last hand-made one, never left half built.
  auto fallBack = [this](const std::string& why) {
    // Rooms already laid need no cleanup here, because SetupRegularScene begins with ClearWorld.
    eng::Log::error("WorldControl: " + why + "; building the last hand-made level instead", object().name());
    ResetSpawnPoint();  // a resume position cannot apply to a level that was not built
    // Recorded so that a later RestartLevel rebuilds the hand-made level instead of trying the
    // failed record again.
    CurrentSceneType = SceneType::Regular;
    SetupRegularScene(false);
  };
  // Must be ruled out before the remainder below, which would divide by zero.
  if (m == 0) {
    fallBack("the level list has no records");
    return;
  }
  // The list repeats without end: with 10 hand-made levels and 300 records, level 325 uses record
  // 15.
  int recordIndex = (currentLevel - n) % m;
  // A level number below n leaves a negative remainder: level 7 with n 10 and m 5 gives -3, which
  // becomes 2.
  if (recordIndex < 0) recordIndex += m;
  const auto& templates = RandomRoomsTemplates();
  RoomDef* last = nullptr;
  for (int32_t k : buildableIndexes(static_cast<size_t>(recordIndex)))
    if (RoomDef* r = addRoom(spawnWholeRoom(templates[static_cast<size_t>(k)],
                                            "randomRooms.templates[" + std::to_string(k) + "]")))
      last = r;
  // Reached when the record is empty or none of its rooms could be built; a single failed room
  // during play is just left out.
  if (!last) {
    fallBack("level record " + std::to_string(recordIndex) + " has no room to build");
    return;
  }
  AddFinish(last);  // finish positions of earlier rooms are ignored
  AddEmptyRoom();
  // Needs the finished chain, closing empty room included, because it finds the last real room by
  // counting back from the end. It also sets LastCheckpoint, which the next line uses.
  SetSpawnPoint();
  if (trackedObject) trackedObject->transform().setPosition(LastCheckpoint);
  emitLevelTrace("Random", recordIndex);
}

// Keeps order and duplicates and drops what cannot be built: with 5 filled templates, 2, 9, 2
// becomes 2, 2. The caller must pass a recordIndex inside randomLevels.
std::vector<int32_t> WorldControl::buildableIndexes(size_t recordIndex) const {
  const auto& templates = RandomRoomsTemplates();
  std::vector<int32_t> out;
  const std::string record = "WorldControl: level record " + std::to_string(recordIndex) + " skips room index ";
  for (int32_t k : randomLevels[recordIndex].roomsIndexes) {
    if (k < 0 || static_cast<size_t>(k) >= templates.size()) {
      eng::Log::warning(record + std::to_string(k) + ": randomRooms has " + std::to_string(templates.size()) +
                            " templates",
                        object().name());
    } else if (!templates[static_cast<size_t>(k)]) {
      eng::Log::warning(record + std::to_string(k) + ": its template is empty", object().name());
    } else {
      out.push_back(k);
    }
  }
  return out;
}

void WorldControl::ClearWorld() {
  // The next chain starts at the world origin again.
  lastSpawnedPosition = {0.f, 0.f, 0.f};
  // An entry may already be empty if its room was destroyed elsewhere, hence the test.
  for (auto& r : Rooms)
    if (r) engine().destroy(&r->object());
  Rooms.clear();
  roomTemplateIds_.clear();
}

eng::Object* WorldControl::spawnRoom(const eng::TemplateRef& tpl) {
  eng::Object* o = engine().instantiate(tpl);
  // Remembers which template each object came from, for the level trace.
  if (o) roomTemplateIds_[o->id()] = tpl.id;
  return o;
}

// Joins a built room to the chain and returns its RoomDef, or null without moving the attach
// point, so the next room closes the gap.
RoomDef* WorldControl::addRoom(eng::Object* room) {
  if (!room) return nullptr;
  RoomDef* r = room->getComponent<RoomDef>();
  if (!r) {
    eng::Log::error("WorldControl: room '" + room->name() + "' has no RoomDef; removed", object().name());
    engine().destroy(room);
    return nullptr;
  }
  r->PlaceOnPosition(lastSpawnedPosition);
  // Read only after the room is placed, as the end follows the room's position. Attaching at x 10
  // a room with start -5 and end 5 puts it at 15 and the next attach point at 20.
  lastSpawnedPosition = r->EndPointPos();
  // Counted before the room is added, so it is the new room's index: 0 leaves the marker alone, 1
  // goes to HideSpawnPoint, and later rooms show theirs.
  const size_t before = Rooms.size();
  if (before >= 2)
    r->ShowSpawnPoint();
  else if (before == 1)
    r->HideSpawnPoint();
  Rooms.emplace_back(r);
  return r;
}

void WorldControl::AddEmptyRoom() { addRoom(spawnWholeRoom(emptyRoomTemplate, "emptyRoomTemplate")); }

void WorldControl::AddRoomWithoutPool(eng::Object* room) { addRoom(room); }

// Tries three places in turn: the room's own finishPos, an added finish room, and finally the
// room's end point.
void WorldControl::AddFinish(RoomDef* room) {
  if (!room) return;
  if (room->finishPos) {
    placeFinish(*room, room->finishPos->position());
    return;
  }
  if (!finishRoomRefused_) {
    AddFinishRoom();
    // Asked again because AddFinishRoom can itself refuse the template; only then does the finish
    // fall through to the end point.
    if (!finishRoomRefused_) return;
  }
  // No usable finish room: the finish stands at this room's end point.
  placeFinish(*room, room->EndPointPos());
}

void WorldControl::AddFinishRoom() {
  if (finishRoomRefused_) return;
  if (!finishRoomTemplate) {
    refuseFinishRoom();
    return;
  }
  eng::Object* o = spawnRoom(finishRoomTemplate);
  RoomDef* r = o ? o->getComponent<RoomDef>() : nullptr;
  if (!r || !r->finishPos) {
    if (o) engine().destroy(o);
    refuseFinishRoom();
    return;
  }
  // Done before addRoom moves the room: the finish is created under the room and travels with it
  // into the chain.
  AddFinish(r);  // r has a finishPos, so this places the finish and does not come back here
  addRoom(o);
}

// Builds one trial copy of the finish room and throws it away, so a template without a finishPos
// is found before any level is laid.
void WorldControl::checkFinishRoomTemplate() {
  finishRoomRefused_ = false;
  if (!finishRoomTemplate) {
    refuseFinishRoom();
    return;
  }
  // A copy in construction mode: no lifecycle hook of the template's components runs.
  eng::Object* probe = finishRoomTemplate.tpl->build(engine(), nullptr);
  RoomDef* r = probe ? probe->getComponent<RoomDef>() : nullptr;
  bool usable = r && r->finishPos;
  if (probe) engine().destroy(probe);
  if (!usable) refuseFinishRoom();
}

void WorldControl::refuseFinishRoom() {
  // Stays set until onCreate checks the template again, so restarts go straight to the end point
  // without repeating the error.
  finishRoomRefused_ = true;
  if (!finishRoomTemplate)
    eng::Log::error("WorldControl: finishRoomTemplate is not set; the finish goes to the end of the last room",
                    object().name());
  else
    eng::Log::error("WorldControl: finish room template '" + finishRoomTemplate.id +
                        "' has no RoomDef with a finishPos; it is refused and the finish goes to the end of the "
                        "last room",
                    object().name());
}

void WorldControl::placeFinish(RoomDef& room, eng::Vec3 worldPosition) {
  if (!finishTemplate) {
    eng::Log::error("WorldControl: finishTemplate is not set; no finish in '" + room.object().name() + "'",
                    object().name());
    return;
  }
  // As a child of the room the finish needs no list of its own here.
  engine().instantiate(finishTemplate, worldPosition, &room.object());
}

void WorldControl::AddTitle(eng::Vec3 spawnPosition) {
  // Created on the first call and reused afterwards; later calls just move it.
  if (!Title) Title = engine().instantiate(titleTemplate);
  if (!Title) return;
  eng::Vec3 p = Title->transform().position();
  // Only x changes: a spawn at x 4 puts the title at x 5, with its height and depth kept.
  Title->transform().setPosition({spawnPosition.x + 1.f, p.y, p.z});
}

// Swaps the title's screen root, camera and skin button for the in-game ones. Each part is
// optional, and without a UI the cameras and button still switch.
void WorldControl::SetInGame() {
  UI* ui = UI::instance.get();
  if (!ui) eng::Log::warning("WorldControl: SetInGame found no UI; screen roots unchanged", object().name());
  if (ui) setRootActive(ui->title, false);
  if (titleCamera) titleCamera->setActive(false);
  if (inGameCamera) inGameCamera->setActive(true);
  if (openSkinPanelButton) openSkinPanelButton->setActive(false);
  if (ui) setRootActive(ui->inGame, true);
}

// Goes by the type of the last build, not by the level number, so a level that fell back to a
// hand-made one stays hand-made.
void WorldControl::RestartLevel() {
  if (CurrentSceneType == SceneType::Random)
    SetupRandomScene(false);
  else
    SetupRegularScene(false);
}

void WorldControl::ReviveLevel() {
  if (UI::instance) setRootActive(UI::instance->inGame, true);
  RestartLevel();
}

// ---------------------------------------------------------------- resume

void WorldControl::SetSpawnPoint() {
  // Index 1 is the first level room, behind the opening empty room.
  if (Rooms.size() < 2 || !Rooms[1]) {
    eng::Log::error("WorldControl: SetSpawnPoint needs a first level room", object().name());
    ResetSpawnPoint();
    return;
  }
  RoomDef& first = *Rooms[1];
  const float d = first.SpawnPointPos().x;
  // Without a stored value this gives d, which means a normal start further down.
  float posX = eng::Settings::of(engine()).getFloat(kSpawnPosXKey, d);
  // Deleted before it is used: a value that breaks the level must not break every launch.
  ResetSpawnPoint();
  // The lower limit is the start of the first level room, or its spawn point when no start is set.
  const float courseStart = first.startPoint ? first.startPoint->position().x : d;
  // The second to last entry is the room before the closing empty one, which may be the finish
  // room. For empty, A, B, finish, empty that is index 3.
  const RoomDef* lastRoom = Rooms.size() >= 3 && Rooms[Rooms.size() - 2] ? Rooms[Rooms.size() - 2].get() : &first;
  const float courseEnd = lastRoom->EndPointPos().x;
  // NaN fails both range comparisons and would slip through, so finiteness is tested first.
  if (!std::isfinite(posX) || posX < courseStart || posX > courseEnd) {
    eng::Log::warning("WorldControl: stored spawnPosX " + floatText(posX) + " is outside the course (" +
                          floatText(courseStart) + " to " + floatText(courseEnd) +
                          "); starting at the spawn point",
                      object().name());
    posX = d;
  }
  // An exact comparison is enough, because d itself was the default above and is assigned on
  // rejection. A stored value equal to d also counts as a normal start.
  if (posX != d) {
    // Only x was stored; height and depth are fixed. The shelf is placed at height 3.5, one unit
    // below this point.
    LastCheckpoint = {posX, 4.5f, 0.f};
    SetRespawnTable(posX);
    // A resumed run skips the title and goes directly to the in-game screen.
    SetInGame();
  } else {
    LastCheckpoint = first.SpawnPointPos();
  }
}

// Saves x alone; the next random build reads it once and deletes it.
void WorldControl::SaveSpawnPoint() { eng::Settings::of(engine()).setFloat(kSpawnPosXKey, LastCheckpoint.x); }

void WorldControl::ResetSpawnPoint() { eng::Settings::of(engine()).remove(kSpawnPosXKey); }

void WorldControl::SetRespawnTable(float posX) { engine().instantiate(shelfTemplate, eng::Vec3{posX, 3.5f, 0.f}); }

// ---------------------------------------------------------------- trace

void WorldControl::emitLevelTrace(const char* sceneType, int recordIndex) const {
  nlohmann::json rooms = nlohmann::json::array();
  for (const auto& r : Rooms) {
    if (!r) continue;
    auto it = roomTemplateIds_.find(r->object().id());
    // World x of the start point, or of the room itself when no start is set.
    float x = r->startPoint ? r->startPoint->position().x : r->transform().position().x;
    rooms.push_back({{"template", it != roomTemplateIds_.end() ? nlohmann::json(it->second) : nlohmann::json()},
                     {"x", x}});
  }
  // A hand-made level passes -1 as its record, which is written as null, and so is a template id
  // that was not remembered.
  eng::Trace::emit("level", {{"currentLevel", currentLevel},
                             {"sceneType", sceneType},
                             {"record", recordIndex >= 0 ? nlohmann::json(recordIndex) : nlohmann::json()},
                             {"rooms", rooms},
                             {"lastCheckpoint", {LastCheckpoint.x, LastCheckpoint.y, LastCheckpoint.z}}});
}

}  // namespace veggo
