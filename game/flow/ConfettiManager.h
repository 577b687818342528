#pragma once
// Rains paper pieces under `canvas` every time its scene object is activated.

#include "engine/core/engine.h"

namespace veggo {

class ConfettiManager : public eng::Component {
 public:
  eng::TemplateRef Kami;        // one paper piece; it moves and removes itself
  eng::Ref<eng::Object> canvas; // parent of every piece
  void describe(auto& v) {
    v.field("Kami", Kami);
    v.field("canvas", canvas);
  }

  // 50 pieces, one every 0.02 s (scaled), each at (r, 10, 0) with r a whole number in [-4, 4].
  eng::Routine Confetti();
  static void operations(auto& o) {
    o.opWithArg("Confetti", [](ConfettiManager& c, std::string_view) { c.startRoutine(c.Confetti()); });
  }

  void onActivate() override;

 private:
  bool warnedTemplate_ = false;
};

}  // namespace veggo
