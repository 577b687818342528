/*
 * Turns the player's contact with a trigger into two independent effects. The first entry starts a
 * tween on the board's x, and an entry while a bottle exists also passes its object to carry()
 * together with the board; leaving passes it with null instead. Deactivating kills the tween and
 * rearms the ride.
 */
#include "game/props/SkateboardMover.h"

#include "engine/render/render.h"
#include "game/character/BottleControl.h"
#include "game/props/PropSupport.h"

namespace veggo {

void SkateboardMover::onCreate() {
  if (thisTransform) startPosition = thisTransform->position();
}

float SkateboardMover::targetX() const {
  if (!destination) return thisTransform ? thisTransform->position().x : 0.f;
  // With a renderer at or below the destination the ride stops relative to its left edge: min.x 5
  // and difPosX -1 give 4.
  if (auto* r = destination->object().getComponentInChildren<eng::RenderComponent>())
    return r->worldBounds().min.x + difPosX;
  return destination->position().x;
}

void SkateboardMover::onTriggerEnter(const eng::TriggerEvent& e) {
  if (!shapeTagged(e, kPlayerTag) || !thisTransform) return;
  // Guards the ride alone: stepping off and on again carries the bottle but starts no second
  // tween.
  if (!moving) {
    startTime = static_cast<float>(engine().time().time());
    moving = true;
    currentPosition = thisTransform->position();
    if (eng::Tweens* tweens = eng::Tweens::of(engine())) {
      eng::Transform* board = thisTransform.get();
      tweener = tweens
                    ->to([board] { return board->position().x; },
                         [board](float x) {
                           eng::Vec3 p = board->position();
                           board->setPosition({x, p.y, p.z});
                         },
                         targetX(), duration)
                    .setTarget(board->object());
    }
  }
  if (BottleControl* bottle = BottleControl::Instance.get()) carry(bottle->object(), thisTransform.get());
}

void SkateboardMover::onTriggerExit(const eng::TriggerEvent& e) {
  if (!shapeTagged(e, kPlayerTag)) return;
  if (BottleControl* bottle = BottleControl::Instance.get()) carry(bottle->object(), nullptr);
}

void SkateboardMover::onDeactivate() {
  tweener.kill();
  tweener.reset();
  moving = false;
}

}  // namespace veggo
