/*
 * Holds small screen helpers: delayed calls, click sounds and a mirrored active state.
 */
#include "game/economy/DelayedCalls.h"

#include "game/services/AudioManager.h"

namespace veggo {

void DelayedCalls::onActivate() {
  eng::Ref<DelayedCalls> self(this);
  engine().invoke(*this, [self] {
    // The object may have been destroyed or hidden during the delay; then nothing runs.
    if (!self || !self->object().activeInHierarchy()) return;
    for (const auto& c : self->calls) {
      eng::invokePersistentCall(c, self->object());
      // A bound call can destroy this component, and going on would read a dead list.
      if (!self) return;
    }
  }, delay);
}

void ClickSound::onCreate() {
  eng::Ref<ClickSound> self(this);
  auto play = [self] {
    if (self && AudioManager::Instance) AudioManager::Instance->PlaySound(self->sound);
  };
  if (auto* b = object().getComponent<eng::Button>())
    b->addListener(play);
  else if (auto* t = object().getComponent<eng::Toggle>())
    t->addListener([play](bool) { play(); });
}

void ActiveMirror::onFrame() {
  if (!source || !target) return;
  bool on = source->activeSelf();
  if (target->activeSelf() != on) target->setActive(on);
}

}  // namespace veggo
