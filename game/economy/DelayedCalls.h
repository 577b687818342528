#pragma once
// Scene presentation of a screen: every time its object is shown, runs the bound calls after a
// delay (the result screens reveal their buttons and texts this way).

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace veggo {

class DelayedCalls : public eng::Component {
 public:
  float delay = 1.f;  // scaled seconds after the object is shown
  std::vector<eng::PersistentCall> calls;
  void describe(auto& v) {
    v.field("delay", delay);
    v.field("calls", calls);
  }

  void onActivate() override;
};

// Plays the button sound on every click of the Button (or flip of the Toggle) on its object (panels built from
// templates cannot point at the scene's sound manager).
class ClickSound : public eng::Component {
 public:
  std::string sound = "btn";
  void describe(auto& v) { v.field("sound", sound); }
  void onCreate() override;
};

// Keeps `target` shown exactly while `source` is shown: a second view of one marker (the
// notification badge on two screens). Sits on an object that stays active.
class ActiveMirror : public eng::Component {
 public:
  eng::Ref<eng::Object> source;
  eng::Ref<eng::Object> target;
  void describe(auto& v) {
    v.field("source", source);
    v.field("target", target);
  }

  void onActivate() override { onFrame(); }
  void onFrame() override;
};

}  // namespace veggo
