/*
 * Connects on/off settings in the store with toggles and with the code that asks for them. Every
 * reader here uses a default of 1, so a missing key means on and only a stored 0 means off.
 */
#include "game/services/SettingSwitch.h"

#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/ui/ui.h"
#include "game/base/GameContext.h"
#include "game/base/SettingsKeys.h"

namespace veggo {

namespace {

// The game's store; null before a game runs (every switch then counts as on).
const eng::SettingsStore* gameStore() {
  eng::Engine* e = gameEngine();
  auto* s = e ? e->subsystem<eng::Settings>() : nullptr;
  return s ? &s->store() : nullptr;
}

bool switchOn(const char* key) {
  const eng::SettingsStore* st = gameStore();
  return !st || st->getInt(key, 1) != 0;
}

}  // namespace

bool SoundOn() { return switchOn(keys::kSoundOn); }
bool VibrationOn() { return switchOn(keys::kVibrationOn); }

// Without a store the answer is on and the cached state stays untouched, so the first call that
// finds a store still reads it.
bool SwitchReading::on() {
  const eng::SettingsStore* st = gameStore();
  if (!st) return true;
  if (st->revision() != revision_) {
    on_ = st->getInt(key_, 1) != 0;
    revision_ = st->revision();
  }
  return on_;
}

void SettingSwitch::onCreate() {
  auto* toggle = object().getComponent<eng::Toggle>();
  if (!toggle || key.empty()) {
    eng::Log::warning("SettingSwitch: needs a Toggle on its object and a key", object().name());
    return;
  }
  eng::SettingsStore& st = eng::Settings::of(engine());
  bool on = st.getInt(key, 1) != 0;
  // Set without notifying, because showing the stored value is not a flip by the player; the mark
  // is updated by hand instead.
  toggle->setIsOnWithoutNotify(on);
  show(on);
  // The listener holds a reference it can test, since the toggle may call it after this component
  // is gone.
  eng::Ref<SettingSwitch> self(this);
  toggle->addListener([self](bool now) {
    if (!self) return;
    eng::Settings::of(self->engine()).setInt(self->key, now ? 1 : 0);
    self->show(now);
  });
}

void SettingSwitch::show(bool on) {
  // The mark is active exactly when the switch is off, so equal states mean it must change.
  if (offMark && offMark->activeSelf() == on) offMark->setActive(!on);
}

}  // namespace veggo
