#pragma once
// The headless runner: fixed 1/60 s frames, scripted input, a JSON-lines trace and stop
// conditions. Knows nothing of the game; the app wires game-specific trace lines in.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"

namespace eng::headless {

constexpr float kFrameTime = 1.f / 60.f;

struct ScriptEvent {
  enum class Kind { Tap, KeyDown, KeyUp, Press, Move, Release };
  double time = 0;  // real seconds since start
  Kind kind = Kind::Tap;
  std::string arg;  // object name or key name
  Vec2 pos;         // canvas units for pointer events
  int line = 0;
};

// "SECONDS ACTION ARGS" per line; blank lines and lines starting with # are skipped.
// On a bad line returns nullopt and sets `error` to a message naming the line number.
std::optional<std::vector<ScriptEvent>> parseScript(std::string_view text, std::string& error);

struct StopCondition {
  enum class Kind { None, Finish, Fail, Time, Frames } kind = Kind::None;
  double value = 0;
};
// "finish", "fail", "time=S", "frames=N"
std::optional<StopCondition> parseStopCondition(std::string_view text);

// Writes trace records as JSON lines: {"frame":..,"t":..,"type":..,...fields}.
class TraceWriter {
 public:
  TraceWriter(Engine& engine, const std::filesystem::path& file);
  ~TraceWriter();
  bool ok() const { return out_ != nullptr; }
  void write(const std::string& type, const nlohmann::json& fields);
  // Installs itself as the trace sink and adds a log sink writing "log" lines.
  void install();

 private:
  Engine& engine_;
  std::FILE* out_ = nullptr;
  int logSink_ = 0;
  bool installed_ = false;
};

struct RunOptions {
  std::vector<ScriptEvent> script;
  StopCondition until;
  std::optional<int64_t> frames;
  int64_t maxFrames = 60 * 60 * 10;  // ten minutes of frames when nothing else stops the run
};

struct RunResult {
  int64_t frames = 0;
  bool stoppedByCondition = false;
  int failedTaps = 0;
};

// Runs frames until the stop condition, the frame count or a quit request.
RunResult run(Engine& engine, const RunOptions& options);

}  // namespace eng::headless
