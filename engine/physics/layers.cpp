// The named layer table (content/config/layers.json), one per engine context, read on first use.

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/physics/physics.h"

namespace eng {

namespace {

constexpr int kLayerCount = 32;

struct LayerTable {
  bool loaded = false;
  // std::less<> lets find() take a string_view without building a string.
  std::map<std::string, int, std::less<>> byName;
  std::string names[kLayerCount];

  void reset() {
    byName.clear();
    for (auto& n : names) n.clear();
    byName["Default"] = 0;
    names[0] = "Default";
  }
};

LayerTable& table() { return Context::current().state<LayerTable>(); }

// Loads at most once by itself, because loadLayers() sets loaded even when it fails.
void ensureLoaded() {
  if (!table().loaded) Physics::loadLayers();
}

}  // namespace

bool Physics::loadLayers(const std::filesystem::path& given) {
  const std::filesystem::path file = given.empty() ? contentDir() / "config" / "layers.json" : given;
  LayerTable& t = table();
  // Set before reading, so a missing or broken file is reported once and not again at each lookup;
  // calling loadLayers() directly reads again.
  t.loaded = true;
  t.reset();
  const std::string where = file.string();
  auto fail = [&](const std::string& why) {
    Log::error(where + ": " + why + "; only the Default layer is known");
    t.reset();
    return false;
  };
  std::ifstream in(file);
  if (!in) return fail("cannot open the layer table");
  // With exceptions off, bad input comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) return fail("not valid JSON");
  if (!j.is_object()) return fail("the root must be an object");
  if (!j.contains("version") || !j["version"].is_number_integer() || j["version"].get<int>() != 1)
    return fail("field 'version': expected 1");
  if (!j.contains("layers") || !j["layers"].is_object()) return fail("field 'layers': expected an object of name: number");
  // Filled aside and moved in at the end, so an error halfway leaves no partial table.
  std::map<std::string, int, std::less<>> byName;
  std::string names[kLayerCount];
  for (auto& [name, value] : j["layers"].items()) {
    const std::string field = "field 'layers." + name + "'";
    if (name.empty()) return fail("field 'layers': a layer name is empty");
    if (!value.is_number_integer()) return fail(field + ": expected an integer 0.." + std::to_string(kLayerCount - 1));
    int n = value.get<int>();
    if (n < 0 || n >= kLayerCount) return fail(field + ": " + std::to_string(n) + " is outside 0.." + std::to_string(kLayerCount - 1));
    // One name per number: {"A": 3, "B": 3} fails at B, which finds slot 3 taken.
    if (!names[n].empty()) return fail(field + ": layer " + std::to_string(n) + " is already named '" + names[n] + "'");
    names[n] = name;
    byName[name] = n;
  }
  // This replaces the reset table whole, so Default is known after a good load only if the file
  // lists it.
  t.byName = std::move(byName);
  for (int i = 0; i < kLayerCount; ++i) t.names[i] = std::move(names[i]);
  return true;
}

int Physics::layerFromName(std::string_view name) {
  ensureLoaded();
  auto& m = table().byName;
  auto it = m.find(name);
  // -1 means unknown; 0 is a real layer.
  return it == m.end() ? -1 : it->second;
}

std::string Physics::layerName(int layer) {
  ensureLoaded();
  // A number out of range and an unnamed slot both give an empty string.
  if (layer < 0 || layer >= kLayerCount) return {};
  return table().names[layer];
}

}  // namespace eng
