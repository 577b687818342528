#pragma once
// Relays the skin preview's animation events to the skin selector.

#include "engine/core/engine.h"

namespace veggo {

class ChangeSpriteAnimation : public eng::Component {
 public:
  void changeSprite();
  void changeSpriteNext();
  void InitJumpAnimTrigger();
};

}  // namespace veggo
