/*
 * Starts one endless tween on the cleaner and parents the character to it between trigger enter
 * and exit.
 */
#include "game/props/CleanerMover.h"

#include "engine/tween/tween.h"
#include "game/props/PropSupport.h"

namespace veggo {

// The move is relative to the start: from x = 3 with maxX 4 it swings between 3 and 7, a round
// trip taking twice PathTime.
void CleanerMover::onFirstFrame() {
  eng::Tweens* tweens = eng::Tweens::of(engine());
  if (!cleaner || !tweens) return;
  // Not kept: it runs for as long as the cleaner lives.
  tweens->moveX(*cleaner, maxX, PathTime)
      .setRelative()
      .setEase(eng::Ease::InOutFlash)
      .setLoops(-1, eng::LoopType::Yoyo);
}

void CleanerMover::onTriggerEnter(const eng::TriggerEvent& e) {
  if (!shapeTagged(e, kPlayerTag) || !cleaner) return;
  carry(*shapeObject(e), cleaner.get());
}

void CleanerMover::onTriggerExit(const eng::TriggerEvent& e) {
  if (!shapeTagged(e, kPlayerTag)) return;
  carry(*shapeObject(e), nullptr);
}

}  // namespace veggo
