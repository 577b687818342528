/*
 * Answers where a room's points are and moves the room so that its start meets a given position.
 * Start and end points are read as local offsets and added to the room's position, while the spawn
 * point is read in world space. An unset point logs an error and falls back to the room origin, so
 * a chain can still be laid.
 */
#include "game/world/RoomDef.h"

#include <string>

#include "engine/core/log.h"

namespace veggo {

eng::Vec3 RoomDef::localOf(const eng::Ref<eng::Transform>& point, const char* field) const {
  if (point) return point->localPosition();
  eng::Log::error(std::string("RoomDef: ") + field + " is not set; using the room origin", object().name());
  return {};
}

eng::Vec3 RoomDef::SpawnPointPos() const {
  if (spawnPoint) return spawnPoint->position();
  eng::Log::error("RoomDef: spawnPoint is not set; using the room origin", object().name());
  return transform().position();
}

eng::Vec3 RoomDef::EndPointPos() const { return transform().position() + EndPointLocalPos(); }

eng::Vec3 RoomDef::EndPointLocalPos() const { return localOf(endPoint, "endPoint"); }

eng::Vec3 RoomDef::StartPointLocalPos() const { return localOf(startPoint, "startPoint"); }

void RoomDef::PlaceOnPosition(eng::Vec3 stickPosition) {
  // With the start point at local x -5 and stickPosition x 10, the room goes to x 15 and its start
  // lands on 10.
  transform().setPosition(stickPosition - StartPointLocalPos());
}

void RoomDef::ShowSpawnPoint() {
  if (spawnPoint) spawnPoint->object().setActive(true);
}

void RoomDef::HideSpawnPoint() {}

void RoomDef::AddCheckpoint(const eng::TemplateRef& checkpointTemplate) {
  if (checkpoint) return;
  if (!spawnPoint) {
    eng::Log::error("RoomDef: AddCheckpoint needs spawnPoint", object().name());
    return;
  }
  eng::Object* marker = engine().instantiate(checkpointTemplate, &spawnPoint->object());
  // checkpoint stays unset here, so a later call tries again.
  if (!marker) return;
  eng::Vec3 s = spawnPoint->localPosition();
  // The marker is a child of spawnPoint, so the negated offsets cancel the parent's: spawnPoint at
  // local (2, 1, 3) puts the marker at (2, 0, 0) in the room.
  marker->transform().setLocalPosition({0.f, -s.y, -s.z});
  checkpoint = &marker->transform();
}

}  // namespace veggo
