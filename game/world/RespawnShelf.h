#pragma once
// The respawn shelf of a resumed level and the marker of shelf furniture.

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"

namespace veggo {

// Marker without data: contacts with any part below it move this whole piece of furniture.
class ShelfObject : public eng::Component {};

// Lifts furniture that keeps overlapping the shelf to height 2, every physics step of the
// overlap; the character (tag "Player") is left alone. Moving bodies report their contacts;
// static and kinematic furniture (most of a room) never touches a kinematic shelf in the
// physics world, so each step the shelf also asks which of those its collider overlaps, and an
// overlap found in two steps in a row counts as a continuing contact.
class RespawnShelf : public eng::Component {
 public:
  void onContactStay(const eng::Contact& contact) override;
  void onPhysicsStep() override;

 private:
  void lift(eng::Object* other);
  std::vector<uint64_t> overlapping_;  // object ids of last step's static or kinematic overlaps
};

}  // namespace veggo
