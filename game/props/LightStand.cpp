/*
 * Parents the character to the moving node at first touch and makes it a root object again when
 * the contact ends, even if no node is set.
 */
#include "game/props/LightStand.h"

#include "game/props/PropSupport.h"

namespace veggo {

void LightStand::onContactBegin(const eng::Contact& c) {
  if (!contactTagged(c, kPlayerTag)) return;
  if (lightStandTransform) carry(*c.other, lightStandTransform.get());
  if (_animator) _animator->setTrigger("anim");
}

void LightStand::onContactEnd(const eng::Contact& c) {
  if (!contactTagged(c, kPlayerTag)) return;
  carry(*c.other, nullptr);
}

}  // namespace veggo
