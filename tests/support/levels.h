#pragma once
// The hand-made levels of the shipped content, read from the game scene: the first level built
// from the level list comes right after them.

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace testing_support {

// The room templates of the hand-made levels, in level order (empty if Main has none).
inline nlohmann::json handMadeRooms() {
  std::ifstream in(std::string(VEGGO_CONTENT_DIR) + "/scenes/Main.json");
  nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  nlohmann::json rooms = nlohmann::json::array();
  auto visit = [&](auto& self, const nlohmann::json& o) -> void {
    if (!o.is_object()) return;
    if (o.contains("components"))
      for (auto& c : o["components"])
        if (c.value("type", "") == "WorldControl" && c.contains("fields") && c["fields"].contains("roomsTemplates"))
          rooms = c["fields"]["roomsTemplates"];
    if (o.contains("children"))
      for (auto& k : o["children"]) self(self, k);
  };
  if (scene.is_object() && scene.contains("objects"))
    for (auto& o : scene["objects"]) visit(visit, o);
  return rooms;
}

inline int handMadeLevelCount() {
  nlohmann::json rooms = handMadeRooms();
  return rooms.empty() ? -1 : static_cast<int>(rooms.size());
}

// The level number that plays a hand-made room template ("rooms/Level07"), or -1.
inline int handMadeLevelOf(const std::string& templateId) {
  nlohmann::json rooms = handMadeRooms();
  for (size_t i = 0; i < rooms.size(); ++i)
    if (rooms[i] == templateId) return static_cast<int>(i);
  return -1;
}

}  // namespace testing_support
