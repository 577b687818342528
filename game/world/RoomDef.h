#pragma once
// A room template's named points: how rooms chain end to start, where the character starts and
// where the finish goes. Rooms are laid unrotated and unscaled, points as direct children.

#include <vector>

#include "engine/core/engine.h"

namespace veggo {

class RoomDef : public eng::Component {
 public:
  eng::Ref<eng::Transform> startPoint;  // laid onto the previous room's end point
  eng::Ref<eng::Transform> endPoint;    // where the next room's start point goes
  eng::Ref<eng::Transform> spawnPoint;  // character start; its object is the spawn marker
  eng::Ref<eng::Transform> finishPos;   // optional: the finish when this room ends a level
  std::vector<eng::Ref<eng::Transform>> savePoints;

 private:
  eng::Ref<eng::Transform> checkpoint;  // made by AddCheckpoint

 public:
  bool canBeSpawnRoom = false;
  bool canBeLastRoom = false;

  // World position of spawnPoint (the room's own position, with an error line, when unset).
  eng::Vec3 SpawnPointPos() const;
  // Room position plus the local offset of endPoint, ignoring the room's rotation and scale.
  void describe(auto& v) {
    v.field("startPoint", startPoint);
    v.field("endPoint", endPoint);
    v.field("spawnPoint", spawnPoint);
    v.field("finishPos", finishPos);
    v.field("savePoints", savePoints);
    v.field("canBeSpawnRoom", canBeSpawnRoom);
    v.field("canBeLastRoom", canBeLastRoom);
  }
  eng::Vec3 EndPointPos() const;
  eng::Vec3 EndPointLocalPos() const;
  eng::Vec3 StartPointLocalPos() const;

  // Moves the room so that its start point lies on stickPosition.
  void PlaceOnPosition(eng::Vec3 stickPosition);
  // Activates the spawn marker; a room without spawnPoint is ignored.
  void ShowSpawnPoint();
  // Called for the first level room. Deliberately leaves the marker as it is: a hand-made level
  // has just shown it, and a generated level keeps the state its template gives the first room.
  void HideSpawnPoint();
  static void operations(auto& o) {
    o.op("ShowSpawnPoint", &RoomDef::ShowSpawnPoint);
    o.op("HideSpawnPoint", &RoomDef::HideSpawnPoint);
  }
  // Makes the checkpoint marker once, under spawnPoint at the height and depth of the room origin.
  void AddCheckpoint(const eng::TemplateRef& checkpointTemplate);

 private:
  eng::Vec3 localOf(const eng::Ref<eng::Transform>& point, const char* field) const;
};

}  // namespace veggo
