/*
 * Each handler checks for the player tag and for its target reference, so a prop left unset in the
 * scene stays idle. Most then fire an animator trigger or switch something on at once. Gacha
 * instead starts a routine that spreads its triggers over time.
 */
#include "game/props/Decorations.h"

#include <string>

#include "game/props/PropSupport.h"

namespace veggo {

void TriggerAnimatedDecoration::onTriggerEnter(const eng::TriggerEvent& e) {
  if (shapeTagged(e, kPlayerTag) && _animator) _animator->setTrigger("anim");
}

void RoomLight::onContactBegin(const eng::Contact& c) {
  if (contactTagged(c, kPlayerTag) && _animator) _animator->setTrigger("anim");
}

void HorseToy::onContactBegin(const eng::Contact& c) {
  if (contactTagged(c, kPlayerTag) && _animator) _animator->setTrigger(isReverse ? "animReverse" : "anim");
}

void TV::onTriggerEnter(const eng::TriggerEvent& e) {
  if (shapeTagged(e, kPlayerTag) && screenSprite) screenSprite->setActive(true);
}

void RoomMicrowave::show(const std::shared_ptr<eng::Material>& m) {
  if (microwaveMesh) microwaveMesh->setSharedMaterial(m);
}

void RoomMicrowave::onContactBegin(const eng::Contact& c) {
  if (contactTagged(c, kPlayerTag)) show(microwaveOnMat);
}

void RoomMicrowave::onContactEnd(const eng::Contact& c) {
  if (contactTagged(c, kPlayerTag)) show(microwaveOffMat);
}

// Restores the off material even when the prop is deactivated in the middle of a touch.
void RoomMicrowave::onDeactivate() { show(microwaveOffMat); }

void Gacha::onTriggerEnter(const eng::TriggerEvent& e) {
  if (shapeTagged(e, kPlayerTag)) startRoutine(playSteps());
}

// The first trigger fires without a wait, so "anim7" comes after six waits, about 1.8 s after the
// entry.
eng::Routine Gacha::playSteps() {
  for (int i = 1; i <= kSteps; ++i) {
    if (i > 1) co_await eng::waitSeconds(kStepSeconds);
    if (_animator) _animator->setTrigger("anim" + std::to_string(i));
  }
}

}  // namespace veggo
