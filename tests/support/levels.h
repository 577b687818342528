#pragma once
// How many hand-made levels the shipped content has: the first level built from the level list
// comes right after them.

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace testing_support {

inline int handMadeLevelCount() {
  std::ifstream in(std::string(VEGGO_CONTENT_DIR) + "/scenes/Main.json");
  nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  int count = -1;
  auto visit = [&](auto& self, const nlohmann::json& o) -> void {
    if (!o.is_object()) return;
    if (o.contains("components"))
      for (auto& c : o["components"])
        if (c.value("type", "") == "WorldControl" && c.contains("fields") && c["fields"].contains("roomsTemplates"))
          count = static_cast<int>(c["fields"]["roomsTemplates"].size());
    if (o.contains("children"))
      for (auto& k : o["children"]) self(self, k);
  };
  if (scene.is_object() && scene.contains("objects"))
    for (auto& o : scene["objects"]) visit(visit, o);
  return count;
}

}  // namespace testing_support
