/*
 * Moves its object toward the tracked transform plus an offset: one small step on x, y and z at
 * the first frame, then along x alone.
 */
#include "game/character/CameraFollow.h"

namespace veggo {

namespace {
constexpr float kFirstFrameApproach = 5.f;  // world units per second of frame time
}

void CameraFollow::onFirstFrame() {
  if (!trackingObject) return;
  eng::Vec3 target = trackingObject->position() + offset;
  transform().setPosition(
      eng::moveTowards(transform().position(), target, engine().time().delta() * kFirstFrameApproach));
}

void CameraFollow::onFrame() {
  if (!trackingObject || NoTrackFlag) return;
  eng::Vec3 own = transform().position();
  // Reusing its own y and z keeps the character's jumps from moving the camera vertically.
  eng::Vec3 target{trackingObject->position().x + offset.x, own.y, own.z};
  transform().setPosition(eng::moveTowards(own, target, speed * engine().time().delta()));
}

}  // namespace veggo
