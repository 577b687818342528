/*
 * Passes each animation event on to the skin selector, which does the work; an event that arrives
 * when there is no selector is dropped.
 */
#include "game/economy/ChangeSpriteAnimation.h"

#include "game/economy/SkinSelector.h"

namespace veggo {

void ChangeSpriteAnimation::changeSprite() {
  if (SkinSelector* s = SkinSelector::Instance()) s->changeTableSpriteSkin();
}

void ChangeSpriteAnimation::changeSpriteNext() {
  if (SkinSelector* s = SkinSelector::Instance()) s->changeTableSpriteSkinNext();
}

void ChangeSpriteAnimation::InitJumpAnimTrigger() {
  if (SkinSelector* s = SkinSelector::Instance()) s->SendTabelVegImgJumpAnimTrigger(false);
}

}  // namespace veggo
