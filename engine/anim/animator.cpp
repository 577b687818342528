/*
 * Parses animation controllers from JSON, plays them on objects, and registers the animator and
 * particle components. ControllerParser turns names into indices in a controller, which the cache
 * shares read-only, while parameter values, the current state and the bindings live in each
 * Animator. Every frame advance takes at most one transition, moves the state time, writes the
 * clip's sampled tracks to their targets and then fires the events passed in that step. Bindings
 * to objects, components and receivers are cached and found again when they go stale. Event
 * receivers may change the state, the controller or the animator itself, which is why events come
 * last.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "engine/anim/particles.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/trace.h"
#include "engine/render/assets.h"
#include "engine/render/render.h"

namespace eng {

using json = nlohmann::json;
using Ctrl = AnimationController;

// ------------------------------------------------------------------ parsing

struct ControllerParser {
  // Put in front of each error message, so a bad controller can be traced to its file.
  std::string source;
  // Holds the first failure; empty while parsing succeeds.
  std::string error;
  // Filled piece by piece while parsing. After a failure it may be half filled, and parse then
  // drops it instead of returning it.
  Ctrl& c;

  bool fail(const std::string& where, const std::string& what) {
    // The first message wins. Callers rely on this: they write "!contains || !text(...)" and then
    // fail with "missing", and when the entry exists but has the wrong type, the more exact
    // "expected a string" recorded by text is the one that stays.
    if (error.empty()) error = source + ": " + where + ": " + what;
    return false;
  }

  bool number(const json& j, const std::string& where, float& out) {
    if (!j.is_number()) return fail(where, "expected a number");
    out = j.get<float>();
    // A valid JSON number can still be too large for a float: 1e40 would become infinity and
    // spread through every blend that uses it.
    if (!std::isfinite(out)) return fail(where, "expected a finite number");
    return true;
  }

  bool boolean(const json& j, const std::string& where, bool& out) {
    if (!j.is_boolean()) return fail(where, "expected true or false");
    out = j.get<bool>();
    return true;
  }

  bool text(const json& j, const std::string& where, std::string& out) {
    if (!j.is_string()) return fail(where, "expected a string");
    out = j.get<std::string>();
    return true;
  }

  // A key value: a number, a bool, [numbers...] or a "#rrggbb(aa)" colour.
  bool value(const json& j, const std::string& where, Ctrl::Key& k, int& width) {
    if (j.is_boolean()) {
      k.v[0] = j.get<bool>() ? 1.f : 0.f;
      width = 1;
      return true;
    }
    if (j.is_number()) {
      width = 1;
      return number(j, where, k.v[0]);
    }
    if (j.is_array()) {
      // A key has room for four floats, so a longer list would write past its end.
      if (j.empty() || j.size() > 4) return fail(where, "expected 1 to 4 numbers");
      for (size_t i = 0; i < j.size(); ++i)
        if (!number(j[i], where + "[" + std::to_string(i) + "]", k.v[i])) return false;
      width = static_cast<int>(j.size());
      return true;
    }
    if (j.is_string()) {
      std::string s = j.get<std::string>();
      bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                 std::all_of(s.begin() + 1, s.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
      if (!hex) return fail(where, "expected a number, a list of numbers or a #rrggbb colour");
      // Reads two hex digits per channel and scales them to 0..1. "#ff8000" gives 1, 128/255 =
      // 0.502 and 0; for the fourth channel the offset 7 is not below the size 7, so alpha becomes
      // 1.
      for (size_t i = 0; i < 4; ++i)
        k.v[i] = 1 + 2 * i < s.size() ? static_cast<float>(std::stoi(s.substr(1 + 2 * i, 2), nullptr, 16)) / 255.f : 1.f;
      width = 4;
      return true;
    }
    return fail(where, "expected a value");
  }

  bool parameters(const json& j) {
    if (!j.is_array()) return fail("parameters", "expected a list");
    for (size_t i = 0; i < j.size(); ++i) {
      std::string w = "parameters[" + std::to_string(i) + "]";
      const json& p = j[i];
      if (!p.is_object()) return fail(w, "expected an object");
      Ctrl::Parameter par;
      if (!p.contains("name") || !text(p["name"], w + ".name", par.name)) return fail(w + ".name", "missing");
      if (par.name.empty()) return fail(w + ".name", "empty name");
      // Conditions and the Animator's calls find parameters by name and take the first match, so a
      // second one of the same name could never be reached.
      if (c.findParameter(par.name) >= 0) return fail(w + ".name", "duplicate parameter '" + par.name + "'");
      std::string type = "bool";
      if (p.contains("type") && !text(p["type"], w + ".type", type)) return false;
      if (type == "bool") par.type = Ctrl::Parameter::Type::Bool;
      else if (type == "trigger") par.type = Ctrl::Parameter::Type::Trigger;
      else if (type == "int") par.type = Ctrl::Parameter::Type::Int;
      else if (type == "float") par.type = Ctrl::Parameter::Type::Float;
      else return fail(w + ".type", "unknown type '" + type + "' (bool, trigger, int, float)");
      if (p.contains("default")) {
        const json& d = p["default"];
        if (d.is_boolean())
          par.defaultValue = d.get<bool>() ? 1.f : 0.f;
        else if (!number(d, w + ".default", par.defaultValue))
          return false;
        // Int parameters are held as floats but kept whole, so that the exact comparisons of
        // "equals" and "notEquals" work on them.
        if (par.type == Ctrl::Parameter::Type::Int) par.defaultValue = std::round(par.defaultValue);
      }
      c.parameters_.push_back(std::move(par));
    }
    return true;
  }

  bool track(const json& j, const std::string& w, Ctrl::Track& t) {
    if (!j.is_object()) return fail(w, "expected an object");
    if (j.contains("path") && !text(j["path"], w + ".path", t.path)) return false;
    std::string prop;
    if (!j.contains("property")) return fail(w + ".property", "missing");
    if (!text(j["property"], w + ".property", prop)) return false;
    // The number of values a key may have: 2 to 3 for position, 1 for rotation and active, 1 to 3
    // for scale, 3 to 4 for color, and 1 to 4 for a component field, whose type is not known here.
    int minW = 1, maxW = 4;
    if (prop == "position") t.property = Ctrl::Track::Property::Position, minW = 2, maxW = 3;
    else if (prop == "rotation") t.property = Ctrl::Track::Property::Rotation, maxW = 1;
    else if (prop == "scale") t.property = Ctrl::Track::Property::Scale, maxW = 3;
    else if (prop == "active") t.property = Ctrl::Track::Property::Active, maxW = 1;
    else if (prop == "color") t.property = Ctrl::Track::Property::Color, minW = 3;
    else if (auto dot = prop.find('.'); dot != std::string::npos && dot > 0 && dot + 1 < prop.size()) {
      // The first dot splits the name, so "Type.a.b" means field "a.b" of component "Type". A dot
      // at either end is refused, which keeps both parts non-empty.
      t.property = Ctrl::Track::Property::Field;
      t.componentType = prop.substr(0, dot);
      t.field = prop.substr(dot + 1);
    } else {
      return fail(w + ".property",
                  "unknown property '" + prop + "' (position, rotation, scale, active, color, Type.field)");
    }
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) return fail(w + ".keys", "expected a list of keys");
    const json& keys = j["keys"];
    for (size_t i = 0; i < keys.size(); ++i) {
      std::string kw = w + ".keys[" + std::to_string(i) + "]";
      if (!keys[i].is_object()) return fail(kw, "expected an object");
      Ctrl::Key k;
      if (!keys[i].contains("time") || !number(keys[i]["time"], kw + ".time", k.time)) return fail(kw + ".time", "missing");
      if (k.time < 0) return fail(kw + ".time", "negative time");
      if (!keys[i].contains("value")) return fail(kw + ".value", "missing");
      int width = 0;
      if (!value(keys[i]["value"], kw + ".value", k, width)) return false;
      // Fills in an opaque alpha, so keys with three numbers and keys with a hex colour may share
      // one track. This applies to the color property only; a three-value track on a component's
      // colour field leaves that field's alpha alone.
      if (t.property == Ctrl::Track::Property::Color && width == 3) k.v[3] = 1.f, width = 4;
      if (width < minW || width > maxW)
        return fail(kw + ".value", "expected " + std::to_string(minW) + " to " + std::to_string(maxW) + " values for " + prop);
      // The first key sets the width for the whole track, because sample blends neighbouring keys
      // value by value.
      if (i == 0) t.width = width;
      else if (width != t.width) return fail(kw + ".value", "keys of one track must have the same number of values");
      t.keys.push_back(k);
    }
    // sample needs the keys in time order. Keys with equal times keep their file order, which lets
    // a file describe a jump: one key gives the value before it and the next the value after it.
    std::stable_sort(t.keys.begin(), t.keys.end(), [](const Ctrl::Key& a, const Ctrl::Key& b) { return a.time < b.time; });
    return true;
  }

  bool clips(const json& j) {
    if (!j.is_object()) return fail("clips", "expected an object of clips by name");
    // Needs no check for duplicate names, since a parsed JSON object holds each name once.
    for (auto it = j.begin(); it != j.end(); ++it) {
      std::string w = "clips." + it.key();
      const json& cj = it.value();
      if (!cj.is_object()) return fail(w, "expected an object");
      Ctrl::Clip clip;
      clip.name = it.key();
      if (cj.contains("loop") && !boolean(cj["loop"], w + ".loop", clip.loop)) return false;
      float end = 0;
      if (cj.contains("tracks")) {
        if (!cj["tracks"].is_array()) return fail(w + ".tracks", "expected a list");
        for (size_t i = 0; i < cj["tracks"].size(); ++i) {
          Ctrl::Track t;
          if (!track(cj["tracks"][i], w + ".tracks[" + std::to_string(i) + "]", t)) return false;
          // The keys are sorted and never empty once track has succeeded, so the last one is the
          // track's end.
          end = std::max(end, t.keys.back().time);
          clip.tracks.push_back(std::move(t));
        }
      }
      if (cj.contains("events")) {
        if (!cj["events"].is_array()) return fail(w + ".events", "expected a list");
        for (size_t i = 0; i < cj["events"].size(); ++i) {
          std::string ew = w + ".events[" + std::to_string(i) + "]";
          const json& ej = cj["events"][i];
          if (!ej.is_object()) return fail(ew, "expected an object");
          Ctrl::Event e;
          if (!ej.contains("time") || !number(ej["time"], ew + ".time", e.time)) return fail(ew + ".time", "missing");
          if (e.time < 0) return fail(ew + ".time", "negative time");
          if (!ej.contains("operation") || !text(ej["operation"], ew + ".operation", e.operation) || e.operation.empty())
            return fail(ew + ".operation", "missing operation name");
          if (ej.contains("arg")) {
            const json& a = ej["arg"];
            // The argument reaches the receiver as text: the number 3 arrives as "3" and true as
            // "true".
            if (a.is_string()) e.arg = a.get<std::string>();
            else if (a.is_number() || a.is_boolean()) e.arg = a.dump();
            else return fail(ew + ".arg", "expected a string or a number");
          }
          end = std::max(end, e.time);
          clip.events.push_back(std::move(e));
        }
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const Ctrl::Event& a, const Ctrl::Event& b) { return a.time < b.time; });
      }
      // Without an explicit length a clip lasts until its latest key or event. With keys up to 0.5
      // and an event at 0.8 it is 0.8 long; a "length" entry replaces that, whether it is longer
      // or shorter.
      clip.length = end;
      if (cj.contains("length")) {
        if (!number(cj["length"], w + ".length", clip.length)) return false;
        // applyClip clamps the time between 0 and the length, which needs a length of at least 0.
        if (clip.length < 0) return fail(w + ".length", "negative length");
      }
      c.clips_.push_back(std::move(clip));
    }
    return true;
  }

  int clipIndex(const std::string& name) const {
    for (size_t i = 0; i < c.clips_.size(); ++i)
      if (c.clips_[i].name == name) return static_cast<int>(i);
    return -1;
  }

  bool states(const json& j) {
    if (!j.is_array() || j.empty()) return fail("states", "expected a non-empty list");
    for (size_t i = 0; i < j.size(); ++i) {
      std::string w = "states[" + std::to_string(i) + "]";
      const json& sj = j[i];
      if (!sj.is_object()) return fail(w, "expected an object");
      Ctrl::State s;
      if (!sj.contains("name") || !text(sj["name"], w + ".name", s.name) || s.name.empty())
        return fail(w + ".name", "missing state name");
      if (c.findState(s.name) >= 0) return fail(w + ".name", "duplicate state '" + s.name + "'");
      if (sj.contains("clip")) {
        std::string clip;
        if (!text(sj["clip"], w + ".clip", clip)) return false;
        // A state refers to its clip by index, so clips must be parsed before states. A state
        // without a clip is allowed and simply animates nothing.
        s.clip = clipIndex(clip);
        if (s.clip < 0) return fail(w + ".clip", "no clip named '" + clip + "'");
      }
      if (sj.contains("speed") && !number(sj["speed"], w + ".speed", s.speed)) return false;
      c.states_.push_back(std::move(s));
    }
    return true;
  }

  bool condition(const json& j, const std::string& w, Ctrl::Condition& cond) {
    using Op = Ctrl::Condition::Op;
    using Type = Ctrl::Parameter::Type;
    if (!j.is_object()) return fail(w, "expected an object");
    std::string name, op;
    if (!j.contains("param") || !text(j["param"], w + ".param", name)) return fail(w + ".param", "missing");
    // The index is checked here once; conditionsHold and advance later use it without a check.
    cond.param = c.findParameter(name);
    if (cond.param < 0) return fail(w + ".param", "no parameter named '" + name + "'");
    Type type = c.parameters_[static_cast<size_t>(cond.param)].type;
    if (!j.contains("op") || !text(j["op"], w + ".op", op)) return fail(w + ".op", "missing");
    // Bools and triggers take the flag operators, ints and floats the comparisons. "false" is
    // refused for a trigger, and "trigger" is accepted for a plain bool, where it tests the same
    // as "true".
    bool boolish = type == Type::Bool || type == Type::Trigger;
    if (op == "true" && boolish) cond.op = Op::True;
    else if (op == "false" && type == Type::Bool) cond.op = Op::False;
    else if (op == "trigger" && boolish) cond.op = Op::Trigger;
    else if (op == "greater" && !boolish) cond.op = Op::Greater;
    else if (op == "less" && !boolish) cond.op = Op::Less;
    else if (op == "equals" && !boolish) cond.op = Op::Equals;
    else if (op == "notEquals" && !boolish) cond.op = Op::NotEquals;
    else return fail(w + ".op", "'" + op + "' does not apply to parameter '" + name + "'");
    if (j.contains("value")) {
      const json& v = j["value"];
      if (v.is_boolean()) cond.value = v.get<bool>() ? 1.f : 0.f;
      else if (!number(v, w + ".value", cond.value)) return false;
    }
    return true;
  }

  bool transitions(const json& j) {
    if (!j.is_array()) return fail("transitions", "expected a list");
    for (size_t i = 0; i < j.size(); ++i) {
      std::string w = "transitions[" + std::to_string(i) + "]";
      const json& tj = j[i];
      if (!tj.is_object()) return fail(w, "expected an object");
      Ctrl::Transition t;
      std::string from = "any", to;
      if (tj.contains("from") && !text(tj["from"], w + ".from", from)) return false;
      // "any" leaves the source at its default, and advance treats a negative source as matching
      // every state. A state that is itself called "any" therefore can't be named as a source.
      if (from != "any") {
        t.from = c.findState(from);
        if (t.from < 0) return fail(w + ".from", "no state named '" + from + "'");
      }
      if (!tj.contains("to") || !text(tj["to"], w + ".to", to)) return fail(w + ".to", "missing");
      t.to = c.findState(to);
      if (t.to < 0) return fail(w + ".to", "no state named '" + to + "'");
      if (tj.contains("conditions")) {
        if (!tj["conditions"].is_array()) return fail(w + ".conditions", "expected a list");
        for (size_t k = 0; k < tj["conditions"].size(); ++k) {
          Ctrl::Condition cond;
          if (!condition(tj["conditions"][k], w + ".conditions[" + std::to_string(k) + "]", cond)) return false;
          t.conditions.push_back(cond);
        }
      }
      if (tj.contains("hasExitTime") && !boolean(tj["hasExitTime"], w + ".hasExitTime", t.hasExitTime)) return false;
      if (tj.contains("exitTime") && !number(tj["exitTime"], w + ".exitTime", t.exitTime)) return false;
      if (tj.contains("canTransitionToSelf") &&
          !boolean(tj["canTransitionToSelf"], w + ".canTransitionToSelf", t.canTransitionToSelf))
        return false;
      c.transitions_.push_back(std::move(t));
    }
    return true;
  }

  bool run(const json& root) {
    if (!root.is_object()) return fail("(root)", "expected a JSON object");
    if (root.contains("version")) {
      float v = 0;
      if (!number(root["version"], "version", v)) return false;
      if (v != 1.f) return fail("version", "unsupported version " + root["version"].dump() + " (expected 1)");
    }
    // The order matters: states look up clips, while the default state and the transitions look up
    // states and parameters by name. Reading a section before the ones it refers to would reject
    // valid files.
    if (root.contains("parameters") && !parameters(root["parameters"])) return false;
    if (root.contains("clips") && !clips(root["clips"])) return false;
    if (!root.contains("states")) return fail("states", "missing");
    if (!states(root["states"])) return false;
    if (root.contains("defaultState")) {
      std::string d;
      if (!text(root["defaultState"], "defaultState", d)) return false;
      c.defaultState_ = c.findState(d);
      if (c.defaultState_ < 0) return fail("defaultState", "no state named '" + d + "'");
    }
    if (root.contains("transitions") && !transitions(root["transitions"])) return false;
    return true;
  }
};

namespace {

// Controllers read so far, by file.
struct Controllers {
  // A null entry records a controller that could not be loaded.
  std::map<std::string, std::shared_ptr<const Ctrl>, std::less<>> byId;
};
std::map<std::string, std::shared_ptr<const Ctrl>, std::less<>>& controllerCache() {
  return Context::current().state<Controllers>().byId;
}

// A track's field of a component, through the type's describe: find gives the field's place
// among the fields the describe names, write writes the field at that place. The component's
// own describe does the writing, so a field read through a conversion gets it converted back.
class TrackField : public FieldVisitor {
 public:
  // The place of the first field called `name` that a track of `width` values can write (a
  // number, a bool, a vector, or a colour given three values or more); -1 when there is none.
  static int find(Component& c, std::string_view name, int width) {
    const ComponentType* t = c.type();
    if (!t || !t->visit) return -1;
    // Place -1 selects the search mode, in which next never returns true, so the null sample
    // pointers are never read.
    TrackField f(name, -1, nullptr, nullptr, width);
    t->visit(c, f);
    return f.found_;
  }
  // Writes the sampled values to the field at `place` (from find). A field that changed marks
  // the object for the UI layout (a layout field may be animated).
  static void write(Component& c, int place, const float* lerped, const float* stepped, int width) {
    TrackField w({}, place, lerped, stepped, width);
    // Relies on find having succeeded for this component's type, which also proves that the type
    // and its visit function exist.
    c.type()->visit(c, w);
    if (w.changed_) c.transform().markLayout();
  }

  void field(std::string_view n, bool& b) override {
    // Bools and ints take the stepped values, so they hold a key's value until the next key is
    // reached; floats, vectors and colours take the blended ones.
    if (next(n, true)) set(b, s_[0] != 0.f);
  }
  void field(std::string_view n, int& i) override {
    if (next(n, true)) set(i, static_cast<int>(std::lround(s_[0])));
  }
  void field(std::string_view n, float& f) override {
    if (next(n, true)) set(f, v_[0]);
  }
  void field(std::string_view n, std::string&) override { next(n, false); }
  void field(std::string_view n, Vec2& p) override {
    // A track narrower than the field leaves the remaining components as they are: a one-value
    // track moves x and keeps y.
    if (next(n, true)) set(p, Vec2{v_[0], width_ >= 2 ? v_[1] : p.y});
  }
  void field(std::string_view n, Vec3& p) override {
    if (next(n, true)) set(p, Vec3{v_[0], width_ >= 2 ? v_[1] : p.y, width_ >= 3 ? v_[2] : p.z});
  }
  void field(std::string_view n, Color& c) override {
    // A colour counts as writable from three values up. With three, the field keeps its own alpha.
    if (next(n, width_ >= 3)) set(c, Color{v_[0], v_[1], v_[2], width_ >= 4 ? v_[3] : c.a});
  }
  void field(std::string_view n, TemplateRef&) override { next(n, false); }
  void field(std::string_view n, AssetRef&) override { next(n, false); }
  void refField(std::string_view n, RefBase&, const RefInfo&) override { next(n, false); }
  void listField(std::string_view n, ListAccess&) override { next(n, false); }
  // Counts the struct as one field and doesn't go into it, so its inner fields can't be animated
  // by name.
  void structField(std::string_view n, const std::function<void(FieldVisitor&)>&) override { next(n, false); }

 private:
  TrackField(std::string_view name, int place, const float* lerped, const float* stepped, int width)
      : name_(name), place_(place), v_(lerped), s_(stepped), width_(width) {}
  template <class T>
  void set(T& slot, const T& v) {
    // Compares bytes, which also reports a change from 0 to -0; that costs one needless layout
    // mark and nothing else.
    if (std::memcmp(&slot, &v, sizeof v) != 0) changed_ = true;
    slot = v;
  }
  // Counts a field; true for the one to write.
  bool next(std::string_view n, bool writable) {
    // Every field is counted, the unwritable ones too. A place found by find therefore stays right
    // in write, as long as the type's describe names its fields in the same order each time.
    int at = seen_++;
    if (place_ >= 0) return at == place_;
    if (found_ < 0 && writable && n == name_) found_ = at;
    return false;
  }
  std::string_view name_;
  int place_;
  const float* v_;
  const float* s_;
  int width_;
  int seen_ = 0;
  int found_ = -1;
  bool changed_ = false;
};

// Gives the track's value at a time in two forms: blended between the surrounding keys, and
// stepped, which is the last key reached. With keys 0 at time 0 and 10 at time 1, time 0.25 gives
// 2.5 blended and 0 stepped. Before the first key and after the last, both are that key's value.
void sample(const Ctrl::Track& t, float time, float lerped[4], float stepped[4]) {
  const auto& k = t.keys;
  auto copy = [](const Ctrl::Key& key, float out[4]) { std::copy(key.v, key.v + 4, out); };
  if (time <= k.front().time || k.size() == 1) {
    copy(k.front(), lerped);
    copy(k.front(), stepped);
    return;
  }
  if (time >= k.back().time) {
    copy(k.back(), lerped);
    copy(k.back(), stepped);
    return;
  }
  // Stops at the last key whose time has been reached. Of several keys at the same time this is
  // the last one, so the value jumps there instead of blending. The checks above ensure that a key
  // i + 1 exists.
  size_t i = 0;
  while (i + 1 < k.size() && k[i + 1].time <= time) ++i;
  const Ctrl::Key& a = k[i];
  const Ctrl::Key& b = k[i + 1];
  float span = b.time - a.time;
  float f = span > 0 ? (time - a.time) / span : 1.f;
  for (int c = 0; c < 4; ++c) lerped[c] = lerpUnclamped(a.v[c], b.v[c], f);
  copy(a, stepped);
}

// The shortest distance between two angles in degrees, from 0 to 180: 359 and 1 differ by 358,
// which becomes 2, and -10 and 350 differ by 0.
float angleDiff(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.f);
  return std::min(d, 360.f - d);
}

}  // namespace

// Returns null with `error` set when the text is not JSON or breaks a rule of the format; on
// success `error` is cleared. Parsing without exceptions yields a discarded value for bad JSON,
// which is tested first.
std::shared_ptr<const Ctrl> Ctrl::parse(std::string_view jsonText, const std::string& source, std::string& error) {
  json root = json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
  if (root.is_discarded()) {
    error = source + ": not valid JSON";
    return nullptr;
  }
  auto c = std::make_shared<Ctrl>();
  c->source_ = source;
  ControllerParser p{source, {}, *c};
  if (!p.run(root)) {
    error = p.error;
    return nullptr;
  }
  error.clear();
  return c;
}

std::shared_ptr<const Ctrl> Ctrl::load(std::string_view id) {
  // The folder is added when absent, so "hero" and "anim/hero" share one cache entry.
  std::string fileId = id.rfind("anim/", 0) == 0 ? std::string(id) : "anim/" + std::string(id);
  auto& cache = controllerCache();
  if (auto it = cache.find(fileId); it != cache.end()) return it->second;
  std::shared_ptr<const Ctrl> c;
  auto path = resolveAsset(fileId);
  if (!path || path->extension() != ".json") {
    Log::error("Animation controller " + std::string(id) + ": no file " + fileId + ".json");
  } else {
    std::ifstream in(*path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    c = parse(ss.str(), path->string(), error);
    if (!c) Log::error("Animation controller " + std::string(id) + ": " + error);
  }
  // Failures are cached as well, so a missing or broken controller is read and logged once per
  // cache, however many animators name it.
  cache.emplace(fileId, c);
  return c;
}


int Ctrl::findParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return static_cast<int>(i);
  return -1;
}

int Ctrl::findState(std::string_view name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

// ------------------------------------------------------------------ Animator

bool Animator::ensureController() const {
  // An empty id is not an attempt: code may name (or hand over) the controller later.
  if (!ctrl_ && !loadTried_ && !controller.id().empty()) {
    // Set before loading, so a controller that fails is not tried again on every frame and every
    // call.
    loadTried_ = true;
    ctrl_ = Ctrl::load(controller.id());
    if (ctrl_) {
      // Loading happens lazily, even from const getters, and the values and the start state must
      // be in place before the caller goes on to use them.
      auto* self = const_cast<Animator*>(this);
      self->resetToDefaults();
    }
  }
  return ctrl_ != nullptr;
}

void Animator::setController(std::shared_ptr<const AnimationController> c) {
  ctrl_ = std::move(c);
  // Stops ensureController from loading by id later, even when the controller handed over is null.
  loadTried_ = true;
  warned_.clear();
  bound_.clear();
  // Comparing controller addresses in applyClip is not enough, since a new controller may lie
  // where a freed one was. Clearing the clip index forces the tracks to be bound again.
  boundClip_ = -1;
  tracks_.clear();
  eventsClip_ = nullptr;
  resetToDefaults();
}

void Animator::resetToDefaults() {
  values_.clear();
  state_ = -1;
  if (!ctrl_) return;
  // The values run parallel to the controller's parameters: an index from findParameter is valid
  // in both.
  for (const auto& p : ctrl_->parameters()) values_.push_back(p.defaultValue);
  enterState(ctrl_->defaultState(), 0.f);
}

// Finds a parameter's index, loading the controller if needed; -1 means the caller must do
// nothing. The warning is given once per name, because game code may make the same call every
// frame.
int Animator::param(std::string_view name, const char* what) const {
  if (!ensureController()) {
    if (warned_.insert("param:" + std::string(name)).second)
      Log::warning("Animator without a controller ignores " + std::string(what) + " '" + std::string(name) + "'",
                   object().name());
    return -1;
  }
  int i = ctrl_->findParameter(name);
  if (i < 0 && warned_.insert("param:" + std::string(name)).second)
    Log::warning("Animator " + ctrl_->source() + " has no parameter '" + std::string(name) + "' (" + what + " ignored)",
                 object().name());
  return i;
}

namespace {
using PType = AnimationController::Parameter::Type;
bool typeFits(PType have, std::initializer_list<PType> want) {
  return std::find(want.begin(), want.end(), have) != want.end();
}
}  // namespace

// The setters come through here and accept related types, a bool for a trigger or an int for a
// float. The getters use param directly and read whatever is stored.
int Animator::typedParam(std::string_view name, const char* what, std::initializer_list<PType> types) const {
  int i = param(name, what);
  if (i < 0) return -1;
  if (!typeFits(ctrl_->parameters()[static_cast<size_t>(i)].type, types)) {
    if (warned_.insert("type:" + std::string(name)).second)
      Log::warning("Animator parameter '" + std::string(name) + "' is not of the type " + what + " expects",
                   object().name());
    return -1;
  }
  return i;
}

void Animator::traceParameter(std::string_view kind, std::string_view name, bool value) const {
  if (!Trace::enabled()) return;
  Trace::emit("anim", {{"object", object().path()}, {"kind", kind}, {"name", name}, {"value", value}});
}

void Animator::setBool(std::string_view name, bool value) {
  // Traced before the lookup, so calls that are then ignored for a wrong name or type appear in
  // the trace too.
  traceParameter("bool", name, value);
  if (int i = typedParam(name, "setBool", {PType::Bool, PType::Trigger}); i >= 0)
    values_[static_cast<size_t>(i)] = value ? 1.f : 0.f;
}

void Animator::setTrigger(std::string_view name) {
  traceParameter("trigger", name, true);
  if (int i = typedParam(name, "setTrigger", {PType::Trigger, PType::Bool}); i >= 0) values_[static_cast<size_t>(i)] = 1.f;
}

void Animator::resetTrigger(std::string_view name) {
  if (int i = typedParam(name, "resetTrigger", {PType::Trigger, PType::Bool}); i >= 0)
    values_[static_cast<size_t>(i)] = 0.f;
}

void Animator::setInteger(std::string_view name, int value) {
  if (int i = typedParam(name, "setInteger", {PType::Int, PType::Float}); i >= 0)
    values_[static_cast<size_t>(i)] = static_cast<float>(value);
}

void Animator::setFloat(std::string_view name, float value) {
  int i = typedParam(name, "setFloat", {PType::Float, PType::Int});
  if (i < 0) return;
  bool isInt = ctrl_->parameters()[static_cast<size_t>(i)].type == PType::Int;
  // Keeps an int parameter whole: 2.6 is stored as 3, so an "equals 3" condition can hold.
  values_[static_cast<size_t>(i)] = isInt ? std::round(value) : value;
}

bool Animator::getBool(std::string_view name) const {
  int i = param(name, "getBool");
  return i >= 0 && static_cast<size_t>(i) < values_.size() && values_[static_cast<size_t>(i)] != 0.f;
}

int Animator::getInteger(std::string_view name) const {
  int i = param(name, "getInteger");
  return i >= 0 && static_cast<size_t>(i) < values_.size() ? static_cast<int>(std::lround(values_[static_cast<size_t>(i)]))
                                                           : 0;
}

float Animator::getFloat(std::string_view name) const {
  int i = param(name, "getFloat");
  return i >= 0 && static_cast<size_t>(i) < values_.size() ? values_[static_cast<size_t>(i)] : 0.f;
}

bool Animator::hasParameter(std::string_view name) const {
  return ensureController() && ctrl_->findParameter(name) >= 0;
}

std::string Animator::currentState() const {
  if (!ensureController() || state_ < 0) return {};
  return ctrl_->states()[static_cast<size_t>(state_)].name;
}

// Counts finished cycles too: 2.5 seconds into a looping clip of 1 second gives 2.5. Without a
// clip, or with one of length 0, it is 0 at first and 1 once time has passed. Unlike the other
// getters it doesn't load the controller.
float Animator::normalizedTime() const {
  if (!ctrl_ || state_ < 0) return 0.f;
  int clip = ctrl_->states()[static_cast<size_t>(state_)].clip;
  float len = clip >= 0 ? ctrl_->clips()[static_cast<size_t>(clip)].length : 0.f;
  return len > 0 ? stateTime_ / len : (stateTime_ > 0 ? 1.f : 0.f);
}

void Animator::play(std::string_view state, float normalized) {
  if (!ensureController()) return;
  int s = ctrl_->findState(state);
  if (s < 0) {
    if (warned_.insert("state:" + std::string(state)).second)
      Log::warning("Animator " + ctrl_->source() + " has no state '" + std::string(state) + "'", object().name());
    return;
  }
  // Starts the state over even when it is the current one, and leaves the parameters alone.
  enterState(s, normalized);
}

// Expects a controller and a valid state index. It only resets the clock: the pose is written and
// the events are fired by the next advance. At normalized 0.5 a clip of 2 seconds starts at 1
// second.
void Animator::enterState(int s, float normalized) {
  state_ = s;
  int clip = ctrl_->states()[static_cast<size_t>(s)].clip;
  float len = clip >= 0 ? ctrl_->clips()[static_cast<size_t>(clip)].length : 0.f;
  stateTime_ = normalized * len;
  lastFrom_ = lastTo_ = normalized;
  // Holds back exit times until the state has been advanced once, and lets the first step include
  // events lying exactly at its start.
  justEntered_ = true;
}

// All conditions must hold, so a transition without conditions passes at once. It changes nothing;
// advance clears the triggers once the transition is really taken.
bool Animator::conditionsHold(const AnimationController::Transition& t) const {
  using Op = AnimationController::Condition::Op;
  for (const auto& c : t.conditions) {
    float v = values_[static_cast<size_t>(c.param)];
    bool ok = false;
    switch (c.op) {
      case Op::True:
      case Op::Trigger: ok = v != 0.f; break;
      case Op::False: ok = v == 0.f; break;
      case Op::Greater: ok = v > c.value; break;
      case Op::Less: ok = v < c.value; break;
      case Op::Equals: ok = v == c.value; break;
      case Op::NotEquals: ok = v != c.value; break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::advance(float dt) {
  if (!ensureController() || state_ < 0) return;
  const auto& states = ctrl_->states();

  // Transitions are tried in file order and the first that fits wins, so their order is their
  // priority. Exit times are tested against the step made by the previous call, as the clock has
  // not moved yet.
  for (const auto& t : ctrl_->transitions()) {
    if (t.from >= 0 && t.from != state_) continue;
    if (t.to == state_ && !t.canTransitionToSelf) continue;
    if (t.hasExitTime) {
      int clip = states[static_cast<size_t>(state_)].clip;
      bool loop = clip >= 0 && ctrl_->clips()[static_cast<size_t>(clip)].loop;
      bool reached;
      if (!loop) {
        reached = lastTo_ >= t.exitTime && !justEntered_;
      } else {
        // A loop passes its exit time once per cycle; the transition waits for a crossing.
        float th = t.exitTime;
        // Moves the exit time to its first crossing after the last step's start. With exit time
        // 0.9 and a step from 2.5 to 2.95, it becomes 0.9 + floor(1.6) + 1 = 2.9, which that step
        // has passed.
        if (lastFrom_ >= th) th += std::floor(lastFrom_ - t.exitTime) + 1.f;
        reached = !justEntered_ && th <= lastTo_;
      }
      if (!reached) continue;
    }
    if (!conditionsHold(t)) continue;
    // What counts is the parameter's type, not the operator: a bool tested with "trigger" stays
    // set. Clearing happens only for the transition taken, so a trigger set early waits until some
    // transition uses it.
    for (const auto& c : t.conditions)
      if (ctrl_->parameters()[static_cast<size_t>(c.param)].type == PType::Trigger)
        values_[static_cast<size_t>(c.param)] = 0.f;
    enterState(t.to, 0.f);
    // At most one transition per call, so a chain of states takes several frames to run through.
    break;
  }

  // Read after the transitions, so a state just entered already moves by this dt and shows its
  // pose in the same frame.
  const auto& st = states[static_cast<size_t>(state_)];
  float from = stateTime_;
  float to = stateTime_ + dt * speed * st.speed;
  stateTime_ = to;
  bool entered = justEntered_;
  // Cleared before the events fire: a receiver that calls play sets it again, and that must
  // survive this call.
  justEntered_ = false;
  if (st.clip < 0) {
    // A state without a clip counts as finished after one step, so transitions with an exit time
    // of up to 1 can leave it on the next call.
    lastFrom_ = entered ? 0.f : 1.f;
    lastTo_ = 1.f;
    return;
  }
  const auto& clip = ctrl_->clips()[static_cast<size_t>(st.clip)];
  lastFrom_ = clip.length > 0 ? from / clip.length : 1.f;
  lastTo_ = clip.length > 0 ? to / clip.length : 1.f;
  applyClip(st.clip, to);
  // Must stay the last step. A receiver may destroy this animator or swap its controller, so
  // nothing of either may be touched after it.
  fireEvents(clip, from, to, entered);
}

// Collects the receivers of every event of the clip in one flat list, where each event owns a run
// given by first and count. Three events with 2, 0 and 1 receivers get the runs (0, 2), (2, 0) and
// (2, 1).
void Animator::bindEvents(const AnimationController::Clip& clip) {
  eventsClip_ = &clip;
  eventsVersion_ = object().componentsVersion();
  // Tells a fireEvent further up the call stack that the lists it was walking have been replaced.
  ++eventBinds_;
  receivers_.clear();
  eventReceivers_.clear();
  for (const auto& e : clip.events) {
    EventReceivers er{static_cast<uint32_t>(receivers_.size())};
    for (auto& c : object().components()) {
      const ComponentType* t = c->type();
      if (!t) continue;
      // Every component of the object that offers the operation receives the event, in component
      // order, not just the first one.
      if (auto op = t->operations.find(e.operation); op != t->operations.end())
        receivers_.push_back({c.get(), &op->second});
    }
    er.count = static_cast<uint32_t>(receivers_.size()) - er.first;
    eventReceivers_.push_back(er);
  }
}

// Calls one event's receivers. Returns true when the remaining events may still fire, and false
// when the state has changed or the animator is gone.
bool Animator::fireEvent(const AnimationController::Clip& clip, size_t event, int stateAtStart) {
  // An earlier event's receivers may have added or removed components.
  if (eventsClip_ != &clip || eventsVersion_ != object().componentsVersion()) bindEvents(clip);
  const auto& e = clip.events[event];
  EventReceivers& er = eventReceivers_[event];
  // Taken before the calls: if a receiver causes a new binding, `er` and the receiver list no
  // longer exist as they were and must not be read again.
  const uint32_t binds = eventBinds_;
  Ref<Component> self(this);
  bool any = false;
  for (uint32_t i = er.first; i < er.first + er.count; ++i) {
    Receiver& r = receivers_[i];
    Component* c = r.component.get();
    if (!c || c->destroyMarked()) continue;
    any = true;
    (*r.call)(*c, e.arg);
    // Freed at once (a scene load), the animator went with its object and every receiver on it.
    if (!self) return false;
    // The op played this animator on (its events bound again): this event is over.
    if (eventBinds_ != binds) return state_ == stateAtStart;
  }
  if (!any && !er.warned) {
    er.warned = true;
    if (warned_.insert("event:" + e.operation).second)
      Log::warning("Animation event '" + e.operation + "' has no receiver on " + object().name(), object().name());
  }
  return state_ == stateAtStart;
}

// Fires the events in the step after `from` up to and including `to`. An event at 0.2 fires in the
// step 0.1 to 0.2 and not again in 0.2 to 0.3. The first step of a state includes its start, or
// events at time 0 would be lost. Playing backwards fires nothing.
void Animator::fireEvents(const AnimationController::Clip& clip, float from, float to, bool inclusiveStart) {
  if (clip.events.empty() || to < from) return;
  // The clip reference points into the controller, so the copy below keeps it valid until the loop
  // ends.
  if (eventsClip_ != &clip) bindEvents(clip);  // the clip starts
  // Ops may switch the state (and so the clip); stop at the first sign of that.
  auto keep = ctrl_;  // an op may swap the controller
  int stateAtStart = state_;
  float len = clip.length;
  if (!clip.loop || len <= 0) {
    // Both ends stop at the clip's length. With length 1, the step 0.9 to 1.2 fires an event at 1;
    // after that both ends are 1 and nothing lies between them.
    float a = std::min(from, len), b = std::min(to, len);
    for (size_t i = 0; i < clip.events.size(); ++i) {
      float at = clip.events[i].time;
      if ((inclusiveStart ? at >= a : at > a) && at <= b)
        if (!fireEvent(clip, i, stateAtStart)) return;
    }
    return;
  }
  // Goes through each cycle the step touches. With length 1 and an event at 0, a step from 0.9 to
  // 2.1 checks 0, 1 and 2 and fires twice. The guard caps one call at 64 cycles, so a huge step
  // with a tiny clip can't stall the frame.
  float cycle = std::floor(from / len);
  for (int guard = 0; guard < 64 && cycle * len <= to; ++guard, cycle += 1.f) {
    float base = cycle * len;
    for (size_t i = 0; i < clip.events.size(); ++i) {
      float at = base + clip.events[i].time;
      if ((inclusiveStart && guard == 0 ? at >= from : at > from) && at <= to)
        if (!fireEvent(clip, i, stateAtStart)) return;
    }
  }
}

Object* Animator::bind(const std::string& path) {
  if (path.empty()) return &object();
  auto it = bound_.find(path);
  if (it != bound_.end() && it->second) return it->second.get();
  // A failed search is not remembered, so an object created later is picked up on the next frame;
  // only the warning is limited to one per path.
  Object* o = object().find(path);
  if (!o) {
    if (warned_.insert("path:" + path).second)
      Log::warning("Animator " + ctrl_->source() + ": no object '" + path + "' below " + object().name(),
                   object().name());
    return nullptr;
  }
  bound_[path] = o;
  return o;
}

void Animator::applyClip(int index, float time) {
  const auto& clip = ctrl_->clips()[static_cast<size_t>(index)];
  if (boundController_ != ctrl_.get() || boundClip_ != index) {
    boundController_ = ctrl_.get();
    boundClip_ = index;
    // One binding per track, at the same index. They belong to a single clip and have to be
    // emptied when the clip or the controller changes.
    tracks_.assign(clip.tracks.size(), {});
  }
  float t = time;
  if (clip.loop && clip.length > 0) {
    t = std::fmod(time, clip.length);
    // fmod keeps the sign of its input, so a clip played backwards needs this shift: -0.25 with
    // length 1 becomes 0.75.
    if (t < 0) t += clip.length;
  } else {
    t = std::clamp(time, 0.f, clip.length);
  }
  for (size_t i = 0; i < clip.tracks.size(); ++i) applyTrack(clip.tracks[i], tracks_[i], t);
}

bool Animator::bindTarget(const AnimationController::Track& track, BoundTrack& b) {
  if (!b.target) {
    // Drops the component together with the lost object, since it belonged to that object and the
    // path may now lead to another one.
    b = {};
    b.target = bind(track.path);
  }
  Object* o = b.target.get();
  return o && !o->destroyed();
}

void Animator::bindColor(Object& o, BoundTrack& b) {
  using W = BoundTrack::Writes;
  b.writes = W::Nothing;
  b.component = nullptr;
  // Noted before the search, so that adding or removing a component later makes applyTrack look
  // again.
  b.version = o.componentsVersion();
  if (auto* sr = o.getComponent<SpriteRenderer>()) {
    b.writes = W::SpriteColor;
    b.component = sr;
    return;
  }
  if (auto* sh = o.getComponent<ShapeRenderer>()) {
    b.writes = W::ShapeTint;
    b.component = sh;
    return;
  }
  for (auto& comp : o.components())
    if (!comp->destroyMarked() && (b.field = TrackField::find(*comp, "color", 4)) >= 0) {
      b.writes = W::Field;
      b.component = comp.get();
      return;
    }
}

void Animator::bindField(const AnimationController::Track& track, Object& o, BoundTrack& b) {
  b.writes = BoundTrack::Writes::Nothing;
  b.component = nullptr;
  const ComponentType* ct = ComponentRegistry::global().find(track.componentType);
  if (!ct) return;
  for (auto& comp : o.components()) {
    // A plain reference inside typeid: a call there would be evaluated by typeid itself.
    const Component& c = *comp;
    // The exact type must match; a component derived from the named one is not taken.
    if (!c.destroyMarked() && std::type_index(typeid(c)) == ct->type) {
      b.component = comp.get();
      b.field = TrackField::find(*comp, track.field, track.width);
      if (b.field >= 0) b.writes = BoundTrack::Writes::Field;
      // Ends at the first component of the type, even when it lacks the field. It stays bound with
      // nothing to write, so the search is not repeated until that component goes away.
      return;
    }
  }
}

void Animator::applyTrack(const AnimationController::Track& track, BoundTrack& b, float time) {
  using P = AnimationController::Track::Property;
  using W = BoundTrack::Writes;
  if (!bindTarget(track, b)) return;
  Object* o = b.target.get();
  float v[4], s[4];
  sample(track, time, v, s);
  Transform& tr = o->transform();
  // Colour and field tracks find their component again once the one they write is going.
  auto componentGone = [&] { return !b.component || b.component->destroyMarked(); };
  switch (track.property) {
    case P::Position: {
      Vec3 cur = tr.localPosition();
      // A two-value track leaves z, and with it any depth the object was given, unchanged.
      Vec3 nv{v[0], v[1], track.width >= 3 ? v[2] : cur.z};
      if (!(nv == cur)) tr.setLocalPosition(nv);
      break;
    }
    case P::Rotation: {
      Vec3 e = tr.localEulerAngles();
      // Only z is animated. The difference is taken around the circle because the transform may
      // report an equal angle in another form, such as 350 for -10. The blend itself is plain:
      // keys 350 and 10 pass through 180.
      if (angleDiff(e.z, v[0]) > 1e-4f) tr.setLocalEulerAngles({e.x, e.y, v[0]});
      break;
    }
    case P::Scale: {
      Vec3 cur = tr.localScale();
      // A single value scales the three axes alike; two values leave z as it was.
      Vec3 nv = track.width == 1 ? Vec3{v[0], v[0], v[0]} : Vec3{v[0], v[1], track.width >= 3 ? v[2] : cur.z};
      if (!(nv == cur)) tr.setLocalScale(nv);
      break;
    }
    case P::Active: {
      bool want = s[0] != 0.f;
      if (o->activeSelf() != want) o->setActive(want);
      break;
    }
    case P::Color: {
      // A sprite's colour comes first, then a shape's tint: one added later takes over.
      if (componentGone() || b.version != o->componentsVersion()) bindColor(*o, b);
      Color c{v[0], v[1], v[2], v[3]};
      if (b.writes == W::SpriteColor)
        static_cast<SpriteRenderer*>(b.component.get())->color = c;
      else if (b.writes == W::ShapeTint)
        static_cast<ShapeRenderer*>(b.component.get())->tint = c;
      else if (b.writes == W::Field)
        TrackField::write(*b.component, b.field, v, s, 4);
      else if (warned_.insert("color:" + track.path).second)
        Log::warning("Animator " + ctrl_->source() + ": nothing on '" + o->name() + "' has a colour", object().name());
      break;
    }
    case P::Field: {
      // The component version is not checked here, unlike for colours: a bound component stays in
      // use until it is going.
      if (componentGone()) bindField(track, *o, b);
      if (b.writes == W::Field)
        TrackField::write(*b.component, b.field, v, s, track.width);
      else if (warned_.insert("field:" + track.path + ":" + track.componentType + "." + track.field).second)
        Log::warning("Animator " + ctrl_->source() + ": '" + o->name() + "' has no " + track.componentType + "." +
                         track.field + " to animate",
                     object().name());
      break;
    }
  }
}

void Animator::onCreate() { ensureController(); }

void Animator::onActivate() {
  // Showing an object again starts its animation over, parameters included.
  if (activatedOnce_ && ctrl_) resetToDefaults();
  activatedOnce_ = true;
}

void Animator::onFrame() {
  const Time& t = engine().time();
  // unscaledTime picks the engine's unscaled delta, so such an animator doesn't follow the scaled
  // game time.
  advance(unscaledTime ? t.unscaledDelta() : t.delta());
}

// ------------------------------------------------------------------ registration

namespace {

const char* emitShapeName(ParticleSystem::EmitShape s) {
  switch (s) {
    case ParticleSystem::EmitShape::Circle: return "Circle";
    case ParticleSystem::EmitShape::Cone: return "Cone";
    case ParticleSystem::EmitShape::Box: return "Box";
  }
  // Reached for a value outside the enum; it is then treated as a cone.
  return "Cone";
}

}  // namespace

// Passes the shape through the visitor as a name, which serves both directions: a reading visitor
// sees the current name, a writing one replaces it. An unknown name leaves the shape as it was and
// logs a warning.
void ParticleSystem::emitShapeField(FieldVisitor& v, EmitShape& s) {
  std::string name = emitShapeName(s);
  v.field("shape", name);
  bool known = false;
  for (auto k : {EmitShape::Circle, EmitShape::Cone, EmitShape::Box})
    if (name == emitShapeName(k)) s = k, known = true;
  if (!known) Log::warning("ParticleSystem.shape: unknown value '" + name + "' (Circle, Cone, Box)");
}

// May be called more than once, since types already in the registry are left alone.
void registerAnimComponents() {
  auto& reg = ComponentRegistry::global();
  if (!reg.has<Animator>()) reg.add<Animator>("Animator");
  if (!reg.has<ParticleSystem>()) reg.add<ParticleSystem>("ParticleSystem");
}

}  // namespace eng
