#include "game/economy/DelayedCalls.h"

#include "game/services/AudioManager.h"

namespace veggo {

void DelayedCalls::onActivate() {
  eng::Ref<DelayedCalls> self(this);
  engine().invoke(*this, [self] {
    if (!self || !self->object().activeInHierarchy()) return;
    for (const auto& c : self->calls) {
      eng::invokePersistentCall(c, self->object());
      if (!self) return;
    }
  }, delay);
}

void ClickSound::onCreate() {
  auto* b = object().getComponent<eng::Button>();
  if (!b) return;
  eng::Ref<ClickSound> self(this);
  b->addListener([self] {
    if (self && AudioManager::Instance) AudioManager::Instance->PlaySound(self->sound);
  });
}

void ActiveMirror::onFrame() {
  if (!source || !target) return;
  bool on = source->activeSelf();
  if (target->activeSelf() != on) target->setActive(on);
}

}  // namespace veggo
