/*
 * Builds object trees from scene and template JSON files, checking every key they hold against
 * what is known. A build has two phases: TreeBuilder first makes the objects and components and
 * queues each component's fields, then applyFields reads those through a JsonReader, so a
 * reference can point to an object that comes later in the file. Problems are thrown as LoadError,
 * and the objects made so far are discarded. ContentLibrary finds and caches the templates; a
 * template's first successful build may leave a plan, which later builds replay without the JSON.
 */
#include "engine/io/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <variant>

#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/physics/physics.h"

namespace eng {

using nlohmann::json;

// The base class is initialised before the members, so the message is put together while the
// strings are still whole and the moves come after. An empty object path prints as "-" and an
// empty field is left out: "a.json: /Door: layer: ..." against "a.json: -: ...".
LoadError::LoadError(std::string file, std::string objectPath, std::string field, std::string what)
    : std::runtime_error(file + ": " + (objectPath.empty() ? "-" : objectPath) + (field.empty() ? "" : ": " + field) +
                         ": " + what),
      file_(std::move(file)),
      objectPath_(std::move(objectPath)),
      field_(std::move(field)) {}

namespace {

// Every level counts: children and template uses alike. Deeper trees are a mistake (a template
// that contains itself) or an attack on the stack.
constexpr int kMaxDepth = 64;

// One per use of a file, not per file: a template placed twice in a scene gets two contexts, so
// absolute paths inside each copy resolve to that copy's own objects.
struct FileContext {
  std::string file;
  std::vector<Object*> roots;     // scene files
  Object* templateRoot = nullptr;  // template files
  bool isTemplate = false;
  // Template files: the scene file they are built into (null for a template built on its own).
  std::shared_ptr<FileContext> scene;
};

// A reference from a template to an object of the scene it is put into (a screen's button
// calling the sound manager) rather than of the template itself: "scene:/AudioManager".
constexpr std::string_view kScenePath = "scene:";

// A component whose fields are still to be read. `fields` points into the JSON document, which
// must therefore stay alive and unchanged until applyFields is done; null means the entry had no
// "fields" key.
struct Pending {
  Component* component;
  const ComponentType* type;
  const json* fields;
  Object* holder;
  std::shared_ptr<FileContext> ctx;
  std::string objectPath;
  // Kept as indices, because the plan's vectors can move their elements while more objects and
  // components are added.
  int planObject = -1;  // where its fields are recorded, when the build is being recorded
  int planComponent = -1;
};

// An object's own keys, read and checked.
struct ObjectProps {
  // Each property is optional because an absent key must leave the object as it is. A template's
  // root relies on this: it gets its own properties first, and then those of the place that uses
  // it, which replace just the ones given there.
  std::optional<std::string> tag;
  std::optional<int> layer;
  std::optional<bool> active, keep;
  std::optional<Vec3> position, rotation, scale;
};

// One call a component's field description made on the reader, and what it read: the value
// (a list: its length; a record or a null reference: nothing), or absent when the file has no
// such key.
struct FieldRecord {
  // Records form one flat list in call order. A list of two ints gives three of them: the length
  // 2, then one int record per element, all under the list's name. A nested record gives a present
  // marker, followed by its own fields.
  std::string name;
  bool present = false;
  std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3, Color, size_t> value;
};

// A template as its first build read it: the objects in construction order, their keys, their
// components and every field value. Later builds make the same objects, with the same calls in
// the same order, from this instead of walking and checking the JSON again (a kick makes a
// dust effect). Templates that reference objects or other templates are always built from the
// JSON: what those resolve to depends on where the template is put.
struct TemplatePlan {
  struct Component {
    const ComponentType* type;
    std::optional<bool> enabled;
    std::vector<FieldRecord> fields;
  };
  struct Object {
    std::string name;
    // Parents are recorded before their children, so this index refers to an object the replay has
    // already made.
    int parent = -1;  // index of an earlier object; -1: the parent the build is given
    ObjectProps props;
    std::vector<Component> components;
  };
  std::vector<Object> objects;
  bool complete = true;  // false: something the plan cannot replay was read
};

// Replays the field values a template's first build recorded, in the order they were read.
class PlanReader : public FieldVisitor {
 public:
  explicit PlanReader(const std::vector<FieldRecord>& recs) : recs_(recs) {}
  void field(std::string_view name, bool& v) override { put(name, v); }
  void field(std::string_view name, int& v) override { put(name, v); }
  void field(std::string_view name, float& v) override { put(name, v); }
  void field(std::string_view name, std::string& v) override { put(name, v); }
  void field(std::string_view name, Vec2& v) override { put(name, v); }
  void field(std::string_view name, Vec3& v) override { put(name, v); }
  void field(std::string_view name, Color& v) override { put(name, v); }
  void field(std::string_view name, TemplateRef& v) override {
    // A plan in which a reference was not null is marked incomplete and never replayed, so a
    // present record here can mean nothing but null.
    if (take(name).present) v = {};  // only a null reference is recorded
  }
  void field(std::string_view name, AssetRef& v) override {
    const FieldRecord& r = take(name);
    if (!r.present) return;
    // Asset references are recorded as their id string; a present record without a string stands
    // for null and clears the field.
    if (auto* id = std::get_if<std::string>(&r.value))
      v = AssetRef(*id);
    else
      v = {};
  }
  void refField(std::string_view name, RefBase& r, const RefInfo&) override {
    if (take(name).present) r.reset();  // only a null reference is recorded
  }
  void structField(std::string_view name, const std::function<void(FieldVisitor&)>& visit) override {
    // The nested fields follow in the same flat list, so this same reader goes on with them.
    if (take(name).present) visit(*this);
  }
  void listField(std::string_view name, ListAccess& list) override {
    const FieldRecord& r = take(name);
    // Returning before the resize leaves the list with whatever the component's constructor put in
    // it.
    if (!r.present) return;
    const size_t n = std::get<size_t>(r.value);
    list.resize(n);
    for (size_t i = 0; i < n; ++i) list.visitElement(i, *this, name);
  }

 private:
  // A field description names the same fields in the same order on every fresh component.
  const FieldRecord& take(std::string_view name) {
    static const FieldRecord kAbsent;
    // On a mismatch next_ stays where it is and the caller gets an absent record, so the field
    // keeps the value it had. The component is still built, with an error in the log.
    if (next_ >= recs_.size() || recs_[next_].name != name) {
      Log::error("Template replay: the field '" + std::string(name) + "' was not read in this order at the first build");
      return kAbsent;
    }
    return recs_[next_++];
  }
  template <class T>
  void put(std::string_view name, T& v) {
    const FieldRecord& r = take(name);
    if (!r.present) return;
    if (auto* x = std::get_if<T>(&r.value)) v = *x;
  }
  const std::vector<FieldRecord>& recs_;
  size_t next_ = 0;
};

// Used both by the JSON build and by the replay, so the two set properties in the same order.
// Absent ones are not touched.
void applyProps(const ObjectProps& p, Object& o) {
  if (p.tag) o.setTag(*p.tag);
  if (p.layer) o.setLayer(*p.layer);
  if (p.active) o.setActive(*p.active);
  // "keep" can be switched on here but not off: false makes no call, so it does not undo a true
  // that a template's root has already applied.
  if (p.keep && *p.keep) o.keepAcrossLoads();
  if (p.position) o.transform().setLocalPosition(*p.position);
  if (p.rotation) o.transform().setLocalEulerAngles(*p.rotation);
  if (p.scale) o.transform().setLocalScale(*p.scale);
}

// A JSON number as a float: nullopt unless it is finite in single precision.
std::optional<float> finiteFloat(const json& j) {
  if (!j.is_number()) return std::nullopt;
  double d = j.get<double>();
  // The range is tested before the cast because converting a double too large for a float is
  // undefined. 1e39 is a fine double but above the float limit of about 3.4e38, so it gives none.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(d);
}

// A JSON number as an int: nullopt unless it is whole and inside the int range.
std::optional<int> wholeInt(const json& j) {
  // The library also counts unsigned numbers as integers, so this case has to come first. Read as
  // int64_t, 18446744073709551615 would turn into -1 and pass the range test below.
  if (j.is_number_unsigned()) {
    auto u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(u);
  }
  if (j.is_number_integer()) {
    auto n = j.get<int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(n);
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // A whole number written with a fraction part is accepted: 3.0 gives 3, while 2.5 differs from
    // its floor and gives none. The range test must come before the cast, which is undefined for
    // values an int cannot hold.
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
      return std::nullopt;
    return static_cast<int>(d);
  }
  return std::nullopt;
}

// Takes "#rrggbb" or "#rrggbbaa", in either letter case. In "#ff8000" the pair "80" becomes 8 * 16
// + 0 = 128, and 128 / 255 is about 0.5 for green. `out` is written at the very end, so a bad
// string leaves the caller's colour alone, and without an alpha pair the alpha stays at Color's
// own default.
bool parseHexColor(const std::string& s, Color& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  auto hex = [&](size_t i, float& v) {
    int n = 0;
    for (size_t k = i; k < i + 2; ++k) {
      char c = s[k];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      n = n * 16 + d;
    }
    v = static_cast<float>(n) / 255.f;
    return true;
  };
  Color c;
  if (!hex(1, c.r) || !hex(3, c.g) || !hex(5, c.b)) return false;
  if (s.size() == 9 && !hex(7, c.a)) return false;
  out = c;
  return true;
}

}  // namespace

// Builds one scene or one template. Call buildObject for each root first and applyFields once
// after them, since references are looked up among the objects already made. If either throws, the
// caller has to call discard, as nothing is undone here on its own.
class TreeBuilder {
 public:
  TreeBuilder(Engine& e, ContentLibrary& lib) : e_(e), lib_(lib) {}

  // Makes the object for one JSON entry with everything below it and returns it. An entry is
  // either a plain object or a use of a template. `parentPath` serves the error messages, and a
  // null parent makes the object a root.
  Object* buildObject(const json& j, Object* parent, const std::shared_ptr<FileContext>& ctx,
                      const std::string& parentPath, int depth) {
    if (!j.is_object()) fail(ctx->file, parentPath, "", "an object entry must be a JSON object");
    // Roots start at depth 0, and each child level and each template use adds one, so depth 64
    // still passes and 65 fails. This is also what ends a template that contains itself.
    if (depth > kMaxDepth)
      fail(ctx->file, parentPath, "", "children and templates nest too deep: more than " + std::to_string(kMaxDepth) +
                                          " levels (a template that contains itself?)");
    // A missing or non-string name becomes empty. That is an error for a plain object but allowed
    // for a template use, which then keeps the name of the template's root. Messages show such an
    // entry as "?".
    std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    std::string path = parentPath + "/" + (name.empty() ? "?" : name);

    if (j.contains("template")) {
      // A template use can change properties of the root but not add to it: "components" or
      // "children" next to "template" is reported as an unknown key.
      static const std::set<std::string> allowed{"template", "name", "position", "rotation", "scale", "active", "tag", "layer", "keep"};
      checkKeys(j, allowed, ctx->file, path);
      if (!j["template"].is_string()) fail(ctx->file, path, "template", "must be a template id string");
      if (recording_) recording_->complete = false;
      std::string id = j["template"];
      auto tpl = lib_.getTemplate(id);
      const json& root = lib_.templateJson(id);
      auto tctx = std::make_shared<FileContext>();
      tctx->file = lib_.templateFile(id);
      tctx->isTemplate = true;
      // A template inside a template passes on the scene rather than itself, so "scene:" means the
      // same file however deep the nesting goes. It stays null when the outermost template is
      // built on its own.
      tctx->scene = ctx->isTemplate ? ctx->scene : ctx;
      Object* o = buildObject(root, parent, tctx, parentPath, depth + 1);
      o->setSourceFile(tctx->file);
      // The root already carries the template's own name and properties here, so those of the use
      // win. Scene paths are resolved later, in applyFields, and must therefore use the new name.
      if (!name.empty()) o->setName(name);
      applyObjectProps(j, *o, ctx->file, path);
      if (!parent) ctx->roots.push_back(o);
      return o;
    }

    static const std::set<std::string> allowed{"name", "tag", "layer", "active", "position", "rotation", "scale", "keep", "components", "children"};
    checkKeys(j, allowed, ctx->file, path);
    if (name.empty()) fail(ctx->file, path, "name", "every object needs a non-empty name");
    Object* o = e_.constructObject(name, parent);
    // Noted at once, before anything below can throw, so that discard can also remove a half-built
    // object.
    built_.push_back(Ref<Object>(o));
    if (recording_) {
      // A parent that is not in the plan is the one handed to the build; recordIndex gives -1 for
      // it, the same value as for no parent. The two pushes must stay together, as recordIndex
      // relies on equal positions in both lists.
      recording_->objects.push_back({name, parent ? recordIndex(parent) : -1, {}, {}});
      recorded_.push_back(o);
    }
    // Parents are made before children, so the first object made in a template's context is its
    // root.
    if (ctx->isTemplate && !ctx->templateRoot) ctx->templateRoot = o;
    if (!parent && !ctx->isTemplate) ctx->roots.push_back(o);
    applyObjectProps(j, *o, ctx->file, path);

    if (j.contains("components")) {
      const json& comps = j["components"];
      if (!comps.is_array()) fail(ctx->file, path, "components", "must be an array");
      for (size_t i = 0; i < comps.size(); ++i) {
        const json& cj = comps[i];
        std::string where = "components[" + std::to_string(i) + "]";
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
          fail(ctx->file, path, where, "a component needs a \"type\" string");
        static const std::set<std::string> callowed{"type", "fields", "enabled"};
        checkKeys(cj, callowed, ctx->file, path);
        const ComponentType* t = ComponentRegistry::global().find(cj["type"].get<std::string>());
        if (!t) fail(ctx->file, path, where, "unknown component type '" + cj["type"].get<std::string>() + "'");
        // The component exists from here on with its default values, so references from other
        // components can find it before its own fields are read.
        Component* c = e_.addComponent(*o, *t);
        if (cj.contains("enabled")) {
          if (!cj["enabled"].is_boolean()) fail(ctx->file, path, t->name + ".enabled", "must be true or false");
          c->setEnabled(cj["enabled"].get<bool>());
        }
        const json* fields = nullptr;
        if (cj.contains("fields")) {
          if (!cj["fields"].is_object()) fail(ctx->file, path, t->name, "\"fields\" must be an object");
          fields = &cj["fields"];
        }
        pending_.push_back({c, t, fields, o, ctx, path});
        if (recording_) {
          // The last planned object is still this one, because the children are not built until
          // after this loop. Building them earlier would record these components under the wrong
          // object.
          auto& planned = recording_->objects.back();
          if (cj.contains("enabled")) planned.components.push_back({t, cj["enabled"].get<bool>(), {}});
          else planned.components.push_back({t, std::nullopt, {}});
          pending_.back().planObject = static_cast<int>(recording_->objects.size()) - 1;
          pending_.back().planComponent = static_cast<int>(planned.components.size()) - 1;
        }
      }
    }
    if (j.contains("children")) {
      const json& kids = j["children"];
      if (!kids.is_array()) fail(ctx->file, path, "children", "must be an array");
      // The children share this file's context, so their absolute paths start from the same roots.
      for (auto& k : kids) buildObject(k, o, ctx, path, depth + 1);
    }
    return o;
  }

  void applyFields();

  // Records what this build reads into `plan` (a template's first build).
  void record(TemplatePlan& plan) { recording_ = &plan; }

  // Undoes the build. Going backwards takes children away before their parents, and the test skips
  // objects that are already gone.
  void discard() {
    for (auto it = built_.rbegin(); it != built_.rend(); ++it)
      if (*it) e_.discard(it->get());
    built_.clear();
  }

  [[noreturn]] static void fail(const std::string& file, const std::string& path, const std::string& field,
                                const std::string& what) {
    throw LoadError(file, path, field, what);
  }

  Engine& e_;
  ContentLibrary& lib_;

 private:
  // A misspelt key stops the load with its name instead of being ignored.
  void checkKeys(const json& j, const std::set<std::string>& allowed, const std::string& file, const std::string& path) {
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!allowed.count(it.key())) fail(file, path, it.key(), "unknown key");
  }

  static Vec3 vec3(const json& v, const std::string& file, const std::string& path, const std::string& field) {
    if (!v.is_array() || v.size() < 2 || v.size() > 3) fail(file, path, field, "must be an array of 2 or 3 numbers");
    // With two numbers z stays 0, whichever property is read: [3, 4] gives (3, 4, 0).
    float out[3] = {0, 0, 0};
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) fail(file, path, field, "must be an array of 2 or 3 numbers");
      auto f = finiteFloat(v[i]);
      if (!f) fail(file, path, field, "number " + v[i].dump() + " is not finite in single precision");
      out[i] = *f;
    }
    return {out[0], out[1], out[2]};
  }

  void applyObjectProps(const json& j, Object& o, const std::string& file, const std::string& path) {
    // All keys are read and checked before the first one is applied, so a bad value leaves this
    // object's properties as they were.
    ObjectProps p = readProps(j, file, path);
    applyProps(p, o);
    if (recording_ && recordIndex(&o) >= 0) recording_->objects[recordIndex(&o)].props = std::move(p);
  }

  static ObjectProps readProps(const json& j, const std::string& file, const std::string& path) {
    ObjectProps p;
    if (j.contains("tag")) {
      if (!j["tag"].is_string()) fail(file, path, "tag", "must be a string");
      p.tag = j["tag"].get<std::string>();
    }
    if (j.contains("layer")) {
      const json& l = j["layer"];
      if (l.is_number()) {
        auto n = wholeInt(l);
        // Layers run from 0 to 31. Here 31 passes, while 32, -1 and 1.5 are refused, the last
        // because wholeInt gives none.
        if (!n || *n < 0 || *n > 31) fail(file, path, "layer", "layer number " + l.dump() + " is not 0 to 31");
        p.layer = *n;
      } else if (l.is_string()) {
        int n = Physics::layerFromName(l.get<std::string>());
        if (n < 0) fail(file, path, "layer", "unknown layer '" + l.get<std::string>() + "'");
        p.layer = n;
      } else {
        fail(file, path, "layer", "must be a layer name or number");
      }
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) fail(file, path, "active", "must be true or false");
      p.active = j["active"].get<bool>();
    }
    if (j.contains("keep")) {
      if (!j["keep"].is_boolean()) fail(file, path, "keep", "must be true or false");
      p.keep = j["keep"].get<bool>();
    }
    if (j.contains("position")) p.position = vec3(j["position"], file, path, "position");
    if (j.contains("rotation")) p.rotation = vec3(j["rotation"], file, path, "rotation");
    if (j.contains("scale")) p.scale = vec3(j["scale"], file, path, "scale");
    return p;
  }

  // Index of an object in the plan being recorded; -1 when it is not in it.
  int recordIndex(const Object* o) const {
    for (size_t i = 0; i < recorded_.size(); ++i)
      if (recorded_[i] == o) return static_cast<int>(i);
    return -1;
  }

  std::vector<Pending> pending_;
  std::vector<Ref<Object>> built_;
  TemplatePlan* recording_ = nullptr;
  // Runs parallel to recording_->objects: entry i here is the live object described by entry i
  // there.
  std::vector<const Object*> recorded_;  // the plan's objects, by index
  friend class JsonReader;
};

// Reads one component's fields from JSON; remembers which keys it saw.
class JsonReader : public FieldVisitor {
 public:
  // `obj` is set when fields are looked up by key, `single` when the reader stands for one list
  // element. Both are null for a component without "fields"; every field then reads as absent, but
  // is still recorded. `prefix` builds the field's name for messages, growing from "Type." to
  // "Type.items[2]" and "Type.items[2].size".
  JsonReader(TreeBuilder& b, const Pending& p, const json* obj, const json* single, std::string prefix,
             std::vector<FieldRecord>* rec = nullptr)
      : b_(b), p_(p), obj_(obj), single_(single), prefix_(std::move(prefix)), rec_(rec) {}

  // Whether a field read this key's value; unknown keys are the ones none read. (The values'
  // addresses, not copies of the names: a template's fields are read at every instantiation.)
  bool wasRead(const json& value) const { return std::find(seen_.begin(), seen_.end(), &value) != seen_.end(); }

  // All the field methods follow this pattern: an absent key leaves the default in `v`, a value of
  // the wrong kind throws, and the call is recorded in both cases. Leaving out an absent field's
  // record would shift the order that PlanReader depends on.
  void field(std::string_view name, bool& v) override {
    auto* j = get(name);
    if (j) {
      if (!j->is_boolean()) bad(name, "must be true or false");
      v = j->get<bool>();
    }
    note(name, j, v);
  }
  void field(std::string_view name, int& v) override {
    auto* j = get(name);
    if (j) {
      if (!j->is_number()) bad(name, "must be a whole number");
      auto n = wholeInt(*j);
      if (!n) bad(name, j->dump() + " is not a whole number in the int range");
      v = *n;
    }
    note(name, j, v);
  }
  void field(std::string_view name, int& v, int least, int most) override {
    // Works on a copy, so `v` changes only once the range test has passed. The test covers an
    // absent key too: a default outside the range is refused just like a value from the file.
    int n = v;
    field(name, n);
    if (n < least || n > most)
      bad(name, std::to_string(n) + " is outside " + std::to_string(least) + " to " + std::to_string(most));
    v = n;
  }
  void field(std::string_view name, float& v) override {
    auto* j = get(name);
    if (j) {
      if (!j->is_number()) bad(name, "must be a number");
      v = number(name, *j);
    }
    note(name, j, v);
  }
  void field(std::string_view name, std::string& v) override {
    auto* j = get(name);
    if (j) {
      if (!j->is_string()) bad(name, "must be a string");
      v = j->get<std::string>();
    }
    note(name, j, v);
  }
  void field(std::string_view name, Vec2& v) override {
    auto* j = get(name);
    if (j) {
      if (!j->is_array() || j->size() != 2 || !(*j)[0].is_number() || !(*j)[1].is_number())
        bad(name, "must be an array of 2 numbers");
      v = {number(name, (*j)[0]), number(name, (*j)[1])};
    }
    note(name, j, v);
  }
  void field(std::string_view name, Vec3& v) override {
    auto* j = get(name);
    if (j) {
      if (!j->is_array() || j->size() < 2 || j->size() > 3) bad(name, "must be an array of 2 or 3 numbers");
      for (auto& n : *j)
        if (!n.is_number()) bad(name, "must be an array of 2 or 3 numbers");
      // Two numbers set z to 0 instead of keeping the default, so [1, 2] replaces all three parts.
      v = {number(name, (*j)[0]), number(name, (*j)[1]), j->size() == 3 ? number(name, (*j)[2]) : 0.f};
    }
    note(name, j, v);
  }
  void field(std::string_view name, Color& v) override {
    auto* j = get(name);
    if (j && j->is_string()) {
      if (!parseHexColor(j->get<std::string>(), v)) bad(name, "must be \"#rrggbb\" or \"#rrggbbaa\"");
    } else if (j) {
      if (!j->is_array() || j->size() < 3 || j->size() > 4) bad(name, "must be [r,g,b] or [r,g,b,a] or \"#rrggbb\"");
      for (auto& n : *j)
        if (!n.is_number()) bad(name, "must be [r,g,b] or [r,g,b,a]");
      // Three numbers give a full alpha of 1. The numbers are checked for being finite but not
      // held to 0 to 1.
      v = {number(name, (*j)[0]), number(name, (*j)[1]), number(name, (*j)[2]), j->size() == 4 ? number(name, (*j)[3]) : 1.f};
    }
    note(name, j, v);
  }
  // The template is loaded here, not built: getTemplate parses its file and follows nothing inside
  // it. A template with a field that names itself therefore loads without looping.
  void field(std::string_view name, TemplateRef& v) override {
    auto* j = get(name);
    noteReference(name, j);
    if (j) {
      if (j->is_null()) {
        v = {};
        return;
      }
      if (!j->is_string()) bad(name, "must be a template id string or null");
      std::string id = j->get<std::string>();
      try {
        v = {id, b_.lib_.getTemplate(id)};
      } catch (const LoadError& e) {
        // Thrown again with this field's place, so the message shows both where the template is
        // used and what is wrong inside it.
        bad(name, std::string("template '") + id + "' could not be loaded: " + e.what());
      }
    }
  }
  void field(std::string_view name, AssetRef& v) override {
    auto* j = get(name);
    if (j && j->is_null()) {
      v = {};
      note(name, j, std::monostate{});
    } else if (j) {
      if (!j->is_string()) bad(name, "must be an asset id string or null");
      std::string id = j->get<std::string>();
      // A missing file stops the load here, before the object comes into play, rather than showing
      // up when the asset is first needed.
      if (!b_.lib_.assetExists(id)) bad(name, "no asset '" + id + "'");
      v = AssetRef(id);
      note(name, j, id);
    } else {
      note(name, j, std::monostate{});
    }
  }
  // Takes a path string, an object with a path and a component type name, or null. An absent key
  // leaves the reference as it is and null resets it. The target must exist already, which holds
  // because all objects are made before any fields are read.
  void refField(std::string_view name, RefBase& r, const RefInfo& info) override {
    const json* j = get(name);
    noteReference(name, j);
    if (!j) return;
    if (j->is_null()) {
      r.reset();
      return;
    }
    std::string path, compName;
    if (j->is_string()) {
      path = j->get<std::string>();
    } else if (j->is_object() && j->contains("path") && (*j)["path"].is_string()) {
      path = (*j)["path"];
      if (j->contains("component")) {
        if (!(*j)["component"].is_string()) bad(name, "\"component\" must be a type name");
        compName = (*j)["component"];
      }
    } else {
      bad(name, "must be a path string, {\"path\":...,\"component\":...} or null");
    }
    Object* o = resolve(path);
    if (!o) bad(name, "no object at path '" + path + "'");
    switch (info.kind) {
      case RefInfo::Kind::Object: r.assignRaw(o, o->aliveToken()); return;
      case RefInfo::Kind::Transform: r.assignRaw(&o->transform(), o->aliveToken()); return;
      case RefInfo::Kind::Component:
        for (auto& c : o->components()) {
          // With a type name given, the component's registered name must match exactly and a
          // component without a type is passed over. Without one, the first component in order
          // that casts to the wanted type is taken.
          if (!compName.empty() && (!c->type() || c->type()->name != compName)) continue;
          if (void* p = info.cast(c.get())) {
            // A component is tracked by its own token, not by the object's as in the two cases
            // above, since it can be removed while the object lives on.
            r.assignRaw(p, info.token(p));
            return;
          }
        }
        bad(name, "object '" + path + "' has no " + (compName.empty() ? info.typeName : compName) + " component");
    }
  }
  void structField(std::string_view name, const std::function<void(FieldVisitor&)>& visit) override {
    const json* j = get(name);
    // Recorded before the nested fields, because PlanReader takes this marker first and then reads
    // on.
    note(name, j, std::monostate{});
    if (!j) return;
    if (!j->is_object()) bad(name, "must be an object");
    JsonReader inner(b_, p_, j, nullptr, fieldName(name) + ".", rec_);
    visit(inner);
    // The inner reader keeps its own list of keys seen, so unknown keys inside a record have to be
    // checked here; the check in applyFields covers the top level alone.
    for (auto it = j->begin(); it != j->end(); ++it)
      if (!inner.wasRead(it.value())) bad(name, "unknown field '" + it.key() + "'");
  }
  void listField(std::string_view name, ListAccess& list) override {
    const json* j = get(name);
    if (!j) {
      // The list is not resized, so an absent key keeps the default elements, while an empty array
      // in the file clears them.
      note(name, j, std::monostate{});
      return;
    }
    if (!j->is_array()) bad(name, "must be an array");
    // The length goes before the elements, as the replay needs it to size the list.
    note(name, j, j->size());
    list.resize(j->size());
    for (size_t i = 0; i < j->size(); ++i) {
      JsonReader el(b_, p_, nullptr, &(*j)[i], fieldName(name) + "[" + std::to_string(i) + "]", rec_);
      list.visitElement(i, el, name);
    }
  }

 private:
  // What a recorded build read (see TemplatePlan): the value now in the field when the file
  // has the key.
  template <class T>
  void note(std::string_view name, const json* j, const T& v) {
    if (!rec_) return;
    FieldRecord& r = rec_->emplace_back();
    r.name = name;
    r.present = j != nullptr;
    // The value of an absent field is not stored: the replay leaves such a field to the
    // component's default as well.
    if (j) r.value = v;
  }
  // References resolve differently wherever the template is put: only null ones replay.
  void noteReference(std::string_view name, const json* j) {
    if (!rec_) return;
    // One reference that is not null is enough to keep the template from ever being replayed.
    if (j && !j->is_null()) b_.recording_->complete = false;
    note(name, j, std::monostate{});
  }
  const json* get(std::string_view name) {
    // A list element has no key, so it answers to whatever name the element's visitor asks for.
    if (single_) return single_;
    if (!obj_) return nullptr;
    auto it = obj_->find(name);
    if (it == obj_->end()) return nullptr;
    // Marks the key as known; fields that are present but never asked for are reported afterwards.
    seen_.push_back(&*it);
    return &*it;
  }
  std::string fieldName(std::string_view name) const {
    if (single_) return prefix_;
    return prefix_ + std::string(name);
  }
  float number(std::string_view name, const json& j) {
    auto f = finiteFloat(j);
    if (!f) bad(name, "number " + j.dump() + " is not finite in single precision");
    return *f;
  }
  [[noreturn]] void bad(std::string_view name, const std::string& what) {
    TreeBuilder::fail(p_.ctx->file, p_.objectPath, fieldName(name), what);
  }
  // Finds the object a path means. "." is the holder and "./Lamp" is looked up below it. Other
  // paths start from the file: in a template "/Arm/Hand" is searched below the root, whose own
  // name is not part of the path, while in a scene the first part has to name a root.
  Object* resolve(const std::string& path) {
    if (path == "." || path == "./") return p_.holder;
    if (path.rfind("./", 0) == 0) return p_.holder->find(path.substr(2));
    const bool scenePath = path.rfind(kScenePath, 0) == 0;
    std::string rest = scenePath ? path.substr(kScenePath.size()) : path;
    // The leading slash is optional, so "scene:/Audio", "scene:Audio" and, within a scene file,
    // "/Audio" all leave "Audio".
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    const FileContext* file = p_.ctx.get();
    if (file->isTemplate && scenePath) {
      // The scene's context is not a template's, so the search goes on among the scene's roots
      // below.
      file = file->scene.get();
      // Built on its own: the scenes the engine holds now.
      if (!file) return rest.empty() ? nullptr : b_.e_.find(rest);
    }
    if (file->isTemplate) {
      Object* root = file->templateRoot;
      if (!root) return nullptr;
      return rest.empty() ? root : root->find(rest);
    }
    size_t slash = rest.find('/');
    std::string head = rest.substr(0, slash);
    // Roots may share a name. If the first "Room" has no "Door" below it, "/Room/Door" is tried in
    // the next "Room"; a path that is just "/Room" gives the first one.
    for (Object* r : file->roots) {
      if (r->name() != head) continue;
      if (slash == std::string::npos) return r;
      if (Object* f = r->find(rest.substr(slash + 1))) return f;
    }
    return nullptr;
  }

  TreeBuilder& b_;
  // A reference into pending_, valid as long as that vector does not grow.
  const Pending& p_;
  const json* obj_;
  const json* single_;
  std::string prefix_;
  std::vector<FieldRecord>* rec_;  // null unless the build is recorded
  std::vector<const json*> seen_;
};

// The second phase, run once after all buildObject calls. The loop and its readers hold references
// into pending_, so nothing run from here may build more objects with this builder.
void TreeBuilder::applyFields() {
  for (auto& p : pending_) {
    if (!p.type->visit) continue;
    std::vector<FieldRecord>* rec =
        recording_ && p.planObject >= 0 ? &recording_->objects[p.planObject].components[p.planComponent].fields : nullptr;
    JsonReader r(*this, p, p.fields, nullptr, p.type->name + ".", rec);
    p.type->visit(*p.component, r);
    p.component->transform().markLayout();  // fields the UI layout reads may have changed
    if (p.fields)
      for (auto it = p.fields->begin(); it != p.fields->end(); ++it)
        if (!r.wasRead(it.value())) fail(p.ctx->file, p.objectPath, p.type->name + "." + it.key(), "unknown field");
  }
}

// ---------------------------------------------------------------- templates

class JsonTemplate : public ObjectTemplate {
 public:
  JsonTemplate(std::string id, std::string file, json doc, std::weak_ptr<ContentLibrary> lib)
      : id_(std::move(id)), file_(std::move(file)), doc_(std::move(doc)), lib_(std::move(lib)) {}
  const std::string& id() const override { return id_; }
  const std::string& file() const { return file_; }
  const json& root() const { return doc_["root"]; }

  // Builds one copy below `parent`, or returns null with a logged error when the JSON is bad. It
  // is const for its users, yet the first success changes the mutable plan members.
  Object* build(Engine& engine, Object* parent) const override {
    auto lib = lib_.lock();
    if (!lib) {
      Log::error("Template " + id_ + " outlived its content library");
      return nullptr;
    }
    if (plan_) return replay(engine, parent);
    TreeBuilder b(engine, *lib);
    // Recording is repeated until a build succeeds. After that it stops, also for a template that
    // turned out not to be replayable.
    auto plan = planTried_ ? nullptr : std::make_unique<TemplatePlan>();
    if (plan) b.record(*plan);
    try {
      auto ctx = std::make_shared<FileContext>();
      ctx->file = file_;
      ctx->isTemplate = true;
      Object* root = b.buildObject(doc_["root"], parent, ctx, "", 0);
      b.applyFields();
      if (root) root->setSourceFile(file_);
      if (plan) {
        planTried_ = true;
        if (plan->complete && !plan->objects.empty()) plan_ = std::move(plan);
      }
      return root;
    } catch (const LoadError& e) {
      b.discard();
      Log::error(e.what());
      return nullptr;
    }
  }

 private:
  // The same objects, components and field values as the first build made, in the same order.
  Object* replay(Engine& engine, Object* parent) const {
    // made_ is shared by all replays of this template, so two of them must not overlap.
    made_.clear();
    std::vector<std::pair<Component*, const TemplatePlan::Component*>> fields;
    for (const auto& po : plan_->objects) {
      Object* o = engine.constructObject(po.name, po.parent < 0 ? parent : made_[po.parent]);
      made_.push_back(o);
      applyProps(po.props, *o);
      for (const auto& pc : po.components) {
        Component* c = engine.addComponent(*o, *pc.type);
        if (pc.enabled) c->setEnabled(*pc.enabled);
        // Fields wait until all objects exist, as in the JSON build. The pointers into plan_ hold
        // because the plan is not changed once it is stored.
        fields.emplace_back(c, &pc);
      }
    }
    for (auto& [c, pc] : fields) {
      if (!pc->type->visit) continue;
      PlanReader r(pc->fields);
      pc->type->visit(*c, r);
      c->transform().markLayout();  // as the first build's fields
    }
    // The root was recorded first, and an empty plan is never kept, so there is a first entry.
    Object* root = made_.front();
    root->setSourceFile(file_);
    return root;
  }

  std::string id_, file_;
  json doc_;
  std::weak_ptr<ContentLibrary> lib_;
  // Kept from the first build that succeeded (when it can be replayed).
  mutable std::unique_ptr<TemplatePlan> plan_;
  mutable bool planTried_ = false;
  mutable std::vector<Object*> made_;  // replay's scratch
};

// ---------------------------------------------------------------- library

std::shared_ptr<ContentLibrary> ContentLibrary::create(std::filesystem::path contentDir) {
  // The object has to be owned by a shared_ptr from the start: weak_from_this in getTemplate and
  // shared_from_this in install depend on it.
  return std::shared_ptr<ContentLibrary>(new ContentLibrary(std::move(contentDir)));
}

json ContentLibrary::readFile(const std::filesystem::path& p, const std::string& display) const {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw LoadError(display, "", "", "cannot open the file");
  // With exceptions switched off, a syntax error comes back as a discarded value, which the next
  // line turns into a LoadError naming the file.
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded()) throw LoadError(display, "", "", "not valid JSON");
  if (!doc.is_object()) throw LoadError(display, "", "", "the file must hold a JSON object");
  // The version must be written as an integer: 1.0 is a float in JSON terms and is reported as
  // missing.
  if (!doc.contains("version") || !doc["version"].is_number_integer())
    throw LoadError(display, "", "version", "missing version");
  if (doc["version"].get<int64_t>() != 1)
    throw LoadError(display, "", "version", "unknown version " + doc["version"].dump() + " (this build reads 1)");
  return doc;
}

// Ids are joined to a folder, so a leading slash and ".." are refused, even inside a name such as
// "a..b". Single slashes stay allowed for subfolders.
static bool safeId(const std::string& id) {
  if (id.empty() || id.front() == '/' || id.find("..") != std::string::npos) return false;
  for (char c : id)
    if (!(isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/' || c == '.')) return false;
  return true;
}

// Gives the cached template or loads it. Only successes are cached, so after a failure the next
// request reads the file again.
std::shared_ptr<const ObjectTemplate> ContentLibrary::getTemplate(const std::string& id) {
  if (auto it = templates_.find(id); it != templates_.end()) return it->second;
  std::string display = "content/templates/" + id + ".json";
  if (!safeId(id)) throw LoadError(display, "", "", "bad template id '" + id + "'");
  auto p = dir_ / "templates" / (id + ".json");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) throw LoadError(display, "", "", "no such template");
  json doc = readFile(p, display);
  if (!doc.contains("kind") || doc["kind"] != "template") throw LoadError(display, "", "kind", "must be \"template\"");
  if (!doc.contains("root") || !doc["root"].is_object()) throw LoadError(display, "", "root", "missing root object");
  auto t = std::make_shared<JsonTemplate>(id, display, std::move(doc), weak_from_this());
  templates_[id] = t;
  return t;
}

// Takes a template from memory. It is not put in the cache, so getTemplate will not find it by
// this id, which also serves as the file name in messages. Version and kind are not checked here.
std::shared_ptr<const ObjectTemplate> ContentLibrary::templateFromJson(const std::string& id, const json& doc) {
  if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object())
    throw LoadError(id, "", "root", "missing root object");
  auto t = std::make_shared<JsonTemplate>(id, id, doc, weak_from_this());
  return t;
}

// The cast holds because getTemplate puts nothing but JsonTemplate in the cache. The returned
// reference stays valid after `t` goes, since the cache still owns the template.
const json& ContentLibrary::templateJson(const std::string& id) {
  auto t = std::static_pointer_cast<const JsonTemplate>(getTemplate(id));
  return t->root();
}

std::string ContentLibrary::templateFile(const std::string& id) {
  auto t = std::static_pointer_cast<const JsonTemplate>(getTemplate(id));
  return t->file();
}

void ContentLibrary::buildScene(Engine& engine, const std::string& name) {
  std::string display = "content/scenes/" + name + ".json";
  if (!safeId(name)) throw LoadError(display, "", "", "bad scene name");
  auto p = dir_ / "scenes" / (name + ".json");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) throw LoadError(display, "", "", "no such scene");
  buildSceneFromJson(engine, display, readFile(p, display));
}

void ContentLibrary::buildSceneFromJson(Engine& engine, const std::string& display, const json& doc) {
  if (!doc.is_object()) throw LoadError(display, "", "", "the file must hold a JSON object");
  // Checked here again because a document can arrive without having gone through readFile.
  if (!doc.contains("version") || !doc["version"].is_number_integer() || doc["version"].get<int64_t>() != 1)
    throw LoadError(display, "", "version", "this build reads version 1");
  if (!doc.contains("kind") || doc["kind"] != "scene") throw LoadError(display, "", "kind", "must be \"scene\"");
  if (!doc.contains("objects") || !doc["objects"].is_array()) throw LoadError(display, "", "objects", "missing objects array");
  TreeBuilder b(engine, *this);
  auto ctx = std::make_shared<FileContext>();
  ctx->file = display;
  try {
    for (auto& o : doc["objects"]) b.buildObject(o, nullptr, ctx, "", 0);
    b.applyFields();
  } catch (...) {
    // Catches everything, not just LoadError, so that no exception leaves part of a scene behind.
    b.discard();
    throw;
  }
  // A root made from a template has carried the template's file until now; here it gets the
  // scene's instead. Objects further down keep theirs.
  for (Object* r : ctx->roots) r->setSourceFile(display);
  // Creation runs in file order, depth first, once every field is set. A component that finds
  // the scene cannot be built whole (a level without all its rooms) stops the load the same way:
  // the scene goes, before any first frame.
  try {
    for (Object* r : ctx->roots) engine.finishConstruction(r);
  } catch (const LoadError&) {
    // All roots go, including those already finished before the one that failed.
    for (Object* r : ctx->roots) engine.destroy(r);
    throw;
  }
}

void ContentLibrary::install(Engine& engine) {
  // The builder function holds this pointer, so the library lives at least as long as the engine
  // keeps the function. The templates need that, as they reach the library through a weak pointer.
  auto self = shared_from_this();
  engine.setSceneBuilder([self](Engine& e, const std::string& name) {
    try {
      self->buildScene(e, name);
      return true;
    } catch (const LoadError& err) {
      Log::error(err.what());
      return false;
    }
  });
}

bool ContentLibrary::assetExists(const std::string& id) const {
  // Every scene load and template build asks again for the same art; a file once found stays
  // (content is not taken away under a running game), so only those answers are kept.
  if (foundAssets_.count(id)) return true;
  if (!safeId(id)) return false;
  // Accepted without looking at the disk, so a wrong font name is not reported here.
  if (id.rfind("fonts/", 0) == 0) return true;  // fonts are found through the system's font list
  // The empty extension comes first, so "art/ball.png" matches as written and "art/ball" goes on
  // to ball.svg, ball.png and so on. Each is tried in the content folder and then in the generated
  // one.
  static const char* exts[] = {"", ".svg", ".png", ".json", ".wav", ".ogg", ".ttf", ".otf", ".txt"};
  std::error_code ec;
  for (auto* ext : exts) {
    if (std::filesystem::is_regular_file(dir_ / (id + ext), ec) ||
        std::filesystem::is_regular_file(generatedDir() / (id + ext), ec)) {
      foundAssets_.insert(id);
      return true;
    }
  }
  return false;
}

std::vector<std::string> ContentLibrary::templateIds() const {
  std::vector<std::string> out;
  std::error_code ec;
  auto root = dir_ / "templates";
  if (!std::filesystem::is_directory(root, ec)) return out;
  for (auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    // Turns a path back into the id getTemplate takes: templates/fx/dust.json gives "fx/dust",
    // with forward slashes on every platform.
    auto rel = std::filesystem::relative(e.path(), root, ec).replace_extension("");
    out.push_back(rel.generic_string());
  }
  // Directory order is unspecified, so sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> ContentLibrary::sceneNames() const {
  std::vector<std::string> out;
  std::error_code ec;
  // Looks at the top folder alone, so scenes in subfolders are not listed, though buildScene
  // accepts names with a slash. With the error code given, a missing folder yields an empty list
  // instead of an exception.
  for (auto& e : std::filesystem::directory_iterator(dir_ / "scenes", ec))
    if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace eng
