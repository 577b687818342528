/*
 * Samples the character's pose, velocity and jump counters into one "step" trace record, reading
 * them without changing them.
 */
#include "game/character/StepTracer.h"

#include "engine/core/trace.h"
#include "game/character/BottleControl.h"

namespace veggo {

void StepTracer::physicsStep(eng::Engine& engine, float) {
  if (!eng::Trace::wants("step")) return;
  BottleControl* bc = BottleControl::Instance.get();
  // Instance is static and shared by all engines, so a character belonging to another engine must
  // not end up in this trace.
  if (!bc || &bc->engine() != &engine || bc->destroyMarked()) return;
  eng::Vec3 p = bc->transform().position();
  eng::Vec3 v = bc->body ? bc->body->velocity() : eng::Vec3{};
  eng::Trace::emit("step", {{"pos", {p.x, p.y, p.z}},
                            {"angle", bc->NormBodyAngle()},
                            {"vel", {v.x, v.y, v.z}},
                            {"isInAir", bc->isInAir},
                            {"jumps", bc->getJumps()},
                            {"count", bc->count}});
}

}  // namespace veggo
