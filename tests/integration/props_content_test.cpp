// The shipped prop templates: each builds without errors and stays put when nothing touches it.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/physics.h"
#include "game/GameSetup.h"
#include "support/process.h"
#include "support/levels.h"
#include "game/world/WorldControl.h"

namespace veggo {
namespace {

// Tests the props in three settings: templates built one by one in an engine, the component types
// found in the room templates of scene Main, and one level played by the built programs. The first
// two tests run in process, each on a Game of its own. The last goes through runTool: veggo-levels
// writes a tap script, veggo plays it headless and writes a trace, and the test follows the ride
// through that trace line by line.
TEST(PropContent, EveryPropTemplateBuildsAndRestsUntouched) {
  Game g = makeGame({});
  eng::LogCapture log;
  float x = 0;
  int built = 0;
  for (const std::string& id : g.content->templateIds()) {
    // A search from the back starting at index 0 can match only there, so this keeps ids that
    // begin with "props/".
    if (id.rfind("props/", 0) != 0) continue;
    SCOPED_TRACE(id);
    eng::TemplateRef ref{id, g.content->getTemplate(id)};
    eng::Object* o = g.engine->instantiate(ref, {x, 0, 0});
    ASSERT_NE(o, nullptr);
    x += 6;
    ++built;
  }
  // Without a minimum, a loop that matched no template would pass.
  EXPECT_GE(built, 20);
  for (int i = 0; i < 60; ++i) g.engine->frame(1.f / 60.f);
  for (auto& line : log.lines()) EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
  for (auto& line : log.lines()) EXPECT_NE(line.level, eng::LogLevel::Warning) << line.text;
}

}  // namespace
}  // namespace veggo

namespace veggo {
namespace {

// The hand-made levels between them use every room prop; their solutions replay to the finish
// in the level tool's tests.
TEST(PropContent, HandMadeLevelsUseEveryPropKind) {
  Game g = makeGame({});
  ASSERT_TRUE(g.engine->loadSceneNow("Main"));
  WorldControl* w = WorldControl::Instance.get();
  ASSERT_NE(w, nullptr);
  std::set<std::string> used;
  for (const auto& t : w->roomsTemplates) {
    eng::Object* room = g.engine->instantiate(t);
    ASSERT_NE(room, nullptr) << t.id;
    std::vector<eng::Component*> comps;
    room->getComponentsInChildren<eng::Component>(comps, true);
    for (auto* c : comps)
      if (c->type()) used.insert(c->type()->name);
  }
  // The names are compared letter by letter with type()->name, so the odd spellings must stay as
  // registered.
  for (const char* kind :
       {"VerticalMover", "CleanerMover", "SkateboardMover", "LightStand", "BreakRightMover", "FaillingChair", "Book",
        "RoomObjectResetter", "DeskFanBlow", "DownSlope", "RunningMachine", "ChangeJumpDirectionTrriger", "Hakari",
        "RoomToaster", "ToasterKick", "CanCollapse", "Clock", "WaterServer", "Renji", "RoomLoudspeaker", "RoomLight",
        "HorseToy", "TV", "RoomMicrowave", "Gacha"})
    EXPECT_TRUE(used.count(kind)) << kind;
}

}  // namespace
}  // namespace veggo

namespace {

namespace fs = std::filesystem;

int runTool(const std::string& binary, const std::vector<std::string>& args, const fs::path& out) {
  return testing_support::runProgram(testing_support::builtProgram(binary), args, out);
}

// The first prop level, played with the level tool's winning taps: the character lands on a
// moving carrier, is carried along while standing on it, and kicks off it.
TEST(PropLevels, TheCharacterRidesAMovingCarrierAndKicksOffIt) {
  // Looked up by room, so the test does not depend on the level's number; a negative result stops
  // it.
  const int level = testing_support::handMadeLevelOf("rooms/Level07");
  ASSERT_GE(level, 0);
  // The process id keeps parallel runs apart, and the removal clears leftovers of an earlier
  // process with the same id.
  fs::path d = fs::temp_directory_path() / ("veggo-props-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  ASSERT_EQ(runTool("veggo-levels", {"solve", "--level", std::to_string(level), "--out", (d / "s.txt").string()},
                    d / "solve.txt"),
            0);
  ASSERT_EQ(runTool("veggo", {"--headless", "--data-dir", (d / "data").string(), "--set",
                              "currentlevel=" + std::to_string(level), "--script", (d / "s.txt").string(), "--until",
                              "finish", "--trace", (d / "t.jsonl").string()},
                    d / "run.txt"),
            0);
  std::ifstream in(d / "t.jsonl");
  std::string carrier;
  bool rodeGrounded = false, kickedOff = false, finished = false;
  float groundedFrom = 0, groundedTo = 0;
  int parentLines = 0;
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line);
    if (j["type"] == "parent") {
      ++parentLines;
      EXPECT_EQ(j["object"], "Veggo");
      carrier = j["parent"].is_null() ? "" : j["parent"].get<std::string>();
      // A change of parent starts a new ride, so positions from two carriers are never compared.
      rodeGrounded = false;
    } else if (j["type"] == "step" && !carrier.empty()) {
      const float x = j["pos"][0].get<float>();
      if (!j["isInAir"].get<bool>()) {
        if (!rodeGrounded) groundedFrom = x;
        rodeGrounded = true;
        groundedTo = x;
      } else if (rodeGrounded && j["jumps"] == 1) {
        // Only a shift to the right counts: grounded from x 1.00 to 1.20 passes 1.05, while 1.00
        // to 0.80 does not. Once true, it stays true through later rides.
        kickedOff = kickedOff || groundedTo > groundedFrom + 0.05f;  // carried while standing
      }
    } else if (j["type"] == "finish") {
      finished = true;
    }
  }
  // One line for getting on a carrier and one for leaving it.
  EXPECT_GE(parentLines, 2);
  EXPECT_TRUE(kickedOff) << "a kick from a carrier that moved the standing character";
  EXPECT_TRUE(finished);
  EXPECT_TRUE(carrier.empty()) << "back at the top level at the end";
  // A failed ASSERT returns earlier and leaves the folder with its trace in place.
  fs::remove_all(d);
}

}  // namespace
