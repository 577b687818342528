/*
 * Reports screen changes through an observer that compares each object passed to it with the UI
 * roots, and sends a full snapshot after a scene load, which gives those changes a starting point.
 */
#include "game/flow/ScreenTracer.h"

#include "engine/core/trace.h"
#include "game/base/UI.h"

namespace veggo {

ScreenTracer::ScreenTracer(eng::Engine& engine) {
  engine.setActiveObserver([](eng::Object& o) {
    // UI::instance is read on each call, so the observer captures nothing and skips calls made
    // while no UI exists.
    if (!eng::Trace::wants("screen") || !UI::instance) return;
    for (auto& [name, root] : UI::instance->roots())
      if (root == &o) eng::Trace::emit("screen", {{"root", name}, {"shown", o.activeSelf()}});
  });
}

void ScreenTracer::sceneLoaded(eng::Engine&, const std::string& name) {
  eng::Trace::emit("scene", {{"name", name}});
  if (!UI::instance) return;
  for (auto& [root, obj] : UI::instance->roots())
    if (obj) eng::Trace::emit("screen", {{"root", root}, {"shown", obj->activeSelf()}});
}

}  // namespace veggo
