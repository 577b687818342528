/*
 * Checks how scene and template JSON becomes live objects. Each test writes its content into a
 * folder of its own, then has the Engine load a scene by name or build a template taken from the
 * ContentLibrary, and compares fields, references and logged errors with what the JSON says. The
 * library must be installed into the engine, and the files written, before anything is loaded. One
 * test component with a field of each tested kind serves nearly all the tests; the last one uses
 * physics colliders instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/physics.h"

using namespace eng;
using nlohmann::json;

namespace {

// Has plain values, references to an object, a transform and a component, a list of references and
// a template field, so one component can exercise each way of reading a field. describe() ties
// each member to its JSON key; created is left out of it, so it can change through onCreate() and
// not through content.
class Linker : public Component {
 public:
  int count = 3;
  float speed = 1.5f;
  std::string label;
  Vec3 offset;
  Ref<Object> target;
  Ref<Transform> point;
  Ref<Linker> peer;
  std::vector<Ref<Object>> others;
  TemplateRef spawn;
  bool created = false;
  void describe(auto& v) {
    v.field("count", count);
    v.field("speed", speed);
    v.field("label", label);
    v.field("offset", offset);
    v.field("target", target);
    v.field("point", point);
    v.field("peer", peer);
    v.field("others", others);
    v.field("spawn", spawn);
  }
  void onCreate() override { created = true; }
};

// Gives each test a fresh engine and an empty content folder. The component is registered once for
// the suite because the registry is shared by the whole process, and the find() guard keeps a
// repeated run from adding it twice.
struct LoaderFixture : ::testing::Test {
  static void SetUpTestSuite() {
    auto& r = ComponentRegistry::global();
    if (!r.find("TestLinker")) r.add<Linker>("TestLinker");
  }
  void SetUp() override {
    // The process id and the test's name keep tests that run in parallel out of each other's
    // folders. A folder left by a run that broke off is removed before use.
    dir = std::filesystem::temp_directory_path() / ("veggo-loader-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "templates");
    lib = ContentLibrary::create(dir);
    lib->install(e);
    Log::setEcho(false);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& rel, const json& j) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a test loads it. The folder in rel must already exist, because a failed open is not
    // reported here.
    std::ofstream(dir / rel) << j.dump(1);
  }
  Engine e;
  std::filesystem::path dir;
  std::shared_ptr<ContentLibrary> lib;
};

// In these brace lists a list whose elements are all pairs starting with a string becomes a JSON
// object, and other lists become arrays. A list of components or children therefore needs one more
// pair of braces around each element, even when there is just one.
json tpl(json root) { return {{"version", 1}, {"kind", "template"}, {"root", root}}; }
json scene(json objects) { return {{"version", 1}, {"kind", "scene"}, {"objects", objects}}; }

}  // namespace

TEST_F(LoaderFixture, TemplateCopiesReferenceIntoThemselves) {
  write("templates/pair.json",
        tpl({{"name", "Pair"},
             {"components", {{{"type", "TestLinker"}, {"fields", {{"target", "/Child"}, {"point", "./Child"}, {"peer", "/Child"}}}}}},
             {"children", {{{"name", "Child"}, {"components", {{{"type", "TestLinker"}, {"fields", {{"target", "/"}}}}}}}}}}));
  auto t = lib->getTemplate("pair");
  Object* a = e.instantiate(*t);
  // Both copies are alive at once, so a reference that leaked from one copy into the other would
  // show in the checks below.
  Object* b = e.instantiate(*t);
  ASSERT_TRUE(a && b);
  auto* la = a->getComponent<Linker>();
  auto* lb = b->getComponent<Linker>();
  EXPECT_EQ(la->target.get(), a->find("Child"));
  EXPECT_EQ(lb->target.get(), b->find("Child"));
  EXPECT_EQ(la->point.get(), &a->find("Child")->transform());
  EXPECT_EQ(la->peer.get(), a->find("Child")->getComponent<Linker>());
  EXPECT_EQ(a->find("Child")->getComponent<Linker>()->target.get(), a);
  EXPECT_TRUE(la->created);
}

// What a template build made, as text: each object's keys and components, its Linker's fields
// (references as paths from the root), its children.
std::string treeOf(const Object& o, const Object& root, const std::string& indent = "") {
  // Climbs from the object to the root and puts each name in front: a grandchild gives
  // "root/A/A1", the root itself "root". When the climb runs out of parents without meeting the
  // root, the object lies in another tree and gives "outside". Paths instead of addresses let
  // separate copies compare equal.
  auto pathOf = [&root](const Object* t) -> std::string {
    if (!t) return "null";
    std::string p;
    for (; t && t != &root; t = t->parent()) p = "/" + t->name() + p;
    return t ? "root" + p : "outside";
  };
  Vec3 pos = o.transform().localPosition(), rot = o.transform().localEulerAngles(), sc = o.transform().localScale();
  std::ostringstream out;
  out << indent << o.name() << " tag=" << o.tag() << " layer=" << o.layer() << " active=" << o.activeSelf() << " pos=" << pos.x
      << "," << pos.y << "," << pos.z << " rot=" << rot.z << " scale=" << sc.x << "," << sc.y << " file=" << o.sourceFile()
      << "\n";
  for (const auto& c : o.components()) {
    out << indent << "  " << (c->type() ? c->type()->name : "?") << " enabled=" << c->enabled();
    if (auto* l = dynamic_cast<const Linker*>(c.get())) {
      out << " count=" << l->count << " speed=" << l->speed << " label=" << l->label << " offset=" << l->offset.x << ","
          << l->offset.y << " target=" << pathOf(l->target.get()) << " peer=" << pathOf(l->peer ? &l->peer->object() : nullptr)
          << " spawn=" << l->spawn.id << " others=";
      for (const auto& r : l->others) out << pathOf(r.get()) << ";";
    }
    out << "\n";
  }
  // The root stays the same all the way down, so references in deep children are still written
  // from the top of the copy.
  for (const Object* ch : o.children()) out << treeOf(*ch, root, indent + "  ");
  return out.str();
}

// A template's later builds make what its first build made: the same objects with the same keys,
// components and field values, and references resolved within each copy. (A template that
// neither references objects nor nests templates is built again from what its first build
// read; the others from the file each time.)
TEST_F(LoaderFixture, EveryBuildOfATemplateMakesWhatTheFirstMade) {
  // The last case uses this template twice, as a nested child and as a field value, so the file
  // must exist before the loop.
  write("templates/box.json", tpl({{"name", "Box"}, {"position", {1, 2, 0}}, {"tag", "Crate"}}));
  const json linker = {{"type", "TestLinker"},
                       {"fields", {{"count", 7}, {"speed", 2.5}, {"label", "x"}, {"offset", {1, 2}}, {"others", {nullptr, nullptr}},
                                   {"target", nullptr}, {"spawn", nullptr}}}};
  struct Case {
    const char* what;
    json root;
  };
  // The first three cases name no object and nest no template, as their references are all null.
  // The fourth refers to objects within itself, and the fifth nests a template, so both ways of
  // building are covered.
  const Case cases[] = {
      {"an object's own keys",
       {{"name", "K"}, {"tag", "T"}, {"layer", 5}, {"active", false}, {"position", {1, 2, 3}}, {"rotation", {0, 0, 30}},
        {"scale", {2, 3}}}},
      {"components, one switched off, values and null references",
       {{"name", "C"}, {"components", {linker, {{"type", "TestLinker"}, {"enabled", false}}}}}},
      {"children and their children",
       {{"name", "P"},
        {"children",
         {{{"name", "A"}, {"position", {1, 0}}, {"children", {{{"name", "A1"}, {"components", {linker}}}}}},
          {{"name", "B"}, {"active", false}}}}}},
      {"references within the copy",
       {{"name", "R"},
        {"components", {{{"type", "TestLinker"}, {"fields", {{"target", "/Child"}, {"others", {"./Child", "/"}}, {"peer", "/Child"}}}}}},
        {"children", {{{"name", "Child"}, {"components", {{{"type", "TestLinker"}}}}}}}}},
      {"a nested template and a template field",
       {{"name", "N"},
        {"components", {{{"type", "TestLinker"}, {"fields", {{"spawn", "box"}}}}}},
        {"children", {{{"template", "box"}, {"name", "Inner"}, {"position", {4, 0, 0}}}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = lib->templateFromJson(c.what, tpl(c.root));
    std::string first;
    // Build 0 sets the text that builds 1 and 2 must match. Earlier copies stay in the engine, so
    // a later copy that points into one of them prints "outside" and fails.
    for (int build = 0; build < 3; ++build) {
      LogCapture log;
      Object* o = e.instantiate(*t);
      ASSERT_NE(o, nullptr);
      EXPECT_TRUE(log.texts(LogLevel::Error).empty());
      std::string tree = treeOf(*o, *o);
      if (build == 0) first = tree;
      EXPECT_EQ(tree, first) << "build " << build;
    }
    // Equal texts would prove little if they were all wrong, so the root's name must be there too.
    // The space matches the one treeOf() writes after a name.
    EXPECT_NE(first.find(c.root["name"].get<std::string>() + " "), std::string::npos);
  }
}

TEST_F(LoaderFixture, SceneFieldsValuesListsAndTemplateInstances) {
  write("templates/box.json", tpl({{"name", "Box"}, {"position", {1, 2, 0}}}));
  // A refers to B and C, which come after it in the list, so references can be resolved only once
  // the scene's objects exist. C gives its own position, which must replace the template's (1, 2,
  // 0).
  write("scenes/S.json",
        scene({{{"name", "A"},
                {"position", {0, 0, 0}},
                {"components",
                 {{{"type", "TestLinker"},
                   {"fields",
                    {{"count", 7}, {"speed", 2.5}, {"label", "héllo"}, {"offset", {1, 2, 3}}, {"target", "/B"},
                     {"others", {"/B", "/C", nullptr}}, {"spawn", "box"}}}}}}},
               {{"name", "B"}},
               {{"template", "box"}, {"name", "C"}, {"position", {5, 0, 0}}}}));
  ASSERT_TRUE(e.loadSceneNow("S"));
  auto* l = e.findByName("A")->getComponent<Linker>();
  EXPECT_EQ(l->count, 7);
  EXPECT_FLOAT_EQ(l->speed, 2.5f);
  EXPECT_EQ(l->label, "héllo");
  EXPECT_EQ(l->offset, Vec3(1, 2, 3));
  EXPECT_EQ(l->target.get(), e.findByName("B"));
  ASSERT_EQ(l->others.size(), 3u);
  EXPECT_EQ(l->others[1].get(), e.findByName("C"));
  // A null in the list keeps its place as an empty reference, which is why the size is 3 and not
  // 2.
  EXPECT_FALSE(l->others[2]);
  EXPECT_EQ(e.findByName("C")->transform().position(), Vec3(5, 0, 0));
  ASSERT_TRUE(l->spawn);
  // The template field can be passed straight to instantiate(), and the position given here
  // replaces the one in the file.
  Object* copy = e.instantiate(l->spawn, Vec3{9, 9, 0});
  EXPECT_EQ(copy->transform().position(), Vec3(9, 9, 0));
}

// A screen kept in a template file of its own still reaches the objects of the scene it is put
// into ("scene:/..."), through nested templates too, while "/" stays the template's own root.
TEST_F(LoaderFixture, ATemplateReachesTheSceneItIsPutIntoByScenePaths) {
  // The peer uses the long form of a reference, an object with the path and the component's type.
  // The others list mixes both kinds of path, so the two starting points are told apart within one
  // field.
  write("templates/button.json",
        tpl({{"name", "Button"},
             {"components",
              {{{"type", "TestLinker"},
                {"fields", {{"target", "scene:/Sound"}, {"peer", {{"path", "scene:/Screens/Panel"}, {"component", "TestLinker"}}},
                            {"others", {"/", "scene:/Screens"}}}}}}}}));
  // The nested button has no name of its own here and keeps the one from its template, hence the
  // path Screens/Panel/Button below.
  write("templates/panel.json", tpl({{"name", "Panel"},
                                     {"components", {{{"type", "TestLinker"}, {"fields", {{"target", "scene:/Sound"}}}}}},
                                     {"children", {{{"template", "button"}}}}}));
  write("scenes/S.json", scene({{{"name", "Screens"}, {"children", {{{"template", "panel"}}}}}, {{"name", "Sound"}}}));
  ASSERT_TRUE(e.loadSceneNow("S"));
  Object* sound = e.find("Sound");
  Object* panel = e.find("Screens/Panel");
  Object* button = e.find("Screens/Panel/Button");
  ASSERT_TRUE(sound && panel && button);
  EXPECT_EQ(panel->getComponent<Linker>()->target.get(), sound);
  auto* l = button->getComponent<Linker>();
  EXPECT_EQ(l->target.get(), sound);
  EXPECT_EQ(l->peer.get(), panel->getComponent<Linker>());
  ASSERT_EQ(l->others.size(), 2u);
  EXPECT_EQ(l->others[0].get(), button) << "\"/\" is still the template's own root";
  EXPECT_EQ(l->others[1].get(), e.find("Screens"));

  // Built on its own, a template finds the scene's objects of the moment.
  Object* copy = e.instantiate(*lib->getTemplate("button"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getComponent<Linker>()->target.get(), sound);

  // A scene path that finds nothing names the template file, the object and the field.
  write("scenes/T.json", scene({{{"name", "Screens"}, {"children", {{{"template", "panel"}}}}}}));
  LogCapture cap;
  // Panel and button both ask for the absent Sound, but the load stops at the first failure, so
  // one error is logged. It names panel.json, where the path is written, and not the scene.
  EXPECT_FALSE(e.loadSceneNow("T"));
  ASSERT_EQ(cap.texts(LogLevel::Error).size(), 1u);
  EXPECT_EQ(cap.texts(LogLevel::Error)[0],
            "content/templates/panel.json: /Screens/Panel: TestLinker.target: no object at path 'scene:/Sound'");
}

TEST_F(LoaderFixture, ErrorsNameFileObjectAndFieldAndLeaveNothingBehind) {
  struct Case {
    const char* what;
    json objects;
    std::string expected;  // a piece of the message
  };
  // Each case has one mistake. List positions count from 0, so the 5 after "/A" is others[1]. A
  // key of the object itself, such as colour, is reported without a component's name.
  const Case cases[] = {
      {"unknown field",
       {{{"name", "A"}, {"children", {{{"name", "B"}, {"components", {{{"type", "TestLinker"}, {"fields", {{"nope", 1}}}}}}}}}}},
       "content/scenes/S.json: /A/B: TestLinker.nope: unknown field"},
      {"wrong type", {{{"name", "A"}, {"components", {{{"type", "TestLinker"}, {"fields", {{"count", "x"}}}}}}}},
       "content/scenes/S.json: /A: TestLinker.count: must be a whole number"},
      {"bad path", {{{"name", "A"}, {"components", {{{"type", "TestLinker"}, {"fields", {{"target", "/Zed"}}}}}}}},
       "/A: TestLinker.target: no object at path '/Zed'"},
      {"bad list element",
       {{{"name", "A"}, {"components", {{{"type", "TestLinker"}, {"fields", {{"others", {"/A", 5}}}}}}}}},
       "/A: TestLinker.others[1]: must be a path string"},
      {"missing template", {{{"name", "A"}, {"components", {{{"type", "TestLinker"}, {"fields", {{"spawn", "ghost"}}}}}}}},
       "/A: TestLinker.spawn: template 'ghost' could not be loaded"},
      {"unknown component", {{{"name", "A"}, {"components", {{{"type", "Nope"}}}}}}, "/A: components[0]: unknown component type 'Nope'"},
      {"unknown key", {{{"name", "A"}, {"colour", 1}}}, "/A: colour: unknown key"},
  };
  for (const auto& c : cases) {
    // The same file is written anew for each case, so each load has to read it again to give the
    // expected message.
    write("scenes/S.json", scene(c.objects));
    LogCapture cap;
    EXPECT_FALSE(e.loadSceneNow("S")) << c.what;
    // The failed load must also take back objects it had already made, such as the parent A when
    // the mistake is in its child B.
    EXPECT_EQ(e.objectCount(), 0u) << c.what;
    ASSERT_EQ(cap.texts(LogLevel::Error).size(), 1u) << c.what;
    EXPECT_NE(cap.texts(LogLevel::Error)[0].find(c.expected), std::string::npos)
        << c.what << ": " << cap.texts(LogLevel::Error)[0];
  }
}

TEST_F(LoaderFixture, UnknownVersionAndBrokenJsonAreRefused) {
  std::ofstream(dir / "scenes/Bad.json") << "{ not json";
  // The rest of this file is well formed, so the version is the one reason to refuse it.
  write("scenes/V.json", {{"version", 2}, {"kind", "scene"}, {"objects", json::array()}});
  LogCapture cap;
  EXPECT_FALSE(e.loadSceneNow("Bad"));
  EXPECT_FALSE(e.loadSceneNow("V"));
  // A scene name that leads out of the scenes folder must fail with an error too; that error is
  // counted below, but its text is not compared.
  EXPECT_FALSE(e.loadSceneNow("../escape"));
  auto errs = cap.texts(LogLevel::Error);
  ASSERT_EQ(errs.size(), 3u);
  EXPECT_EQ(errs[0], "content/scenes/Bad.json: -: not valid JSON");
  EXPECT_EQ(errs[1], "content/scenes/V.json: -: version: unknown version 2 (this build reads 1)");
}

TEST_F(LoaderFixture, ATemplateThatContainsItselfStopsWithAnError) {
  write("templates/loop.json", tpl({{"name", "L"}, {"children", {{{"template", "loop"}}}}}));
  LogCapture cap;
  // Getting the template succeeds, and the endless nesting shows only while it is built. The build
  // must then return null and remove the levels it had already made.
  Object* o = e.instantiate(*lib->getTemplate("loop"));
  EXPECT_EQ(o, nullptr);
  EXPECT_EQ(e.objectCount(), 0u);
  ASSERT_FALSE(cap.texts(LogLevel::Error).empty());
  EXPECT_NE(cap.texts(LogLevel::Error)[0].find("templates nest too deep"), std::string::npos);
}

// A collider that cannot join the physics world (no area, even through a template placed in a
// room) is named by the content file it came from and its object.
TEST_F(LoaderFixture, AColliderErrorNamesTheFileAndTheObject) {
  registerPhysicsComponents();
  e.addSubsystem<Physics>();
  // A height of 0 leaves the box without area. The board is two templates deep once the room is
  // built, so the error has to remember which file it came from.
  write("templates/shelf.json",
        tpl({{"name", "Shelf"},
             {"children", {{{"name", "Board"}, {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {2, 0}}}}}}}}}}}));
  write("templates/room.json", tpl({{"name", "Room"}, {"children", {{{"template", "shelf"}, {"name", "Shelf1"}}}}}));
  write("scenes/Main.json",
        scene({{{"name", "Floor"}, {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {0, 0}}}}}}}}}));
  LogCapture log;
  Object* room = e.instantiate(*lib->getTemplate("room"));
  ASSERT_TRUE(room);
  // The load succeeds despite the bad collider: size is checked when the collider joins the
  // physics world, in the frames below.
  ASSERT_TRUE(e.loadSceneNow("Main"));
  for (int i = 0; i < 3; ++i) e.frame(1 / 60.f);  // past a physics step
  std::vector<std::string> errors = log.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u) << "the room went with the scene load; the scene's floor is left";
  EXPECT_NE(errors[0].find("content/scenes/Main.json: Floor: collider left out"), std::string::npos) << errors[0];
  // Drops the floor's error, so the single one expected next must be the new room's. The floor is
  // still in the scene and must not be reported again.
  log.clear();
  room = e.instantiate(*lib->getTemplate("room"));
  for (int i = 0; i < 3; ++i) e.frame(1 / 60.f);  // past a physics step
  errors = log.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  // The file is shelf.json, where the collider is written, while the object's path starts at the
  // outermost room and uses the name Shelf1 given there.
  EXPECT_NE(errors[0].find("content/templates/shelf.json: Room/Shelf1/Board: collider left out"), std::string::npos)
      << errors[0];
}
