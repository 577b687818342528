#pragma once
// The record of one attempt, from the load of the level's scene to the next load or the end of
// the run: what the attempt began with (content, random state, clock, stored values, screen,
// the ad network's state) and every input with its frame counted from the attempt's start.
//
// On disk it is JSON lines: a header line, one line per input (and per frame whose length was
// not the fixed step), and a closing line with how the attempt ended. A record is read back
// whole or refused with a message naming the line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/input.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/device/device.h"
#include "engine/io/settings_store.h"

namespace veggo::replay {

constexpr int kFormatVersion = 1;
constexpr float kFixedStep = 1.f / 60.f;

struct RecordedInput {
  enum class Kind { Tap, KeyDown, KeyUp, Press, Move, Release, FrameLength } kind = Kind::Tap;
  int64_t frame = 0;  // frames since the attempt's start: 0 is handed in before its first frame
  std::string name;   // tap target or key
  eng::Vec2 pos;      // canvas units
  int pointer = 0;
  float length = kFixedStep;  // FrameLength: the real seconds of that frame
};

struct Record {
  int version = kFormatVersion;
  std::string contentHash;
  uint64_t seed = 1;
  eng::Random::State random;
  int level = 0;
  std::vector<std::pair<std::string, eng::SettingValue>> settings;
  int screenW = 1080, screenH = 1920;
  eng::RectPx safeArea{0, 0, 1080, 1920};
  std::string language = "English";  // the system language by its name
  int64_t clock = 0;     // local clock at the start, milliseconds since 1970
  bool fresh = true;     // the run's first load of the level's scene (nothing set up before it)
  eng::Time::State time;  // the clock of the engine as the attempt began
  nlohmann::json ads;     // the ad network's state (empty: not recorded)
  nlohmann::json adManager;  // the game's ad pacing carried across loads (empty: none)
  std::vector<RecordedInput> inputs;
  // The close.
  std::string end = "quit";  // "finish", "miss" or "quit"
  int64_t frames = 0;        // the attempt's length in frames
  int kicks = 0;
  int64_t finishFrame = -1;  // frame of the finish, -1 without one

  bool won() const { return end == "finish"; }
  eng::SystemLanguage systemLanguage() const;
  // Fewer kicks, then an earlier finish.
  bool betterWinThan(const Record& other) const;
};

std::string writeRecord(const Record& r);

struct ReadError {
  int line = 0;  // 0: the record as a whole
  std::string message;
};
// Reads a record; `expectedHash` empty skips the content check (tools, fuzzing).
std::optional<Record> readRecord(std::string_view text, const std::string& expectedHash, ReadError& error);
// "line 3: ..." or the message alone.
std::string describe(const ReadError& e);

// One hash over every file of the content folder (names and bytes), so a record made with other
// content is known.
std::string contentHash(const std::filesystem::path& contentDir);

// A record that plays a stored winning schedule ("frame:Button" taps counted from the run's
// start, as the level tools keep them) from a fresh start of `level`.
Record recordFromSchedule(int level, const std::vector<std::pair<int64_t, std::string>>& taps, uint64_t seed,
                          const std::string& hash);
// The taps of one line of a schedules file ("level 3\t1:MenuButton 33:KickButton ..."), for
// the level named; nullopt when the file has no good line for it.
std::optional<std::vector<std::pair<int64_t, std::string>>> scheduleFor(std::string_view schedulesText, int level);

}  // namespace veggo::replay
