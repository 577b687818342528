// Runs the real veggo binary headless, as a player's script or a tool would.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/process.h"
#include "support/levels.h"

namespace fs = std::filesystem;
using testing_support::shellQuote;

namespace {

// Starts the built veggo program as a separate process and judges it by its exit code, its printed
// output and the trace it writes. A test makes a fresh folder, passes the options to runApp and
// gets back the parsed trace, from which ofType picks the lines of one kind. The folder holds the
// captured output, the trace and the program's data, so saved settings do not carry over between
// tests. Any trace has to be written to t.jsonl in that folder, because runApp reads it from
// there.
struct AppRun {
  int exitCode = -1;
  std::vector<nlohmann::json> trace;
  std::string output;
};

fs::path tempDir(const std::string& tag) { return testing_support::freshDir("veggo-app", tag); }

AppRun runApp(const std::vector<std::string>& args, const fs::path& dir) {
  AppRun r;
  r.exitCode = testing_support::runProgram(testing_support::builtProgram("veggo"), args, dir / "out.txt");
  r.output = testing_support::readFile(dir / "out.txt");
  // The trace holds one JSON object per line. A run without a trace leaves the stream unopened and
  // the list empty, and a malformed line throws, which fails the test.
  std::ifstream t(dir / "t.jsonl");
  for (std::string line; std::getline(t, line);) r.trace.push_back(nlohmann::json::parse(line));
  return r;
}

// Keeps the order of the trace, so an index into the result follows the order of events.
std::vector<nlohmann::json> ofType(const AppRun& r, const std::string& type) {
  std::vector<nlohmann::json> out;
  for (auto& l : r.trace)
    if (l["type"] == type) out.push_back(l);
  return out;
}

}  // namespace

TEST(App, HeadlessStartLoadsMainAndTracesTheScreenRoots) {
  fs::path d = tempDir("start");
  AppRun r = runApp({"--headless", "--frames", "5", "--trace", (d / "t.jsonl").string(), "--data-dir", (d / "data").string()}, d);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto scenes = ofType(r, "scene");
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0]["name"], "Start");
  EXPECT_EQ(scenes[1]["name"], "Main");
  std::map<std::string, bool> shown;
  // Later lines overwrite earlier ones, so the map ends with the last state of each root. A root
  // that was never traced reads as false.
  for (auto& s : ofType(r, "screen")) shown[s["root"]] = s["shown"];
  EXPECT_TRUE(shown["title"]);
  EXPECT_TRUE(shown["menu"]);
  EXPECT_FALSE(shown["inGame"]);
  for (auto& l : r.trace) {
    EXPECT_TRUE(l.contains("frame") && l.contains("t") && l.contains("type")) << l.dump();
  }
  EXPECT_TRUE(fs::exists(d / "data" / "settings.db"));
}

TEST(App, SettingsFromTheCommandLineAreTypedAndTraced) {
  fs::path d = tempDir("set");
  AppRun r = runApp({"--headless", "--frames", "1", "--trace", (d / "t.jsonl").string(), "--data-dir",
                     (d / "data").string(), "--set", "currentlevel=3", "--set", "spawnPosX=2", "--set", "custom=1.5",
                     "--set", "name=it's"},
                    d);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::map<std::string, nlohmann::json> set;
  for (auto& s : ofType(r, "setting")) set[s["key"]] = s["value"];
  EXPECT_EQ(set["currentlevel"], 3);
  // The value was given as 2, without a decimal point, yet must come back as a float: the type
  // belongs to the key and not to how the number is written.
  EXPECT_TRUE(set["spawnPosX"].is_number_float());
  EXPECT_DOUBLE_EQ(set["custom"].get<double>(), 1.5);
  // The apostrophe checks that an argument reaches the program unchanged even with a quote
  // character in it.
  EXPECT_EQ(set["name"], "it's");
}

TEST(App, BadOptionsGiveUsageAndExitCode2) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"--frames", "x"}, {"--until", "never"}, {"--screen", "10"}, {"--set", "novalue"},
      {"--set", "currentlevel=abc"}, {"--script", "1 jump A"}, {"--frames"},
  };
  fs::path d = tempDir("bad");
  for (auto& args : cases) {
    // These options are valid on their own, so the exit code comes from the case appended after
    // them. Appending also leaves the last case's --frames at the very end, without its value.
    std::vector<std::string> a = {"--headless", "--data-dir", (d / "data").string()};
    a.insert(a.end(), args.begin(), args.end());
    AppRun r = runApp(a, d);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_NE(r.output.find("usage: veggo"), std::string::npos) << args[0];
  }
}

namespace {

// The first tap leaves the menu; the three kicks follow at 1.5, 1.8 and 1.9 s, the last two close
// enough to fall into the same flight.
const char* kKickScript = "0.5 tap MenuButton\n1.5 tap KickButton\n1.8 tap KickButton\n1.9 tap KickButton\n";

AppRun runKicks(const std::string& tag, const std::vector<std::string>& extra) {
  fs::path d = tempDir(tag);
  std::vector<std::string> a = {"--headless", "--script", kKickScript, "--until", "time=6",
                                "--trace", (d / "t.jsonl").string(), "--data-dir", (d / "data").string()};
  a.insert(a.end(), extra.begin(), extra.end());
  return runApp(a, d);
}

}  // namespace

TEST(App, KicksFlipAndLandInTheFirstLevel) {
  AppRun r = runKicks("kicks", {});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto steps = ofType(r, "step");
  ASSERT_FALSE(steps.empty());
  // The first airborne step carries the ground kick; the air kick comes once, the third press is ignored.
  size_t kick = 0;
  while (kick < steps.size() && !steps[kick]["isInAir"].get<bool>()) ++kick;
  // The search stops at the end of the list when no step is airborne, so this guards the indexing
  // that follows.
  ASSERT_LT(kick, steps.size());
  EXPECT_EQ(steps[kick]["jumps"], 1);
  EXPECT_NEAR(steps[kick]["vel"][0].get<double>(), 2.615, 1e-3);
  int maxJumps = 0, maxCount = 0;
  size_t landed = 0;
  for (size_t i = kick; i < steps.size(); ++i) {
    maxJumps = std::max(maxJumps, steps[i]["jumps"].get<int>());
    maxCount = std::max(maxCount, steps[i]["count"].get<int>());
    // Zero stands for not landed yet. That is unambiguous because the step at kick is airborne, so
    // a landing is always found at a later index.
    if (!landed && !steps[i]["isInAir"].get<bool>()) landed = i;
  }
  EXPECT_EQ(maxJumps, 2);
  EXPECT_EQ(maxCount, 1);
  ASSERT_GT(landed, kick) << "never landed";
  // Held upright at the end of the flip, just before the landing.
  double angle = steps[landed - 1]["angle"].get<double>();
  // The smaller of the two is the distance from upright in either direction: 359.7 degrees counts
  // as 0.3.
  EXPECT_LT(std::min(angle, 360.0 - angle), 0.5);
  auto kicks = 0;
  for (auto& s : ofType(r, "sound"))
    if (s["key"] == "jump") ++kicks;
  // Three taps but two sounds: the ignored press must stay silent too.
  EXPECT_EQ(kicks, 2);
  auto levels = ofType(r, "level");
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0]["sceneType"], "Regular");
}

TEST(App, AFloorLandingInARandomLevelOffersTheContinue) {
  // Kicking as fast as the button allows soon overshoots onto a floor; which levels do so
  // depends on the level list, so try a few and check every miss.
  std::string spam = "0.5 tap MenuButton\n";
  // 40 taps, 0.2 s apart, from 1.5 s to 1.5 + 0.2 x 39 = 9.3 s.
  for (int i = 0; i < 40; ++i) spam += std::to_string(1.5 + 0.2 * i) + " tap KickButton\n";
  const int first = testing_support::handMadeLevelCount();
  ASSERT_GT(first, 0);
  int misses = 0;
  // Tries at most six levels and stops after two misses, since every level costs a whole run of
  // the program.
  for (int level = first; level < first + 6 && misses < 2; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    fs::path d = tempDir("random" + std::to_string(level));
    AppRun r = runApp({"--headless", "--script", spam, "--until", "fail", "--frames", "900", "--set",
                       "currentlevel=" + std::to_string(level), "--trace", (d / "t.jsonl").string(), "--data-dir",
                       (d / "data").string()},
                      d);
    // --until fail that is not reached exits 1.
    const bool failed = !ofType(r, "fail").empty();
    // Ties the exit code to the trace: 0 when a fail was reached, 1 when the 900 frames ran out
    // first. Both are accepted here, as a level may be played without a miss.
    ASSERT_EQ(r.exitCode, failed ? 0 : 1) << r.output;
    auto levels = ofType(r, "level");
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0]["sceneType"], "Random");
    // Random levels count their records from zero after the hand-made ones, so level first + 2
    // uses record 2.
    EXPECT_EQ(levels[0]["record"], level - first);
    if (!failed) continue;
    ++misses;
    std::map<std::string, bool> shown;
    for (auto& s : ofType(r, "screen")) shown[s["root"]] = s["shown"];
    EXPECT_TRUE(shown["continueLevel"]);
    // A miss here must offer the continue in place of the fail screen, not on top of it.
    EXPECT_FALSE(shown["levelFail"]);
    EXPECT_FALSE(shown["inGame"]);
  }
  // Without at least one miss the screen checks above would never have run.
  EXPECT_GT(misses, 0);
}

TEST(App, TheRespawnShelfLiftsTheShippedFurnitureItIsPlacedInto) {
  // A one-record level list of Random01 (9 long) and Random12, resumed at x = 19 = 6 + 9 + 4: the
  // shelf goes into the fridge of the second room; the fridge is static and the shelf kinematic,
  // so only the shelf's overlap query can find it.
  fs::path d = tempDir("shelf");
  fs::path content = d / "content";
  // Works on a copy, so the level list can be replaced without touching the shipped content.
  fs::copy(VEGGO_CONTENT_DIR, content, fs::copy_options::recursive);
  // The list counts rooms from zero, so 0 and 11 stand for Random01 and Random12. The temporary
  // stream is closed at the end of the statement, so the file is complete before the program
  // starts.
  std::ofstream(content / "resources" / "VeggoStageId.txt", std::ios::binary) << "0,11\n";
  AppRun r = runApp({"--headless", "--frames", "10", "--content", content.string(), "--set", "currentlevel=100",
                     "--set", "spawnPosX=19", "--trace", (d / "t.jsonl").string(), "--data-dir", (d / "data").string()},
                    d);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto levels = ofType(r, "level");
  ASSERT_EQ(levels.size(), 1u);
  // Confirms that the run resumed at the requested x; otherwise the shelf would not be in the
  // fridge.
  EXPECT_EQ(levels[0]["lastCheckpoint"][0], 19.0);
  int lifts = 0;
  for (auto& l : ofType(r, "log"))
    if (l["text"] == "<color=red>{0}><color>") {
      // The lift is recognised by its log text, and the context names the object that was lifted.
      EXPECT_EQ(l["context"], "Fridge");
      ++lifts;
    }
  EXPECT_GT(lifts, 0);
}
