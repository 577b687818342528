#pragma once
// Traces the six screen roots: their state right after each scene load and every show or hide.

#include "engine/core/engine.h"

namespace veggo {

class ScreenTracer : public eng::Subsystem {
 public:
  explicit ScreenTracer(eng::Engine& engine);
  void sceneLoaded(eng::Engine&, const std::string& name) override;
};

}  // namespace veggo
