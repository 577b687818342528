#pragma once
// Writes the character's state to the run trace once per physics step. Add it after the
// physics subsystem so that it sees the state the world step left.

#include "engine/core/engine.h"

namespace veggo {

class StepTracer : public eng::Subsystem {
 public:
  void physicsStep(eng::Engine& engine, float dt) override;
};

}  // namespace veggo
