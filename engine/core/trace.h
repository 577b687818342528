#pragma once
// Structured run trace (JSON lines). Modules emit typed records; the headless runner adds
// "frame", "t" and "type" and writes them. Emitting is a no-op when no sink is installed.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

class Trace {
 public:
  using Sink = std::function<void(const std::string& type, nlohmann::json fields)>;
  static bool enabled();
  static void emit(const std::string& type, nlohmann::json fields = nlohmann::json::object());
  static void setSink(Sink sink);
};

}  // namespace eng
