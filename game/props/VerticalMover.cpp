/*
 * Tweens a plain number, localY, and lets each tween update push the physics body to the parent's
 * position plus that offset. Activation runs Init() and through it Run(); deactivation kills the
 * endless tween, whose callbacks capture this object.
 */
#include "game/props/VerticalMover.h"

#include "engine/tween/body_tweens.h"

namespace veggo {

void VerticalMover::onActivate() { Init(); }

void VerticalMover::Init() {
  body = object().getComponent<eng::PhysicsBody>();
  initLocalPos = body ? body->transform().localPosition() : transform().localPosition();
  eng::Object* parent = object().parent();
  initGlobalPos = parent ? parent->transform().position() : eng::Vec3{};
  Run();
}

void VerticalMover::Run() {
  if (mover.isPlaying()) {
    mover.kill();
    mover.reset();
  }
  localY = minY;
  // With the defaults, 3 s and a bias of 0.5, one way takes 2.5 to 3.5 s.
  const float r = engine().random().range(-timeAnimRndBias, timeAnimRndBias);
  eng::Tweens* tweens = eng::Tweens::of(engine());
  if (!tweens) return;
  mover = tweens->to([this] { return localY; }, [this](float v) { localY = v; }, maxY, timeAnim + r)
              .setLoops(-1, eng::LoopType::Yoyo)
              .setTarget(*this)
              .setLink(object())
              .onUpdate([this] { follow(); });
}

void VerticalMover::follow() {
  if (!body) return;
  eng::Object* parent = object().parent();
  // Read at each update, so the platform follows a parent that moves.
  const eng::Vec3 base = parent ? parent->transform().position() : eng::Vec3{};
  body->movePosition(base + eng::Vec3{0, localY, 0});
}

void VerticalMover::onDeactivate() {
  if (mover.isPlaying()) mover.kill();
  mover.reset();
}

}  // namespace veggo
