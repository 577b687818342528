// Built only once the physics module is there; until then moveBody / rotateBody stay undefined.
#if __has_include("engine/physics/physics.h")

#include "engine/tween/body_tweens.h"

namespace eng {

// The lambdas hold a raw body pointer: the tween is bound to the body, so they only run
// while it is alive.
Tween& Tweens::moveBody(PhysicsBody& body, Vec3 end, float duration) {
  PhysicsBody* b = &body;
  return makeTo(std::function<Vec3()>([b] { return b->position(); }), [b](Vec3 v) { b->movePosition(v); }, end,
                duration)
      .setTarget(body);
}

Tween& Tweens::rotateBody(PhysicsBody& body, Vec3 eulerEnd, float duration, RotateMode mode) {
  PhysicsBody* b = &body;
  // Bodies turn about z only; the start is the angle physics sees.
  return rotationTween([b] { return Vec3{0, 0, b->angle()}; }, [b](Vec3 v) { b->moveRotation(Quat::euler(v)); },
                       eulerEnd, duration, mode)
      .setTarget(body);
}

}  // namespace eng

#endif
