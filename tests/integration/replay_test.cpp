// Records of attempts: a record plays back to the trace of the attempt it was made from, the
// replays folder keeps what it should, replays and the title's demo leave the save alone, and a
// record that is not one for this game is refused with a reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/resources.h"
#include "game/replay/Replays.h"
#include "tests/support/levels.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::readFile;

namespace {

fs::path freshDir(const std::string& tag) { return testing_support::freshDir("replay", tag); }

struct GameRun {
  int exitCode = -1;
  std::string output;
  std::vector<json> trace;
};

GameRun runGame(std::vector<std::string> args, const fs::path& dir, const std::string& traceName = "t.jsonl") {
  args.push_back("--trace");
  args.push_back((dir / traceName).string());
  GameRun r;
  r.exitCode = testing_support::runProgram(testing_support::builtProgram("veggo"), args, dir / "out.txt");
  r.output = readFile(dir / "out.txt");
  std::ifstream t(dir / traceName);
  for (std::string line; std::getline(t, line);) r.trace.push_back(json::parse(line));
  return r;
}

// The trace cut at its "attempt" lines, each piece counted from its attempt's start the way a
// replay counts it: frames from the attempt's frame, times in whole microseconds from its time.
std::vector<std::vector<std::string>> attempts(const std::vector<json>& trace) {
  std::vector<std::vector<std::string>> out;
  int64_t f0 = 0, us0 = 0;
  for (const json& l : trace) {
    if (l["type"] == "run") continue;
    if (l["type"] == "attempt") {
      out.emplace_back();
      f0 = l["frame"].get<int64_t>();
      us0 = std::llround(l["t"].get<double>() * 1e6);
    }
    if (out.empty()) continue;
    json j = l;
    j["frame"] = l["frame"].get<int64_t>() - f0;
    j["t"] = static_cast<double>(std::llround(l["t"].get<double>() * 1e6) - us0) / 1e6;
    out.back().push_back(j.dump());
  }
  return out;
}

std::vector<fs::path> attemptFiles(const fs::path& data) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(data / "replays"))
    if (e.path().filename().string().rfind("attempt-", 0) == 0) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::string scheduleScript(int level) {
  std::string text = readFile(eng::contentDir() / "levels" / "schedules.txt");
  auto taps = veggo::replay::scheduleFor(text, level);
  std::ostringstream s;
  s.precision(17);
  // The headless runner hands a tap in before the first frame that starts at or after its time.
  for (auto& [frame, button] : *taps) s << static_cast<double>(frame) * static_cast<double>(1.f / 60.f) << " tap " << button << "\n";
  return s.str();
}

std::string timedScript(const std::vector<std::pair<double, std::string>>& taps) {
  std::ostringstream s;
  s.precision(17);
  for (auto& [t, b] : taps) s << t << " tap " << b << "\n";
  return s.str();
}

// Kicks every 0.2 s from 1.5 s on, until `until`: in a generated level this ends on a floor.
std::vector<std::pair<double, std::string>> spam(double until) {
  std::vector<std::pair<double, std::string>> taps = {{0.5, "MenuButton"}};
  for (double t = 1.5; t < until; t += 0.2) taps.emplace_back(t, "KickButton");
  return taps;
}

// The store's files by name, with their bytes.
std::map<std::string, std::string> storeBytes(const fs::path& data) {
  std::map<std::string, std::string> out;
  for (auto& e : fs::directory_iterator(data)) {
    std::string name = e.path().filename().string();
    if (name.rfind("settings.db", 0) == 0) out[name] = readFile(e.path());
  }
  return out;
}

// Whether two sets of store files are the same, without printing the bytes.
bool sameFiles(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) { return a == b; }

}  // namespace

TEST(Replay, EveryRecordedAttemptPlaysBackToItsOwnTrace) {
  // A generated level where kicking as fast as possible misses: its level and the miss time.
  fs::path d = freshDir("same");
  const int first = testing_support::handMadeLevelCount();
  int level = -1;
  double missT = 0;
  for (int l = first; l < first + 8 && level < 0; ++l) {
    GameRun r = runGame({"--headless", "--data-dir", (d / "probe").string(), "--set", "currentlevel=" + std::to_string(l),
                   "--script", timedScript(spam(9.5)), "--until", "fail", "--frames", "900"},
                  d);
    for (auto& line : r.trace)
      if (line["type"] == "fail") {
        level = l;
        missT = line["t"].get<double>();
        break;
      }
  }
  ASSERT_GE(level, 0) << "no generated level ended on a floor";
  auto revive = spam(missT - 0.05);
  revive.emplace_back(missT + 1.0, "continueButton");

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> ends;  // how each recorded attempt ended, in order
  };
  const Case cases[] = {
      {"a win", {"--set", "currentlevel=0", "--script", scheduleScript(0), "--until", "finish"}, {"finish"}},
      // The miss offers the continue; the rewarded ad revives the character in a second attempt.
      {"a miss, the continue and the revive",
       {"--set", "currentlevel=" + std::to_string(level), "--ads", "watch=auto", "--script", timedScript(revive),
        "--until", "time=" + std::to_string(missT + 9.0)},
       {"miss", "quit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path data = d / (std::string("data-") + c.ends.front());
    std::vector<std::string> args = {"--headless", "--data-dir", data.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    GameRun original = runGame(args, d);
    ASSERT_EQ(original.exitCode, 0) << original.output;
    auto pieces = attempts(original.trace);
    auto files = attemptFiles(data);
    ASSERT_EQ(files.size(), c.ends.size());
    ASSERT_EQ(pieces.size(), c.ends.size());
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE("attempt " + std::to_string(i));
      std::string rec = readFile(files[i]);
      EXPECT_NE(rec.find("\"end\":\"" + c.ends[i] + "\""), std::string::npos) << rec.substr(rec.rfind('{'));
      GameRun replay = runGame({"--headless", "--replay", files[i].string()}, d, "r.jsonl");
      ASSERT_EQ(replay.exitCode, 0) << replay.output;
      auto played = attempts(replay.trace);
      ASSERT_EQ(played.size(), 1u);
      ASSERT_EQ(played[0].size(), pieces[i].size());
      for (size_t k = 0; k < pieces[i].size(); ++k) ASSERT_EQ(played[0][k], pieces[i][k]) << "line " << k;
    }
  }
}

TEST(Replay, TheFolderKeepsTheLastTwentyAttemptsAndEachLevelsBestWin) {
  fs::path d = freshDir("shelf");
  auto attempt = [](int level, const char* end, int kicks, int64_t finishFrame, uint64_t seed) {
    veggo::replay::Record r;
    r.level = level;
    r.seed = seed;
    r.end = end;
    r.kicks = kicks;
    r.frames = 600;
    r.finishFrame = finishFrame;
    return r;
  };
  {
    veggo::replay::Shelf shelf(d / "replays", eng::contentDir(), {});
    // Level 0: a win, a worse one (more kicks), a better one (as many kicks, sooner), a miss.
    shelf.put(attempt(0, "finish", 5, 400, 1));
    shelf.put(attempt(0, "finish", 6, 300, 2));
    shelf.put(attempt(0, "finish", 5, 350, 3));
    shelf.put(attempt(0, "miss", 2, -1, 4));
    for (uint64_t s = 5; s <= 21; ++s) shelf.put(attempt(1, "quit", 1, -1, s));
  }
  auto files = attemptFiles(d);
  ASSERT_EQ(files.size(), static_cast<size_t>(veggo::replay::kKeptAttempts)) << "the 21st attempt drops the oldest";
  veggo::replay::ReadError err;
  for (size_t i = 0; i < files.size(); ++i) {
    auto r = veggo::replay::readRecord(readFile(files[i]), "", err);
    ASSERT_TRUE(r) << veggo::replay::describe(err);
    EXPECT_EQ(r->seed, i + 2) << "oldest first, the first one gone";
  }
  auto best = veggo::replay::readRecord(readFile(d / "replays" / "best-level-0.jsonl"), "", err);
  ASSERT_TRUE(best) << veggo::replay::describe(err);
  EXPECT_EQ(best->seed, 3u) << "fewest kicks, then the earliest finish";
  EXPECT_FALSE(fs::exists(d / "replays" / "best-level-1.jsonl")) << "no win, no best";
}

TEST(Replay, AReplayAndTheDemoLeaveTheSaveAsItWas) {
  fs::path d = freshDir("untouched");
  fs::path data = d / "data";
  GameRun setup = runGame({"--headless", "--data-dir", data.string(), "--set", "coin=77", "--set", "currentlevel=0",
                     "--script", scheduleScript(0), "--until", "finish"},
                    d);
  ASSERT_EQ(setup.exitCode, 0) << setup.output;
  const auto before = storeBytes(data);
  ASSERT_FALSE(before.empty());

  // The demo: the title hands over at once, the level is played and won, nothing is kept.
  GameRun demo = runGame({"--headless", "--attract", "--data-dir", data.string(), "--frames", "1500"}, d);
  ASSERT_EQ(demo.exitCode, 0) << demo.output;
  bool finished = false, inDemo = false;
  for (auto& l : demo.trace) {
    if (l["type"] == "log" && l["text"].get<std::string>().find("plays its demo") != std::string::npos) inDemo = true;
    if (l["type"] == "log" && l["text"].get<std::string>().find("demo ends") != std::string::npos) inDemo = false;
    if (!inDemo) continue;
    finished = finished || l["type"] == "finish";
    EXPECT_NE(l["type"], "setting") << l.dump();
    EXPECT_NE(l["type"], "ad") << l.dump();
  }
  EXPECT_TRUE(finished) << "the demo plays the stored win";
  EXPECT_FALSE(inDemo) << "the demo ended and the title came back";
  EXPECT_TRUE(sameFiles(storeBytes(data), before)) << "the demo's coins and level went nowhere";

  // A replay of the win: played in memory, with the save not even opened.
  auto files = attemptFiles(data);
  ASSERT_FALSE(files.empty());
  const auto beforeReplay = storeBytes(data);
  GameRun replay = runGame({"--headless", "--replay", files.front().string()}, d, "r.jsonl");
  ASSERT_EQ(replay.exitCode, 0) << replay.output;
  EXPECT_TRUE(sameFiles(storeBytes(data), beforeReplay));
}

TEST(Replay, RecordsOfOtherContentOtherVersionsAndBrokenFilesAreRefused) {
  fs::path d = freshDir("refused");
  // A good record of the stored win, made the way the level tools make it.
  int rc = testing_support::runProgram(testing_support::builtProgram("veggo-levels"), {"record", "--level", "0"},
                                       d / "good.jsonl");
  ASSERT_EQ(rc, 0) << readFile(d / "good.jsonl");
  const std::string good = readFile(d / "good.jsonl");
  GameRun played = runGame({"--headless", "--replay", (d / "good.jsonl").string()}, d);
  ASSERT_EQ(played.exitCode, 0) << played.output;
  EXPECT_TRUE(std::any_of(played.trace.begin(), played.trace.end(), [](const json& l) { return l["type"] == "finish"; }))
      << "the level tools' record wins its level";

  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    const char* what;
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {"other content", replace("\"content\":\"", "\"content\":\"0"), "made with other content"},
      {"a newer version", replace("\"version\":1", "\"version\":99"), "format version 99, newer"},
      {"cut short", good.substr(0, good.rfind("{\"end\"")), "truncated"},
      {"cut inside a line", good.substr(0, good.size() / 2), "line "},
      {"garbage", "\x01\x02 not json at all\n", "line 1: not a line of JSON"},
      // Too big for a whole number: read as a double, it must not be cast.
      {"a number out of range", replace("\"seed\":1", "\"seed\":13846699866418658274273"),
       "line 1: \"seed\" has the wrong type or is out of range"},
      {"an empty file", "", "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(d / "bad.jsonl", std::ios::binary) << c.text;
    GameRun r = runGame({"--headless", "--replay", (d / "bad.jsonl").string()}, d);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
}
