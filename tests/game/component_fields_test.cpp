// The fields a component type declares beside its members (describe) are what the loader reads
// and checks: every declared field of every registered type takes a value a template gives it,
// and refuses a value of the wrong kind naming the file, the object and the field.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/io/scene_loader.h"
#include "game/GameSetup.h"

using nlohmann::json;

namespace {

// Writes a component's declared fields as the JSON a template would hold. With `change` set it
// writes values other than the current ones (each list gets an element if it has none, and
// object and transform references point at the component's own object), for the loader to set.
class FieldsToJson : public eng::FieldVisitor {
 public:
  explicit FieldsToJson(bool change) : change_(change) {}
  json out = json::object();

  void field(std::string_view n, bool& v) override { put(n, change_ ? !v : v); }
  void field(std::string_view n, int& v) override { put(n, change_ ? v + 1 : v); }
  void field(std::string_view n, int& v, int least, int most) override {
    put(n, !change_ ? v : v < most ? v + 1 : least);
  }
  void field(std::string_view n, float& v) override { put(n, bump(v)); }
  // Strings are often names the type looks up (a shape, a key): they keep their value.
  void field(std::string_view n, std::string& v) override { put(n, v); }
  void field(std::string_view n, eng::Vec2& v) override { put(n, json::array({bump(v.x), bump(v.y)})); }
  void field(std::string_view n, eng::Vec3& v) override { put(n, json::array({bump(v.x), bump(v.y), bump(v.z)})); }
  void field(std::string_view n, eng::Color& v) override {
    put(n, json::array({half(v.r), half(v.g), half(v.b), half(v.a)}));
  }
  void field(std::string_view n, eng::TemplateRef& v) override { put(n, v ? json(v.id) : json()); }
  void field(std::string_view n, eng::AssetRef& v) override { put(n, v ? json(v.id()) : json()); }
  void refField(std::string_view n, eng::RefBase& r, const eng::RefInfo& info) override {
    bool toSelf = info.kind != eng::RefInfo::Kind::Component && (change_ || r.raw());
    put(n, toSelf ? json(".") : json());
  }
  void listField(std::string_view n, eng::ListAccess& list) override {
    if (change_ && list.size() == 0) list.resize(1);
    json a = json::array();
    for (size_t i = 0; i < list.size(); ++i) {
      FieldsToJson element(change_);
      element.single_ = true;
      list.visitElement(i, element, n);
      a.push_back(element.value_);
    }
    put(n, a);
  }
  void structField(std::string_view n, const std::function<void(eng::FieldVisitor&)>& visit) override {
    FieldsToJson inner(change_);
    visit(inner);
    put(n, inner.out);
  }

 private:
  void put(std::string_view n, json v) {
    if (single_)
      value_ = std::move(v);
    else
      out[std::string(n)] = std::move(v);
  }
  float bump(float v) const { return change_ ? v + 0.5f : v; }
  float half(float v) const { return change_ ? v * 0.5f : v; }
  bool change_;
  bool single_ = false;
  json value_;
};

json fieldsOf(const eng::ComponentType& type, eng::Component& c, bool change) {
  FieldsToJson w(change);
  type.visit(c, w);
  return w.out;
}

json templateDoc(json root) { return {{"version", 1}, {"kind", "template"}, {"root", std::move(root)}}; }

json holding(const std::string& type, json fields) {
  return {{"name", type}, {"components", json::array({{{"type", type}, {"fields", std::move(fields)}}})}};
}

struct ComponentFields : ::testing::Test {
  void SetUp() override {
    veggo::registerGameComponents();
    lib = eng::ContentLibrary::create(eng::contentDir());
    eng::Log::setEcho(false);
  }
  eng::ComponentRegistry& registry() { return eng::ComponentRegistry::global(); }
  // The objects below `root`, one per registered type in the registry's order, hold `given`.
  void expectEachTypeHolds(eng::Object& root, const std::vector<json>& given, const std::string& what) {
    size_t i = 0;
    for (const std::string& name : registry().names()) {
      eng::Object* o = root.find(name);
      ASSERT_NE(o, nullptr) << name;
      ASSERT_EQ(o->components().size(), 1u) << name;
      EXPECT_EQ(fieldsOf(*registry().find(name), *o->components()[0], false), given[i]) << what << name;
      ++i;
    }
  }
  eng::Engine e;
  std::shared_ptr<eng::ContentLibrary> lib;
};

}  // namespace

// One template holds an object per registered type, every declared field set to a value that is
// not the default; built (not started), each component holds exactly the values the file gave.
TEST_F(ComponentFields, EveryDeclaredFieldLoadsFromATemplateThatSetsIt) {
  json children = json::array();
  std::vector<json> given;
  for (const std::string& name : registry().names()) {
    const eng::ComponentType* t = registry().find(name);
    auto fresh = t->create();
    given.push_back(fieldsOf(*t, *fresh, true));
    children.push_back(holding(name, given.back()));
  }
  auto tpl = lib->templateFromJson("fields", templateDoc({{"name", "Types"}, {"children", children}}));
  eng::LogCapture log;
  eng::Object* root = tpl->build(e, nullptr);
  ASSERT_NE(root, nullptr) << (log.texts(eng::LogLevel::Error).empty() ? "" : log.texts(eng::LogLevel::Error)[0]);
  expectEachTypeHolds(*root, given, "");
  e.discard(root);
}

// A template without references is built again from what its first build read: every later
// build holds the values the file gave, in every declared field of every type (lists, records
// and null references among them), and makes the same objects.
TEST_F(ComponentFields, EveryLaterBuildOfATemplateHoldsTheValuesOfTheFirst) {
  // References are resolved anew for each build: leave them out (null) so the template replays.
  auto unreferenced = [](auto& self, json& j) -> void {
    if (j.is_string() && j == ".") j = nullptr;
    if (j.is_array() || j.is_object())
      for (auto& v : j) self(self, v);
  };
  json children = json::array();
  std::vector<json> given;
  for (const std::string& name : registry().names()) {
    const eng::ComponentType* t = registry().find(name);
    auto fresh = t->create();
    given.push_back(fieldsOf(*t, *fresh, true));
    unreferenced(unreferenced, given.back());
    children.push_back(holding(name, given.back()));
  }
  auto tpl = lib->templateFromJson("fields", templateDoc({{"name", "Types"}, {"children", children}}));
  for (int build = 0; build < 3; ++build) {
    eng::LogCapture log;
    eng::Object* root = tpl->build(e, nullptr);
    ASSERT_NE(root, nullptr) << (log.texts(eng::LogLevel::Error).empty() ? "" : log.texts(eng::LogLevel::Error)[0]);
    EXPECT_TRUE(log.texts(eng::LogLevel::Error).empty()) << "build " << build << ": " << log.texts(eng::LogLevel::Error)[0];
    EXPECT_EQ(root->children().size(), given.size());
    expectEachTypeHolds(*root, given, "build " + std::to_string(build) + ": ");
    e.discard(root);
  }
}

// Every declared field refuses a value of the wrong kind, and a field nobody declared is refused
// too, each naming the file, the object and the field.
TEST_F(ComponentFields, EachTypeRefusesAWrongValueAndAnUndeclaredFieldByName) {
  const json wrong = {{"wrongKind", true}};  // an object, which no plain field, list or reference takes
  ASSERT_FALSE(registry().names().empty());
  for (const std::string& name : registry().names()) {
    const eng::ComponentType* t = registry().find(name);
    auto fresh = t->create();
    json declared = fieldsOf(*t, *fresh, false);
    std::vector<std::pair<std::string, json>> cases{{"undeclaredField", 1}};
    for (auto& [field, _] : declared.items()) cases.push_back({field, wrong});
    for (auto& [field, value] : cases) {
      auto tpl = lib->templateFromJson("templates/fields.json", templateDoc(holding(name, {{field, value}})));
      eng::LogCapture log;
      EXPECT_EQ(tpl->build(e, nullptr), nullptr) << name << "." << field;
      auto errors = log.texts(eng::LogLevel::Error);
      ASSERT_EQ(errors.size(), 1u) << name << "." << field;
      std::string where = "templates/fields.json: /" + name + ": " + name + "." + field + ": ";
      EXPECT_EQ(errors[0].rfind(where, 0), 0u) << errors[0];
    }
  }
  EXPECT_EQ(e.objectCount(), 0u);
}
