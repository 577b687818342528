#pragma once
// Beatable-level search. Every game run lives in a forked process, so the tool's own process
// never builds an engine and every level starts from a pristine, fresh game. Inside a run the
// search snapshots the whole game by forking at each decision point.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veggo::levels {

// What to play: the stored level number, and optionally a level list that replaces the
// "VeggoStageId" resource for that run (a single room template, or a record being built).
struct Target {
  int level = 0;
  std::optional<std::string> levelList;
};

struct Limits {
  double seconds = 60;  // wall-clock budget of one solve
  int maxNodes = 20000; // decision points expanded
  int maxTaps = 120;
  int jobs = 0;         // game copies simulated side by side; 0: one per core
};

// Cores this process may use (at least 1).
int defaultJobs();

struct Tap {
  int64_t frame = 0;  // frames run before the tap: it lands at the start of this frame
  std::string button;
};

struct SolveResult {
  bool solved = false;
  std::string why;  // when not solved
  std::vector<Tap> taps;
  double seconds = 0;
  int nodes = 0;
  int segments = 0;        // kick sequences simulated
  int failedSegments = 0;  // of those, the ones that ended on the floor
  bool finishByVolume = false;  // won by entering the finish volume (no finish record in this build)
  int kickTaps() const;
};

struct ContentInfo {
  bool ok = false;
  std::string why;
  int handMade = 0;   // roomsTemplates
  int templates = 0;  // random room templates
  int records = 0;    // level records of the loaded level list
};

// Content folder for the game; empty: the built-in one. Also points text resources at it.
void useContent(const std::filesystem::path& dir);

ContentInfo probeContent();
SolveResult solve(const Target& target, const Limits& limits);

// A spot where the character, dropped there at rest with both kicks spent, neither lands nor
// reaches the floor within the check's time.
struct DeadEndResult {
  bool ok = false;    // every spot checked came down
  std::string why;    // when not ok: the first failing spot, or why the check could not run
  int spots = 0;      // drop spots tried
  double seconds = 0;
};

// Drops the character into every gap between solid pieces of the first level room of the
// target (and next to every top edge), both kicks spent, and watches it for 3 s.
DeadEndResult checkDeadEnds(const Target& target);

// Plays a known tap schedule from a fresh game; true when it reaches the finish with every tap
// landing on an active button.
bool replay(const Target& target, const std::vector<Tap>& taps, std::string* why);

// A player who taps the kick button at a steady rhythm, every `period` seconds from the first
// moment a kick is possible; a beat that finds the character in the air is let go unless
// `airKicks`. ok: the run ended, in a finish or a miss, within `seconds` of play.
struct TapperResult {
  bool ok = false;
  std::string why;  // how it ended, or where it still was
  int kicks = 0;
  double seconds = 0;
};
TapperResult playTapper(const Target& target, double period, bool airKicks, double seconds);

// One unit of verify or build work.
struct Task {
  enum class Kind { Solve, DeadEnds, Tapper } kind = Kind::Solve;
  Target target;
  std::vector<Tap> known;  // a schedule that won before: replayed first, searched only if it fails
  double period = 0;       // Tapper: the rhythm, in seconds
  bool airKicks = false;   // Tapper: beats in the air kick too
  double seconds = 300;    // Tapper: play this long at most
};

struct TaskResult {
  bool ok = false;
  std::string why;
  double seconds = 0;
  int nodes = 0, segments = 0, failedSegments = 0, kickTaps = 0, spots = 0;
  bool finishByVolume = false;
  bool replayed = false;  // won by the known schedule
  std::vector<Tap> taps;  // the winning schedule
};

// Runs the tasks spread over `limits.jobs` processes (0: every core). A solve that runs while
// others wait for nothing borrows the idle cores for its own candidate simulations. `done` is
// called in task order, as soon as a task and all before it have ended.
void runTasks(const std::vector<Task>& tasks, const Limits& limits,
              const std::function<void(size_t index, const TaskResult&)>& done);

// Script time of a tap at `frame`, matching the headless runner's frame timing.
double tapTime(int64_t frame);
std::string scriptText(const std::vector<Tap>& taps);

}  // namespace veggo::levels
