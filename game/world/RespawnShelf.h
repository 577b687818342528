#pragma once
// The respawn shelf of a resumed level and the marker of shelf furniture.

#include "engine/core/engine.h"

namespace veggo {

// Marker without data: contacts with any part below it move this whole piece of furniture.
class ShelfObject : public eng::Component {};

// Lifts furniture that keeps overlapping the shelf to height 2, every physics step of the
// contact; the character (tag "Player") is left alone.
class RespawnShelf : public eng::Component {
 public:
  void onContactStay(const eng::Contact& contact) override;
};

}  // namespace veggo
