// Runs the veggo-levels tool as level builders do, and replays what it finds in veggo.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/process.h"
#include "support/levels.h"

namespace fs = std::filesystem;
using testing_support::readFile;

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string output;
};

fs::path freshDir(const std::string& tag) { return testing_support::freshDir("veggo-levels", tag); }

ToolRun runBinary(const std::string& binary, const std::vector<std::string>& args, const fs::path& dir) {
  ToolRun r;
  r.exitCode = testing_support::runProgram(testing_support::builtProgram(binary), args, dir / "out.txt");
  r.output = readFile(dir / "out.txt");
  return r;
}

// A copy of the shipped content in d/content with one child of a room template changed and its
// own level list; empty when the room has no such child.
fs::path contentWith(const fs::path& d, const std::string& roomName, const std::string& childName,
                     const std::string& levelList, const std::function<void(nlohmann::json&)>& change) {
  fs::path content = d / "content";
  fs::copy(VEGGO_CONTENT_DIR, content, fs::copy_options::recursive);
  fs::path room = content / "templates" / "rooms" / (roomName + ".json");
  auto j = nlohmann::json::parse(readFile(room));
  bool found = false;
  for (auto& child : j["root"]["children"]) {
    if (child["name"] != childName) continue;
    change(child);
    found = true;
  }
  if (!found) return {};
  std::ofstream(room, std::ios::binary) << j.dump(1);
  std::ofstream(content / "resources" / "VeggoStageId.txt", std::ios::binary) << levelList;
  return content;
}

}  // namespace

TEST(LevelsTool, BadArgumentsPrintUsageAndExitTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"solve"},
      {"solve", "--level"},
      {"solve", "--level", "x"},
      {"solve", "--level", "-1"},
      {"solve", "--level", "1", "--room", "2"},
      {"solve", "--record", "a,b"},
      {"verify", "--levels", "4-2"},
      {"verify", "--levels", "two"},
      {"build", "--start", "3"},
      {"build", "--start", "5", "--end", "2"},
      {"export", "--frobnicate"},
      {"solve", "--level", "0", "--time", "0"},
      {"verify", "--content", "/no/such/folder"},
      {"verify", "--all", "--levels", "0-1"},
      {"verify", "--jobs", "0"},
      {"solve", "--level", "0", "--all"},
      {"tappers", "--every", "0"},
      {"tappers", "--every", "1.2,x"},
      {"tappers", "--play", "-5"},
      {"tappers", "--all", "--levels", "0-1"},
      {"verify", "--air"},
  };
  fs::path d = freshDir("args");
  for (const auto& args : cases) {
    std::string shown;
    for (auto& a : args) shown += a + " ";
    ToolRun r = runBinary("veggo-levels", args, d);
    EXPECT_EQ(r.exitCode, 2) << shown << "\n" << r.output;
    EXPECT_NE(r.output.find("usage: veggo-levels"), std::string::npos) << shown;
  }
}

TEST(LevelsTool, ExportWritesOneJsonLinePerRecord) {
  fs::path d = freshDir("export");
  fs::create_directories(d / "content" / "resources");
  std::ofstream(d / "content" / "resources" / "VeggoStageId.txt", std::ios::binary) << "4,9,2\r\n7,7,-1\n\n5, 6,\n";
  ToolRun r = runBinary("veggo-levels", {"export", "--content", (d / "content").string(), "--base", (d / "out").string()}, d);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(readFile(d / "out" / "Assets" / "Resources" / "RandomLevels.json"),
            "{\"roomsIndexes\":[4,9,2]}\n{\"roomsIndexes\":[7,7]}\n{\"roomsIndexes\":[]}\n{\"roomsIndexes\":[5,6]}\n");
}

// Every hand-made level of the game's own content.
TEST(LevelsTool, SolvedScheduleReplaysToTheFinish) {
  const int handMade = testing_support::handMadeLevelCount();
  ASSERT_GT(handMade, 0);
  for (int level = 0; level < handMade; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    fs::path d = freshDir("solve" + std::to_string(level));
    fs::path script = d / "script.txt";
    ToolRun s = runBinary("veggo-levels", {"solve", "--level", std::to_string(level), "--out", script.string()}, d);
    ASSERT_EQ(s.exitCode, 0) << s.output;
    EXPECT_EQ(s.output.find("this build records no finish"), std::string::npos) << s.output;
    std::string text = readFile(script);
    EXPECT_NE(text.find("tap MenuButton"), std::string::npos) << text;
    EXPECT_NE(text.find("tap KickButton"), std::string::npos) << text;

    fs::path trace = d / "t.jsonl";
    ToolRun g = runBinary("veggo",
                          {"--headless", "--data-dir", (d / "data").string(), "--set", "currentlevel=" + std::to_string(level),
                           "--script", script.string(), "--until", "finish", "--frames", "7200", "--trace", trace.string()},
                          d);
    ASSERT_EQ(g.exitCode, 0) << g.output;
    std::ifstream in(trace);
    bool finished = false, failed = false, completeShown = false;
    int failedTaps = 0;
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      if (j["type"] == "finish") finished = true;
      if (j["type"] == "fail" && !finished) failed = true;
      if (j["type"] == "screen" && j["root"] == "levelComplete" && j["shown"] == true) completeShown = true;
      if (j["type"] == "log" && j["text"].get<std::string>().rfind("tap ", 0) == 0) ++failedTaps;
    }
    EXPECT_TRUE(finished) << text;
    EXPECT_TRUE(completeShown);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failedTaps, 0) << "every scripted tap must hit an active button";
  }
}

// A copy of the shipped content whose Random03 sofa stands 0.7 from the bookshelf: the width of
// the character, which jams there for good. verify names the gap and where it is.
TEST(LevelsTool, VerifyReportsAGapTheCharacterWedgesIn) {
  fs::path d = freshDir("wedge");
  fs::path content = contentWith(d, "Random03", "Sofa", "0,1\n", [](nlohmann::json& sofa) {
    sofa["position"][0] = 3.8;  // from 3.0 to 4.6; the bookshelf starts at 5.3
    for (auto& c : sofa["components"])
      if (c["fields"].contains("size")) c["fields"]["size"][0] = 1.6;
  });
  ASSERT_FALSE(content.empty());

  ToolRun r = runBinary("veggo-levels", {"verify", "--all", "--content", content.string(), "--jobs", "2"}, d);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("room 2 dead ends: dead end: a gap of 0.70 between Sofa and Bookshelf at (10.95, 1.20)"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("room 3 dead ends: no dead end"), std::string::npos) << r.output;
  const std::string firstRecord = "level " + std::to_string(testing_support::handMadeLevelCount()) + " (record 0): solved";
  EXPECT_NE(r.output.find(firstRecord), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("1 without a solution or with a dead end"), std::string::npos) << r.output;
}

// A copy of the shipped content with Random30's shelf back where it once was, over the jump mat:
// the mat's near-vertical kick bounces the character off the shelf's underside and back on to the
// mat, for ever. The dead-end check names the spot; a steady tapper who gets there never ends.
TEST(LevelsTool, ALoopIsFoundByTheDeadEndCheckAndTheSteadyTappers) {
  fs::path d = freshDir("loop");
  fs::path content =
      contentWith(d, "Random30", "Shelf", "29,0\n0,1\n", [](nlohmann::json& shelf) { shelf["position"][0] = 7.2; });
  ASSERT_FALSE(content.empty());

  ToolRun v = runBinary("veggo-levels", {"verify", "--content", content.string(), "--jobs", "2"}, d);
  EXPECT_EQ(v.exitCode, 1) << v.output;
  EXPECT_TRUE(std::regex_search(v.output, std::regex("room 29 dead ends: loop: dropped at \\([0-9.]+, [0-9.]+\\) .*, "
                                                     "ground kicks bring it back to rest at \\(11\\.[34][0-9], 2\\.30\\) "
                                                     "\\(room-local \\(5\\.[34][0-9], 2\\.30\\)\\) within 0.05 three times")))
      << v.output;
  EXPECT_NE(v.output.find("1 without a solution or with a dead end"), std::string::npos) << v.output;

  ToolRun t = runBinary("veggo-levels",
                        {"tappers", "--all", "--every", "1.2", "--play", "120", "--content", content.string(), "--jobs", "2"}, d);
  EXPECT_EQ(t.exitCode, 1) << t.output;
  const std::string first = "level " + std::to_string(testing_support::handMadeLevelCount()) + " (record 0)";
  EXPECT_NE(t.output.find(first + ", a kick every 1.2 s: never ends: still playing after 120 s"), std::string::npos)
      << t.output;
  EXPECT_TRUE(std::regex_search(t.output, std::regex("\\(record 1\\), a kick every 1.2 s: (finished|missed) after")))
      << t.output;
  EXPECT_NE(t.output.find("1 runs that never end"), std::string::npos) << t.output;
}

// A stored schedule is only a first guess: one that no longer wins is searched again, and --save
// keeps the new one.
TEST(LevelsTool, VerifySearchesWhereAStoredScheduleNoLongerWins) {
  fs::path d = freshDir("stale");
  fs::path file = d / "schedules.txt";
  std::ofstream(file, std::ios::binary) << "level 0\t40:MenuButton 90:KickButton\n";
  ToolRun r = runBinary("veggo-levels", {"verify", "--schedules", file.string(), "--save"}, d);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("level 0: solved"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("(stored schedule)"), std::string::npos) << r.output;
  std::string saved = readFile(file);
  EXPECT_EQ(saved.find("40:MenuButton 90:KickButton"), std::string::npos) << saved;

  ToolRun again = runBinary("veggo-levels", {"verify", "--schedules", file.string()}, d);
  EXPECT_EQ(again.exitCode, 0) << again.output;
  EXPECT_NE(again.output.find("level 0: solved"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("(stored schedule)"), std::string::npos) << again.output;
}

// The schedule found is the one a single job finds, however the candidates are spread over the
// cores and whichever of them ends first; only the time limit may make the search give up, and it
// says so.
TEST(LevelsTool, SolveGivesTheSameScheduleWhateverTheJobs) {
  const std::vector<std::vector<std::string>> targets = {{"--level", "0"}, {"--room", "7"}, {"--record", "3,12,7"}};
  // The summary line without its seconds.
  auto summary = [](const std::string& out) {
    std::string line = out.substr(0, out.find('\n'));
    return std::regex_replace(line, std::regex("[0-9]+\\.[0-9]+ s;"), "s;");
  };
  for (const auto& target : targets) {
    SCOPED_TRACE(target[0] + " " + target[1]);
    fs::path d = freshDir("jobs");
    std::string script1, summary1;
    for (const char* jobs : {"1", "4", "4"}) {
      fs::path script = d / (std::string("script") + jobs + ".txt");
      std::vector<std::string> args = {"solve", target[0], target[1], "--jobs", jobs, "--out", script.string()};
      ToolRun r = runBinary("veggo-levels", args, d);
      ASSERT_EQ(r.exitCode, 0) << r.output;
      if (script1.empty()) {
        script1 = readFile(script);
        summary1 = summary(r.output);
        EXPECT_NE(script1.find("tap KickButton"), std::string::npos) << script1;
        continue;
      }
      EXPECT_EQ(readFile(script), script1) << "--jobs " << jobs;
      EXPECT_EQ(summary(r.output), summary1) << "--jobs " << jobs;
    }
  }
  fs::path d = freshDir("jobs-time");
  ToolRun r = runBinary("veggo-levels", {"solve", "--level", "0", "--time", "0.0001", "--out", (d / "s.txt").string()}, d);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("no solution (time limit reached)"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(d / "s.txt"));
}

// Without --jobs the tool runs as many game copies as the cores it may use, not as the machine
// has: under taskset, a cpuset or a container's limit more copies would only wait for each other.
TEST(LevelsTool, DefaultJobsFollowTheCoresTheProcessMayUse) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  std::string cores;
  int count = 0;
  for (int c = 0; c < CPU_SETSIZE && count < 2; ++c)
    if (CPU_ISSET(c, &mine)) cores += (count++ ? "," : "") + std::to_string(c);
  fs::path d = freshDir("affinity");
  int rc = testing_support::runProgram("taskset", {"-c", cores, testing_support::builtProgram("veggo-levels"), "verify"},
                                       d / "out.txt");
  std::string out = readFile(d / "out.txt");
  ASSERT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("with " + std::to_string(count) + " jobs\n"), std::string::npos) << "cores " << cores << "\n" << out;
}

namespace {

struct Played {
  bool finished = false, failed = false;
};

Played playScript(int level, const fs::path& script, const fs::path& d) {
  fs::path trace = d / "t.jsonl";
  ToolRun g = runBinary("veggo",
                        {"--headless", "--data-dir", (d / "data").string(), "--set", "currentlevel=" + std::to_string(level),
                         "--script", script.string(), "--until", "finish", "--frames", "14400", "--trace", trace.string()},
                        d);
  Played p;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line);
    if (j["type"] == "finish") p.finished = true;
    if (j["type"] == "fail" && !p.finished) p.failed = true;
  }
  EXPECT_EQ(g.exitCode, 0) << g.output;
  return p;
}

// Prop templates a room template drops in, by id ("props/DeskFan").
std::set<std::string> propsOfRoom(const std::string& id) {
  std::set<std::string> out;
  auto j = nlohmann::json::parse(readFile(fs::path(VEGGO_CONTENT_DIR) / "templates" / (id + ".json")));
  std::vector<const nlohmann::json*> stack{&j["root"]};
  while (!stack.empty()) {
    const nlohmann::json* o = stack.back();
    stack.pop_back();
    if (o->contains("template")) {
      std::string t = (*o)["template"];
      if (t.rfind("props/", 0) == 0) out.insert(t);
    }
    if (o->contains("children"))
      for (auto& c : (*o)["children"]) stack.push_back(&c);
  }
  return out;
}

// The hand-made room templates and the random ones, as the Main scene lists them.
void roomLists(std::vector<std::string>& handMade, std::vector<std::string>& randomRooms) {
  auto scene = nlohmann::json::parse(readFile(fs::path(VEGGO_CONTENT_DIR) / "scenes" / "Main.json"));
  std::vector<const nlohmann::json*> stack{&scene};
  while (!stack.empty()) {
    const nlohmann::json* o = stack.back();
    stack.pop_back();
    if (o->is_object() && o->contains("type") && o->contains("fields")) {
      if ((*o)["type"] == "WorldControl") handMade = (*o)["fields"]["roomsTemplates"].get<std::vector<std::string>>();
      if ((*o)["type"] == "RandomRooms") randomRooms = (*o)["fields"]["templates"].get<std::vector<std::string>>();
    }
    if (o->is_structured())
      for (auto& c : *o) stack.push_back(&c);
  }
}

}  // namespace

// The shipped level list: 300 records, each of 2 to 4 existing random rooms, no two alike; and
// every random room has a prop or is one of the first twelve.
TEST(LevelsTool, ShippedLevelListHas300DistinctRecordsOfTwoToFourRooms) {
  std::vector<std::string> handMade, randomRooms;
  roomLists(handMade, randomRooms);
  ASSERT_GE(randomRooms.size(), 30u);
  std::ifstream list(fs::path(VEGGO_CONTENT_DIR) / "resources" / "VeggoStageId.txt");
  std::set<std::vector<int>> seen;
  std::vector<size_t> lengths;
  int records = 0;
  for (std::string line; std::getline(list, line); ++records) {
    SCOPED_TRACE("record " + std::to_string(records) + ": " + line);
    std::vector<int> rooms;
    std::stringstream ss(line);
    for (std::string piece; std::getline(ss, piece, ',');) {
      int k = std::atoi(piece.c_str());
      if (k < 0) continue;
      EXPECT_LT(k, static_cast<int>(randomRooms.size()));
      rooms.push_back(k);
    }
    EXPECT_GE(rooms.size(), 2u);
    EXPECT_LE(rooms.size(), 4u);
    EXPECT_TRUE(seen.insert(rooms).second) << "a second record alike";
    lengths.push_back(rooms.size());
  }
  EXPECT_EQ(records, 300);
  // Later records are longer: the last hundred have more rooms than the first hundred.
  ASSERT_EQ(lengths.size(), 300u);
  size_t first = 0, last = 0;
  for (size_t i = 0; i < 100; ++i) {
    first += lengths[i];
    last += lengths[200 + i];
  }
  EXPECT_LT(first + 50, last);
  for (size_t k = 12; k < randomRooms.size(); ++k)
    EXPECT_FALSE(propsOfRoom(randomRooms[k]).empty()) << randomRooms[k] << " has no prop";
}

// Every prop template stands in some level that the tool wins and whose schedule then plays to
// the finish in the game itself.
TEST(LevelsTool, EveryPropKindIsInAWonLevelThatReplaysToTheFinish) {
  std::set<std::string> kinds;
  for (auto& e : fs::directory_iterator(fs::path(VEGGO_CONTENT_DIR) / "templates" / "props"))
    if (e.path().extension() == ".json") kinds.insert("props/" + e.path().stem().string());
  ASSERT_FALSE(kinds.empty());

  std::vector<std::string> handMade, randomRooms;
  roomLists(handMade, randomRooms);
  ASSERT_FALSE(handMade.empty());
  ASSERT_FALSE(randomRooms.empty());

  // Levels to play: the hand-made ones, then the records of the level list, each with its props.
  std::vector<std::pair<int, std::set<std::string>>> levels;
  for (size_t i = 0; i < handMade.size(); ++i) levels.push_back({static_cast<int>(i), propsOfRoom(handMade[i])});
  std::ifstream list(fs::path(VEGGO_CONTENT_DIR) / "resources" / "VeggoStageId.txt");
  int rec = 0;
  for (std::string line; std::getline(list, line); ++rec) {
    std::set<std::string> props;
    std::stringstream ss(line);
    for (std::string piece; std::getline(ss, piece, ',');) {
      int k = std::atoi(piece.c_str());
      if (k >= 0 && k < static_cast<int>(randomRooms.size()))
        for (auto& p : propsOfRoom(randomRooms[static_cast<size_t>(k)])) props.insert(p);
    }
    levels.push_back({static_cast<int>(handMade.size()) + rec, props});
  }
  // Few levels that cover every kind: each time the level adding the most kinds not yet seen.
  std::set<std::string> missing = kinds;
  std::vector<int> chosen;
  while (!missing.empty()) {
    int best = -1;
    size_t gain = 0;
    for (auto& [level, props] : levels) {
      size_t g = 0;
      for (auto& p : props) g += missing.count(p);
      if (g > gain) {
        gain = g;
        best = level;
      }
    }
    if (best < 0) break;
    chosen.push_back(best);
    for (auto& [level, props] : levels)
      if (level == best)
        for (auto& p : props) missing.erase(p);
  }
  for (auto& m : missing) ADD_FAILURE() << m << " stands in no level";

  for (int level : chosen) {
    SCOPED_TRACE("level " + std::to_string(level));
    fs::path d = freshDir("props" + std::to_string(level));
    fs::path script = d / "script.txt";
    ToolRun s = runBinary("veggo-levels", {"solve", "--level", std::to_string(level), "--out", script.string()}, d);
    ASSERT_EQ(s.exitCode, 0) << s.output;
    Played p = playScript(level, script, d);
    EXPECT_TRUE(p.finished);
    EXPECT_FALSE(p.failed);
  }
}

namespace {

struct Block {
  const char* name;
  float x0, x1, y0, y1;
};

struct Drop {
  const char* name;
  const char* tpl;
  float x, y;
};

// A room template: the usual start box, then the given furniture and props.
nlohmann::json roomJson(const std::string& name, float length, const std::vector<Block>& blocks,
                        const std::vector<Drop>& drops) {
  using nlohmann::json;
  auto box = [](float w, float h) { return json{{"type", "BoxCollider"}, {"fields", {{"size", {w, h}}, {"friction", 0.6}}}}; };
  auto sprite = [](const char* art, float w, float h, int order) {
    return json{{"type", "SpriteRenderer"}, {"fields", {{"sprite", art}, {"size", {w, h}}, {"sortingOrder", order}}}};
  };
  json children = json::array();
  children.push_back({{"name", "Start"}, {"position", {0, 0, 0}}});
  children.push_back({{"name", "End"}, {"position", {length, 0, 0}}});
  children.push_back({{"name", "Floor"}, {"position", {length / 2, -2.5, 0}}, {"components", {box(length, 5)}}});
  std::vector<Block> all{{"Box", 0.4f, 2.4f, 0, 1.5f}};
  all.insert(all.end(), blocks.begin(), blocks.end());
  for (auto& b : all)
    children.push_back({{"name", b.name},
                        {"position", {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, 0}},
                        {"layer", "Furniture"},
                        {"components", {box(b.x1 - b.x0, b.y1 - b.y0), sprite("art/furniture/box", b.x1 - b.x0, b.y1 - b.y0, 0)}}});
  for (auto& d : drops) children.push_back({{"template", d.tpl}, {"name", d.name}, {"position", {d.x, d.y, 0}}});
  children.push_back({{"name", "Spawn"}, {"position", {1.4, 2.45, 0}}});
  return {{"version", 1},
          {"kind", "template"},
          {"root",
           {{"name", name},
            {"components",
             {{{"type", "RoomDef"}, {"fields", {{"startPoint", "./Start"}, {"endPoint", "./End"}, {"spawnPoint", "./Spawn"}}}}}},
            {"children", children}}}};
}

}  // namespace

// Rooms whose only stepping stone is a prop: a scale or a toaster that throws the character up
// as it lands, or a bobbing board over a gap too wide for two kicks. The solver wins them, and
// finds nothing once the board is gone.
TEST(LevelsTool, SolverWinsRoomsThatLeanOnLaunchingAndMovingProps) {
  struct Case {
    const char* what;
    std::vector<Block> blocks;
    std::vector<Drop> drops;
    bool winnable;
    const char* touched = "";  // a part of the prop the winning run animates or lands on
  };
  const std::vector<Block> stone{{"Pedestal", 5.0f, 6.0f, 0, 1.0f}, {"Cabinet", 9.6f, 11.6f, 0, 1.5f}};
  const std::vector<Block> gap{{"Cabinet", 8.4f, 10.4f, 0, 1.5f}};
  const std::vector<Case> cases = {
      {"a scale on the only stepping stone", stone, {{"Scale", "props/Scale", 5.5f, 1.0f}}, true, "Scale"},
      {"a toaster on the only stepping stone", stone, {{"Toaster", "props/Toaster", 5.5f, 1.0f}}, true, "Toaster"},
      {"a bobbing board over a wide gap", gap, {{"Platform", "props/Platform", 5.4f, 1.4f}}, true, "Board"},
      {"the wide gap alone", gap, {}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path d = freshDir("prop" + std::to_string(n++));
    fs::path content = d / "content";
    fs::copy(VEGGO_CONTENT_DIR, content, fs::copy_options::recursive);
    std::ofstream(content / "templates" / "rooms" / "Random01.json", std::ios::binary)
        << roomJson("Random01", 12, c.blocks, c.drops).dump(1);
    fs::path script = d / "script.txt";
    ToolRun r = runBinary("veggo-levels",
                          {"solve", "--room", "0", "--content", content.string(), "--time", "8", "--out", script.string()}, d);
    EXPECT_EQ(r.exitCode, c.winnable ? 0 : 1) << r.output;
    EXPECT_NE(r.output.find(c.winnable ? "room 0: solved" : "room 0: no solution"), std::string::npos) << r.output;
    if (!c.winnable) continue;
    // The game itself, with that room as its only record, plays the schedule to the finish.
    std::ofstream(content / "resources" / "VeggoStageId.txt", std::ios::binary) << "0\n";
    fs::path trace = d / "t.jsonl";
    ToolRun g = runBinary("veggo",
                          {"--headless", "--content", content.string(), "--data-dir", (d / "data").string(), "--set",
                           "currentlevel=100", "--script", script.string(), "--until", "finish", "--trace", trace.string()},
                          d);
    EXPECT_EQ(g.exitCode, 0) << g.output;
    bool touched = false;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      // The prop animates, or the character reports touching it.
      const std::string part = c.touched;
      if (j["type"] == "anim" && j["object"].get<std::string>().find("/" + part) != std::string::npos) touched = true;
      if (j["type"] == "log" && j.value("context", "") == "Veggo" && j.value("text", "") == part) touched = true;
    }
    EXPECT_TRUE(touched) << "the schedule never touches the " << c.touched;
  }
}
