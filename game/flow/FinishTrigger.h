#pragma once
// The finish: a trigger volume in the last room. A "Player"-tagged collider entering it wins the
// level: screens switch, confetti bursts, the phone buzzes, the camera stops following and the
// character hops out to the right. Nothing marks the level as done, so every entry repeats it.

#include "engine/anim/particles.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace veggo {

class FinishTrigger : public eng::Component {
 public:
  // The finish of the loaded level; set on creation.
  static inline eng::ContextRef<FinishTrigger> Instance;

  int confettisAmount = 100;              // particles emitted at once by the burst
  eng::Ref<eng::ParticleSystem> confettis;
  eng::Ref<eng::Object> rightWall;        // closes the finish room on the right; hidden for the hops
  void describe(auto& v) {
    v.field("confettisAmount", confettisAmount);
    v.field("confettis", confettis);
    v.field("rightWall", rightWall);
  }

  // Four 6 ms pulses, 0.3, 0.4, 0.5 and 0.6 s (scaled) after the start.
  eng::Routine Vib();
  static void operations(auto& o) {
    o.opWithArg("Vib", [](FinishTrigger& c, std::string_view) { c.startRoutine(c.Vib()); });
  }
  // Lifts a character that came in low, opens the room and makes two kicks at (4, 9, 0).
  eng::Routine FinishJump(eng::Ref<eng::Object> jumpObject);

  void onCreate() override { Instance = this; }
  void onTriggerEnter(const eng::TriggerEvent& e) override;

 private:
  // Unset rightWall: a child named "WallRight" (or "RightWall") of the room holding the finish.
  eng::Object* roomRightWall() const;
};

}  // namespace veggo
