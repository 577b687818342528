// Content the loader cannot hold is refused with a message naming file, object and field:
// each case here is a small file of the kind mutation of the shipped content turned up.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"
#include "game/GameSetup.h"

namespace fs = std::filesystem;

namespace {

// Each test writes small scene and template files into a content directory of its own, then has
// the engine load scene S through the library installed on it. Refusals go through sceneError,
// which hands back the captured message for a substring check, while loads that must pass are
// judged by the result of loadSceneNow alone.
class ContentLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Log::setEcho(false);
    veggo::registerGameComponents();
    // The process id and the test name keep tests that run at the same time in separate processes
    // out of each other's files.
    dir = fs::temp_directory_path() / ("veggo-limits-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "templates");
    lib = eng::ContentLibrary::create(dir);
    lib->install(e);
  }
  void TearDown() override {
    // The objects go while the library and its directory still exist; left to the destructors, lib
    // would be released before e, because members are destroyed in reverse order.
    e.clear();
    fs::remove_all(dir);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a load
  // reads it. An existing file is replaced, but a missing folder is not created and the failed
  // write goes unreported.
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }

  // Loads scene S (or instantiates template T) and returns the one error line.
  std::string sceneError() {
    eng::LogCapture cap;
    EXPECT_FALSE(e.loadSceneNow("S"));
    // A refusal must be whole: objects built before the bad value was met may not stay behind.
    EXPECT_EQ(e.objectCount(), 0u);
    auto errs = cap.texts(eng::LogLevel::Error);
    // No error, or more than one, yields a text such as "(2 errors)", which matches no expected
    // message, so the caller's check fails and prints the count.
    return errs.size() == 1 ? errs[0] : "(" + std::to_string(errs.size()) + " errors)";
  }

  eng::Engine e;
  fs::path dir;
  std::shared_ptr<eng::ContentLibrary> lib;
};

// The object text is pasted in unparsed, so it must already be valid JSON.
std::string sceneOf(const std::string& object) {
  return R"({"version":1,"kind":"scene","objects":[)" + object + "]}";
}

// An object `depth` levels of "children" deep, written as text: no recursion to build it.
std::string nested(int depth) {
  std::string s;
  // nested(2) gives N holding N holding Leaf, so the chain is depth + 1 objects long.
  for (int i = 0; i < depth; ++i) s += R"({"name":"N","children":[)";
  s += R"({"name":"Leaf"})";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}

}  // namespace

TEST_F(ContentLimits, ValuesTheEngineCannotHoldAreRefusedNamingTheField) {
  struct Case {
    const char* what;
    std::string object;
    std::string expected;
  };
  // The numbers are valid JSON but too large for their fields: 1e39 fits a double but not a float,
  // whose top is about 3.4e38, and 3e9 is above the int maximum of 2147483647.
  const Case cases[] = {
      {"a position past the float range", R"({"name":"A","position":[1e39,0,0]})",
       "content/scenes/S.json: /A: position: number 1e+39 is not finite in single precision"},
      {"a scale past the float range", R"({"name":"A","scale":[1,-3.5e38]})", "/A: scale: number"},
      {"a float field past the float range",
       R"({"name":"A","components":[{"type":"BoxCollider","fields":{"size":[1e39,1]}}]})",
       "/A: BoxCollider.size: number 1e+39 is not finite"},
      {"an int field past the int range",
       R"({"name":"A","components":[{"type":"SpriteRenderer","fields":{"sortingOrder":3e9}}]})",
       "/A: SpriteRenderer.sortingOrder: 3000000000.0 is not a whole number in the int range"},
      {"an int field past 64 bits",
       R"({"name":"A","components":[{"type":"SpriteRenderer","fields":{"sortingOrder":18446744073709551615}}]})",
       "/A: SpriteRenderer.sortingOrder: 18446744073709551615 is not a whole number in the int range"},
      {"a layer number past the layers", R"({"name":"A","layer":40})", "/A: layer: layer number 40 is not 0 to 31"},
      {"an outline with two billion copies",
       R"({"name":"A","components":[{"type":"RectTransform"},{"type":"Text"},)"
       R"({"type":"CircleOutline","fields":{"m_nEffectNumber":2147483647}}]})",
       "/A: CircleOutline.m_nEffectNumber: 2147483647 is outside 0 to 256"},
      {"a particle system of two billion",
       R"({"name":"A","components":[{"type":"ParticleSystem","fields":{"maxParticles":2147483000}}]})",
       "/A: ParticleSystem.maxParticles: 2147483000 is outside 0 to 100000"},
      {"children nested 20000 deep", nested(20000), "children and templates nest too deep: more than 64 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("scenes/S.json", sceneOf(c.object));
    std::string err = sceneError();
    EXPECT_NE(err.find(c.expected), std::string::npos) << err;
  }
}

TEST_F(ContentLimits, NestingCountsEveryLevelInsideTemplatesToo) {
  // A template 20000 levels deep, used once from a scene: the count goes on inside it.
  write("templates/deep.json", R"({"version":1,"kind":"template","root":)" + nested(20000) + "}");
  write("scenes/S.json", sceneOf(R"({"name":"Holder","children":[{"template":"deep"}]})"));
  std::string err = sceneError();
  EXPECT_NE(err.find("children and templates nest too deep"), std::string::npos) << err;

  // What the shipped content needs stays well inside the limit.
  write("templates/shallow.json", R"({"version":1,"kind":"template","root":)" + nested(40) + "}");
  // Holder, 40 N objects and the Leaf make a chain of 42, under the limit of 64.
  write("scenes/S.json", sceneOf(R"({"name":"Holder","children":[{"template":"shallow"}]})"));
  EXPECT_TRUE(e.loadSceneNow("S"));
}

TEST_F(ContentLimits, TheLimitsLetTheirLargestValuesThrough) {
  // Each value sits at or just inside an edge: 3.4e38 is slightly below the largest float, 31 is
  // the last layer, and -2147483648 is the smallest int.
  write("scenes/S.json",
        sceneOf(R"({"name":"A","position":[3.4e38,-3.4e38,0],"layer":31,"components":[)"
                R"({"type":"ParticleSystem","fields":{"maxParticles":100000,"playOnAwake":false}},)"
                R"({"type":"SpriteRenderer","fields":{"sortingOrder":-2147483648}}]})"));
  EXPECT_TRUE(e.loadSceneNow("S"));
}
