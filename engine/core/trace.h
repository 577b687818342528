#pragma once
// Structured run trace (JSON lines). Modules emit typed records; the headless runner adds
// "frame", "t" and "type" and writes them. Emitting is a no-op when no sink is installed.
// A sink may take only some types (the runner watching for "finish" without a trace file);
// modules that build costly records ask wants(type) first.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

class Trace {
 public:
  using Sink = std::function<void(const std::string& type, nlohmann::json fields)>;
  // A sink is installed (of any types).
  static bool enabled();
  // A sink is installed that takes records of this type.
  static bool wants(std::string_view type);
  // A record of this type would reach someone (a sink that takes it, or the watcher); when not,
  // emit() would drop it, so a caller may leave it unbuilt.
  static bool heard(std::string_view type);
  static void emit(const std::string& type, nlohmann::json fields = nlohmann::json::object());
  // `types` empty: every type.
  static void setSink(Sink sink, std::vector<std::string> types = {});
  // Told the type of every record emitted, with a sink or without (a recorder noting a finish).
  static void setWatcher(std::function<void(const std::string& type)> watcher);
};

}  // namespace eng
