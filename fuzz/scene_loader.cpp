// Scene and template files: whatever the bytes, the loader builds the objects or refuses with a
// load error, and the built objects survive their first frame (awake, start and frame hooks; a
// fuzz build checks the engine's bookkeeping at its end).

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using nlohmann::json;
  auto& g = veggo::fuzz::FuzzGame::get();
  json doc = json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return 0;
  const bool isTemplate = doc.contains("kind") && doc["kind"] == "template";
  g.play([&](eng::Engine& e) {
    if (!isTemplate) {
      g.content().buildSceneFromJson(e, "fuzz.json", doc);
      return;
    }
    auto t = g.content().templateFromJson("fuzz", doc);
    e.instantiate(eng::TemplateRef{"fuzz", t});
  }, 1);
  return 0;
}
