#pragma once
// Recording every attempt, playing a record back, and the title's demo.
//
// An attempt starts when the level's scene loads (the old scene gone, the new one not yet
// built): what lives on outside the scene (the engine's clock and random state, the stored
// values, the ad network and the game's ad pacing) is taken then, and a replay puts it back at
// the same point, so the frames that follow are the same frames. Inputs are counted in frames
// from that point. Records are written on a thread of their own, so a frame never waits.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "game/replay/ReplayRecord.h"

namespace veggo::replay {

// How many attempts the replays folder keeps besides the best win of each level.
constexpr int kKeptAttempts = 20;
// Seconds the title waits untouched before its demo.
constexpr double kAttractSeconds = 20;

// Writes records into the data folder's replays/ (and a chosen file) off the main thread; a
// browser build without threads writes them as they come.
class Shelf {
 public:
  Shelf(std::filesystem::path replaysDir, std::filesystem::path contentDir, std::filesystem::path extraFile);
  ~Shelf();  // writes what is queued, then returns
  void put(Record r);

 private:
  void work();
  void store(Record& r);
  std::filesystem::path dir_, content_, extra_;
  std::string hash_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Record> queue_;
  bool done_ = false;
  uint64_t seq_ = 0;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  static constexpr bool kThreads = false;
#else
  static constexpr bool kThreads = true;
#endif
  std::thread thread_;
};

struct Hooks {
  // A replay's trace begins: lines from here count frames and times from (frame, time).
  std::function<void(int64_t frame, double time)> startTrace;
  // The replay's attempt is over; nothing more belongs to it.
  std::function<void()> stopTrace;
};

// Ties recording, playing and the demo to one engine. Made by the app after the game.
class Replays : public eng::Subsystem {
 public:
  struct Options {
    std::filesystem::path dataDir;      // empty: attempts are not kept
    std::filesystem::path recordFile;   // --record: the run's last attempt also goes here
    std::filesystem::path contentDir;
    uint64_t seed = 1;
    bool attract = true;  // the title plays its demo when left alone
  };
  Replays(eng::Engine& engine, Options options);
  ~Replays() override;
  static Replays* of(eng::Engine& e) { return e.subsystem<Replays>(); }

  // Plays `record` instead of recording: the engine is fresh and its store in memory.
  void play(Record record, Hooks hooks);
  bool playing() const { return mode_ == Mode::Replay; }
  // The replay reached its attempt's end (or the player stopped it).
  bool replayOver() const { return mode_ == Mode::Replay && arm_ == Arm::Over; }
  // Headless --attract: the demo starts as soon as the title is up.
  void demoWhenTitleShows() { demoAtOnce_ = true; }
  // Starts the title's demo now (headless --attract); false when the title is not up.
  bool startDemo();
  bool demoPlaying() const { return mode_ == Mode::Demo; }
  // The record the demo plays: the stored winning schedule of the current level, else level 0's.
  std::optional<Record> demoRecord();

  // Feeds the frame's recorded input; the app calls it before every frame.
  void beforeFrame(eng::Engine& e);
  // The length the next frame must have in a replay (the window keeps the original's), or the
  // real one; noted in the record when it is not the fixed step.
  float frameLength(float real);

  // Ends the attempt under way and writes what is queued (at the end of the run).
  void finish();

  void sceneUnloaded(eng::Engine& e) override;
  void lateFrame(eng::Engine& e) override;

 private:
  enum class Mode { Record, Replay, Demo };
  enum class Arm { Waiting, WarmingUp, Armed, Running, Over };
  bool onInput(const eng::InputRecord& in);
  void startAttempt(eng::Engine& e);
  void endAttempt(eng::Engine& e);
  bool restore(eng::Engine& e, const Record& r, std::string& error);
  void endPlay(eng::Engine& e);
  void endDemo(eng::Engine& e);
  void showLabel(const char* text);
  void hideLabel();
  bool onTitle() const;
  int64_t rel() const;

  eng::Engine& e_;
  Options o_;
  std::unique_ptr<Shelf> shelf_;
  Mode mode_ = Mode::Record;
  // The attempt being recorded.
  std::optional<Record> cur_;
  int64_t startFrame_ = 0;
  int lastKickFrame_ = 0;
  bool sawFinish_ = false, sawMiss_ = false;
  // Playing.
  Record play_;
  Hooks hooks_;
  Arm arm_ = Arm::Waiting;
  size_t next_ = 0;
  bool injecting_ = false;
  eng::Ref<eng::Object> label_;
  // The demo: what the title had, to be put back.
  struct Before {
    eng::Time::State time;
    eng::Random::State random;
    nlohmann::json ads, adManager;
    std::unique_ptr<eng::SettingsStore> store;
  };
  std::optional<Before> before_;
  double idleSince_ = 0;
  bool stopAsked_ = false;
  bool demoAtOnce_ = false;
};

}  // namespace veggo::replay
