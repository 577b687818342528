#pragma once
// Relays the skin preview's animation events to the skin selector.

#include "engine/core/engine.h"

namespace veggo {

class ChangeSpriteAnimation : public eng::Component {
 public:
  void changeSprite();
  void changeSpriteNext();
  void InitJumpAnimTrigger();
  static void operations(auto& o) {
    o.op("changeSprite", &ChangeSpriteAnimation::changeSprite);
    o.op("changeSpriteNext", &ChangeSpriteAnimation::changeSpriteNext);
    o.op("InitJumpAnimTrigger", &ChangeSpriteAnimation::InitJumpAnimTrigger);
  }
};

}  // namespace veggo
