// Content calls operations by name: a button's bound calls and a screen's delayed calls name a
// component type and one of its operations, and a clip's events name an operation of whatever
// is on the animator's object. Each name the shipped content uses must be one a type declares
// beside its methods, or the call only logs a warning when a player gets there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "game/GameSetup.h"

using nlohmann::json;

namespace {

struct CallsSeen {
  std::vector<std::string> missing;  // "file: /json/pointer: Type.operation"
  bool boundCall = false, animationEvent = false;
};

// Checks every record with an "operation" below `node`: a bound call (it names its component)
// against that type's operations, an animation event against those of every type.
void checkCalls(const json& node, const std::string& where, const std::set<std::string>& anyType, CallsSeen& seen) {
  if (node.is_array()) {
    for (size_t i = 0; i < node.size(); ++i) checkCalls(node[i], where + "/" + std::to_string(i), anyType, seen);
    return;
  }
  if (!node.is_object()) return;
  if (auto op = node.find("operation"); op != node.end() && op->is_string()) {
    std::string name = op->get<std::string>();
    if (auto comp = node.find("component"); comp != node.end() && comp->is_string()) {
      seen.boundCall = true;
      std::string type = comp->get<std::string>();
      const eng::ComponentType* t = eng::ComponentRegistry::global().find(type);
      bool known = type == "Object" ? name == "setActive" : t && t->operations.count(name);
      if (!known) seen.missing.push_back(where + ": " + type + "." + name);
    } else {
      seen.animationEvent = true;
      if (!anyType.count(name)) seen.missing.push_back(where + ": (event) " + name);
    }
  }
  for (auto it = node.begin(); it != node.end(); ++it) checkCalls(it.value(), where + "/" + it.key(), anyType, seen);
}

TEST(ComponentOperations, EveryOperationTheContentCallsByNameIsDeclared) {
  veggo::registerGameComponents();
  auto& reg = eng::ComponentRegistry::global();
  std::set<std::string> anyType;
  for (const auto& n : reg.names())
    for (const auto& [op, call] : reg.find(n)->operations) anyType.insert(op);

  CallsSeen seen;
  namespace fs = std::filesystem;
  for (const auto& entry : fs::recursive_directory_iterator(VEGGO_CONTENT_DIR)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    json doc = json::parse(in, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << entry.path();
    checkCalls(doc, fs::relative(entry.path(), VEGGO_CONTENT_DIR).string() + ": ", anyType, seen);
  }
  EXPECT_TRUE(seen.boundCall && seen.animationEvent) << "the walk saw the screens' calls and the clips' events";
  std::string list;
  for (const auto& m : seen.missing) list += "\n  " + m;
  EXPECT_TRUE(seen.missing.empty()) << "operations the content calls that no type declares:" << list;
}

}  // namespace
