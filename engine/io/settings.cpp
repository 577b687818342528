/*
 * Finds an engine's settings store, registering one if absent.
 */
#include "engine/io/settings.h"

namespace eng {

SettingsStore& Settings::of(Engine& e) {
  if (auto* s = e.subsystem<Settings>()) return s->store();
  // Built without a path, so nothing reaches disk.
  return e.addSubsystem<Settings>(std::make_unique<SettingsStore>())->store();
}

}  // namespace eng
