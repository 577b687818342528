#pragma once
// Animation controllers (state machines of keyframed clips, loaded from content) and the
// Animator component that plays one on its scene object every frame.
//
// A controller file, content/anim/<id>.json:
// {
//   "version": 1,
//   "parameters": [{"name": "Jump", "type": "bool", "default": false},      // bool|trigger|int|float
//                  {"name": "anim", "type": "trigger"}],
//   "defaultState": "Idle",                                                 // else the first state
//   "states": [{"name": "Idle", "clip": "idle", "speed": 1}],               // clip may be omitted
//   "transitions": [{"from": "any", "to": "Jump",                            // "any": from every state
//                    "conditions": [{"param": "Jump", "op": "true"}],        // true|false|greater|less|
//                                                                           // equals|notEquals|trigger
//                    "hasExitTime": false, "exitTime": 1.0, "canTransitionToSelf": false}],
//   "clips": {"idle": {"loop": true, "length": 1.0,                          // length: else the last key
//              "tracks": [{"path": "Body", "property": "position",           // path below the animator's
//                          "keys": [{"time": 0, "value": [0, 0]},             // object, "" = itself
//                                   {"time": 0.5, "value": [0, 0.2]}]}],
//              "events": [{"time": 0.5, "operation": "changeSprite", "arg": ""}]}}
// }
// Track properties: "position" (local, [x,y] or [x,y,z]), "rotation" (local z degrees),
// "scale" (number or [x,y] / [x,y,z]), "active" (bool, stepped), "color" ([r,g,b(,a)] or
// "#rrggbb(aa)": a sprite's colour, a shape's tint, or any registered "color" field), or
// "<ComponentType>.<field>" for any registered float, int, bool, Vec2, Vec3 or Color field.
// Values are interpolated linearly between keys; bools step. A clip's tracks are bound when the
// clip starts: each finds its object, component and field (its place in the type's describe) at
// its first sample, and again only when that is gone (a colour track also when its object's
// components change, so a sprite added beside a shape takes the colour); frames then write
// without looking anything up by name. A field is written through its type's describe, so its conversion applies.
//
// Transitions are checked in file order ("any" ones included) before time advances; the first
// whose conditions all hold (and whose exit time has passed, when it has one) switches state at
// once. Triggers stay set until a transition that tests them fires, or resetTrigger.
// Animation events call the named operation on every component of the animator's object that
// has it (a warning, once, when none has). Like the tracks, an event's receivers and their
// operation are found when its clip starts, and again once the object's components change.

#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace eng {

class Object;

class AnimationController {
 public:
  struct Parameter {
    enum class Type { Bool, Trigger, Int, Float } type = Type::Bool;
    std::string name;
    float defaultValue = 0;  // bools and triggers: 0 or 1
  };
  struct Condition {
    enum class Op { True, False, Greater, Less, Equals, NotEquals, Trigger } op = Op::True;
    int param = 0;
    float value = 0;
  };
  struct Transition {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalised time of the source state
    bool canTransitionToSelf = false;
  };
  struct Key {
    float time = 0;
    float v[4] = {0, 0, 0, 0};
  };
  struct Track {
    enum class Property { Position, Rotation, Scale, Active, Color, Field } property = Property::Position;
    std::string path;
    std::string componentType, field;  // for Field (and the resolved "color" field)
    int width = 1;                     // values per key
    std::vector<Key> keys;
  };
  struct Event {
    float time = 0;
    std::string operation, arg;
  };
  struct Clip {
    std::string name;
    float length = 0;
    bool loop = false;
    std::vector<Track> tracks;
    std::vector<Event> events;  // sorted by time
  };
  struct State {
    std::string name;
    int clip = -1;
    float speed = 1;
  };

  // The controller for an asset id ("anim/veggo" or "veggo"), loaded once and shared.
  // Null (after logging an error naming the file and field) when it cannot be loaded.
  static std::shared_ptr<const AnimationController> load(std::string_view id);
  // Parses controller JSON; `source` names it in errors. Null with `error` set on failure.
  static std::shared_ptr<const AnimationController> parse(std::string_view jsonText, const std::string& source,
                                                          std::string& error);

  const std::string& source() const { return source_; }
  const std::vector<Parameter>& parameters() const { return parameters_; }
  const std::vector<State>& states() const { return states_; }
  const std::vector<Transition>& transitions() const { return transitions_; }
  const std::vector<Clip>& clips() const { return clips_; }
  int defaultState() const { return defaultState_; }
  int findParameter(std::string_view name) const;
  int findState(std::string_view name) const;

 private:
  friend struct ControllerParser;
  std::string source_;
  std::vector<Parameter> parameters_;
  std::vector<State> states_;
  std::vector<Transition> transitions_;
  std::vector<Clip> clips_;
  int defaultState_ = 0;
};

class Animator : public Component {
 public:
  AssetRef controller;        // controller asset id; loaded at creation
  float speed = 1;            // multiplies every state's playback
  bool unscaledTime = false;  // run on real time (menus while the game is paused)
  void describe(auto& v) {
    v.field("controller", controller);
    v.field("speed", speed);
    v.field("unscaledTime", unscaledTime);
  }

  // Bools and triggers leave an "anim" line in the run trace (object path, kind, name, value),
  // whether or not the controller has the parameter.
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name) const;
  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name) const;
  bool hasParameter(std::string_view name) const;

  // Name of the state playing ("" without a controller).
  std::string currentState() const;
  bool isInState(std::string_view name) const { return currentState() == name; }
  // Seconds into the current state, and the same in clip lengths (unwrapped for loops).
  float stateTime() const { return stateTime_; }
  float normalizedTime() const;
  // Jumps to a state now (a warning if there is none of that name).
  void play(std::string_view state, float normalizedTime = 0.f);

  static void operations(auto& o) {
    o.opWithArg("setTrigger", [](Animator& a, std::string_view arg) { a.setTrigger(arg); });
    o.opWithArg("resetTrigger", [](Animator& a, std::string_view arg) { a.resetTrigger(arg); });
    o.opWithArg("setBoolTrue", [](Animator& a, std::string_view arg) { a.setBool(arg, true); });
    o.opWithArg("setBoolFalse", [](Animator& a, std::string_view arg) { a.setBool(arg, false); });
    o.opWithArg("play", [](Animator& a, std::string_view arg) { a.play(arg); });
  }

  // Code-built controllers (tests, tools); replaces the asset's.
  void setController(std::shared_ptr<const AnimationController> c);
  const AnimationController* controllerData() const { return ctrl_.get(); }

  // One step of the state machine and the clip by dt seconds (onFrame calls it).
  void advance(float dt);

  void onCreate() override;
  void onActivate() override;
  void onFrame() override;

 private:
  bool ensureController() const;
  void traceParameter(std::string_view kind, std::string_view name, bool value) const;
  int param(std::string_view name, const char* what) const;
  int typedParam(std::string_view name, const char* what,
                 std::initializer_list<AnimationController::Parameter::Type> types) const;
  void resetToDefaults();
  void enterState(int state, float time);
  bool conditionsHold(const AnimationController::Transition& t) const;
  void fireEvents(const AnimationController::Clip& clip, float from, float to, bool inclusiveStart);
  // What a track of the playing clip writes: found at the track's first sample after its clip
  // is bound, and again only once that target is gone. Frames write through it, naming nothing.
  struct BoundTrack {
    enum class Writes { Nothing, SpriteColor, ShapeTint, Field } writes = Writes::Nothing;
    Ref<Object> target;
    Ref<Component> component;  // colour and Type.field tracks
    int field = -1;            // the field's place in the component's describe
    uint32_t version = 0;      // of the target's components when a colour was looked for
  };
  void applyClip(int clip, float time);
  void applyTrack(const AnimationController::Track& track, BoundTrack& b, float time);
  bool bindTarget(const AnimationController::Track& track, BoundTrack& b);
  void bindColor(Object& o, BoundTrack& b);
  void bindField(const AnimationController::Track& track, Object& o, BoundTrack& b);
  Object* bind(const std::string& path);
  // Who an event of the playing clip calls: the components of the animator's object whose type
  // has the operation, in their order (a destroy-marked one is skipped when the event fires).
  struct Receiver {
    Ref<Component> component;
    const Operation* call = nullptr;
  };
  struct EventReceivers {
    uint32_t first = 0, count = 0;  // in receivers_
    bool warned = false;            // the no-receiver warning was asked for
  };
  void bindEvents(const AnimationController::Clip& clip);
  bool fireEvent(const AnimationController::Clip& clip, size_t event, int stateAtStart);

  mutable std::shared_ptr<const AnimationController> ctrl_;
  mutable bool loadTried_ = false;
  mutable std::set<std::string, std::less<>> warned_;
  std::vector<float> values_;
  int state_ = -1;
  float stateTime_ = 0;
  float lastFrom_ = 0, lastTo_ = 0;  // normalised times of the last advance, for exit times
  bool justEntered_ = false;
  bool activatedOnce_ = false;
  std::map<std::string, Ref<Object>, std::less<>> bound_;
  const AnimationController* boundController_ = nullptr;
  int boundClip_ = -1;
  std::vector<BoundTrack> tracks_;  // of boundClip_, one a track
  const AnimationController::Clip* eventsClip_ = nullptr;  // whose events receivers_ holds
  uint32_t eventsVersion_ = 0;                              // of the object's components then
  uint32_t eventBinds_ = 0;                                 // counts bindEvents
  std::vector<Receiver> receivers_;
  std::vector<EventReceivers> eventReceivers_;  // of eventsClip_, one an event
};

// Registers Animator and ParticleSystem. Safe to call more than once.
void registerAnimComponents();

}  // namespace eng
