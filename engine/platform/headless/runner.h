#pragma once
// The headless runner: fixed 1/60 s frames, scripted input, a JSON-lines trace and stop
// conditions. Knows nothing of the game; the app wires game-specific trace lines in.

#include <cstdio>
#include <filesystem>
#include <functional>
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
// Key names no input device produces are kept but logged as warnings: the run goes on, and the
// script's author learns why the key did nothing.
std::optional<std::vector<ScriptEvent>> parseScript(std::string_view text, std::string& error);

struct StopCondition {
  enum class Kind { None, Finish, Fail, Time, Frames } kind = Kind::None;
  double value = 0;
};
// "finish", "fail", "time=S", "frames=N"; S and N at most kMaxRunSeconds of frames.
constexpr double kMaxRunSeconds = 24 * 60 * 60;
std::optional<StopCondition> parseStopCondition(std::string_view text);
// "finish", "fail", "time=6", "frames=300": the condition as given on the command line.
std::string describe(const StopCondition& c);

// Writes trace records as JSON lines: {"frame":..,"t":..,"type":..,...fields}.
class TraceWriter {
 public:
  TraceWriter(Engine& engine, const std::filesystem::path& file);
  // Opened before the engine exists (so an unusable file is found before anything else is
  // written); lines carry frame 0 until attach().
  explicit TraceWriter(const std::filesystem::path& file);
  void attach(Engine& engine) { engine_ = &engine; }
  ~TraceWriter();
  bool ok() const { return out_ != nullptr && !writeFailed_; }
  // Lines count frames and times from this point on (a replayed attempt starts at its own 0).
  void setOrigin(int64_t frame, double time);
  void write(const std::string& type, const nlohmann::json& fields);
  // Flushes and closes the file; false when any write or the close failed (a full disk, a
  // file that takes no data).
  bool close();
  // Installs itself as the trace sink and adds a log sink writing "log" lines.
  void install();
  // Takes no more lines (the file stays open until close()).
  void uninstall();

 private:
  Engine* engine_ = nullptr;
  std::FILE* out_ = nullptr;
  int logSink_ = 0;
  bool installed_ = false;
  bool writeFailed_ = false;
  bool wroteLine_ = false;
  int64_t originFrame_ = 0;
  int64_t originMicros_ = 0;
};

struct RunOptions {
  std::vector<ScriptEvent> script;
  StopCondition until;
  std::optional<int64_t> frames;
  int64_t maxFrames = 60 * 60 * 10;  // ten minutes of frames when nothing else stops the run
  // Called before every frame, after the script's events for it (a replay feeds its input here).
  std::function<void(Engine&)> beforeFrame;
  // The length of the next frame, given the fixed one (a replay keeps the original's lengths).
  std::function<float(float)> frameLength;
};

struct RunResult {
  // Why the run ended: the stop condition held, the frame count (--frames, frames=N, or the
  // frames a time=S needs) ran out, the ten-minute cap was reached, or the game asked to quit.
  enum class End { Condition, Frames, Limit, Quit };
  int64_t frames = 0;
  bool stoppedByCondition = false;
  int failedTaps = 0;  // scripted taps refused: no such active button, not interactable, covered
  End end = End::Frames;
  bool sawFinish = false;
  bool sawFail = false;
};

// Frames a run makes at most: --frames if given, else what the stop condition needs
// (frames=N, or enough frames for time=S), else the ten-minute cap.
int64_t frameLimit(const RunOptions& options);

// Runs frames until the stop condition, the frame count or a quit request.
RunResult run(Engine& engine, const RunOptions& options);

}  // namespace eng::headless
