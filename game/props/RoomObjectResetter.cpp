/*
 * Records the local pose once at creation and restores it on deactivation, so the prop returns to
 * its place relative to its parent.
 */
#include "game/props/RoomObjectResetter.h"

namespace veggo {

void RoomObjectResetter::onCreate() {
  initialPosition = transform().localPosition();
  initialRotation = transform().localRotation();
}

void RoomObjectResetter::onDeactivate() {
  if (resetPosition) transform().setLocalPosition(initialPosition);
  if (resetRotation) transform().setLocalRotation(initialRotation);
  if (resetBody && thisBody) thisBody->setVelocity({0, 0, 0});
}

}  // namespace veggo
