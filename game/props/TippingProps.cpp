/*
 * Answers a player contact, or a direct DoRotation() call, with one tween of the body's rotation
 * about z. inRotate blocks repeats until deactivation, which also kills the tween and makes the
 * body kinematic again. The chair alone adds a completion step that turns kinematic off.
 */
#include "game/props/TippingProps.h"

#include "engine/tween/body_tweens.h"
#include "game/props/PropSupport.h"

namespace veggo {

namespace {
eng::TweenHandle tipOver(eng::Engine& engine, eng::PhysicsBody* body, float angle, float seconds) {
  eng::Tweens* tweens = eng::Tweens::of(engine);
  // The handle may thus be empty, which is why FaillingChair tests tweener.get() before it hooks
  // the completion.
  if (!body || !tweens) return {};
  return tweens->rotateBody(*body, {0, 0, angle}, seconds, eng::RotateMode::Fast);
}
}  // namespace

// ---------------------------------------------------------------- BreakRightMover

void BreakRightMover::onCreate() { rBody = object().getComponent<eng::PhysicsBody>(); }

void BreakRightMover::onContactBegin(const eng::Contact& c) {
  if (contactTagged(c, kPlayerTag)) DoRotation();
}

void BreakRightMover::DoRotation() {
  if (inRotate) return;
  inRotate = true;
  tweener = tipOver(engine(), rBody.get(), angleTurn, timeAnim);
}

void BreakRightMover::onDeactivate() {
  tweener.kill();
  tweener.reset();
  inRotate = false;
  if (rBody) rBody->setKinematic(true);
}

// ---------------------------------------------------------------- FaillingChair

void FaillingChair::onCreate() { rBody = object().getComponent<eng::PhysicsBody>(); }

void FaillingChair::onContactBegin(const eng::Contact& c) {
  if (contactTagged(c, kPlayerTag)) DoRotation();
}

void FaillingChair::DoRotation() {
  if (inRotate) return;
  inRotate = true;
  tweener = tipOver(engine(), rBody.get(), rotation, time);
  if (eng::Tween* t = tweener.get()) {
    eng::Ref<eng::PhysicsBody> body = rBody;
    // The callback runs when the tilt ends, so it tests its Ref to the body first.
    t->onComplete([body] {
      if (body) body->setKinematic(false);
    });
  }
}

void FaillingChair::onDeactivate() {
  tweener.kill();
  tweener.reset();
  inRotate = false;
  if (rBody) rBody->setKinematic(true);
}

}  // namespace veggo
