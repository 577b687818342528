/*
 * Shows how far the character is through the level. On the first frame setUp takes the character
 * and last room from the level, has Init measure the course, and fills in the labels and track
 * length. After that each frame passes the remaining x distance to UpdateDistance, which moves the
 * bar and icon together and relies on the DistanceRequired and XLength stored earlier.
 */
#include "game/flow/InGame.h"

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "game/services/TextTrace.h"
#include "game/world/WorldControl.h"

namespace veggo {

namespace {

WorldControl* levelAssembly(eng::Engine& e) {
  if (auto* w = e.findComponent<WorldControl>()) return w;
  return WorldControl::Instance.get();
}

}  // namespace

void InGame::onFirstFrame() { setUp(); }

void InGame::setUp() {
  instance = this;
  WorldControl* world = levelAssembly(engine());
  if (world) {
    player = world->trackedObject ? &world->trackedObject->transform() : nullptr;
    const auto& rooms = world->Rooms;
    target = !rooms.empty() && rooms.back() ? &rooms.back()->transform() : nullptr;
    if (!player) eng::Log::warning("InGame: the level has no tracked character; progress stays still", object().name());
    if (!target) eng::Log::warning("InGame: the level has no rooms; progress stays still", object().name());
  } else {
    eng::Log::warning("InGame: no WorldControl in the scene; progress stays still", object().name());
  }

  Init();

  if (world) {
    SetText(currentLevel.get(), std::to_string(world->currentLevel));
    // Wider than int: the level after the last int still shows.
    SetText(nextLevel.get(), std::to_string(static_cast<int64_t>(world->currentLevel) + 1));
  }

  if (VegIcon && startPos) {
    eng::Vec3 p = VegIcon->transform().position();
    VegIcon->transform().setPosition({startPos->position().x, p.y, p.z});
  }
  if (startPos && endPos) XLength = endPos->position().x - startPos->position().x;

  revealKickButtonLater();
}

void InGame::revealKickButtonLater() {
  // The callback holds its own reference to the button and not this component, and does nothing if
  // the button is gone by then.
  eng::Ref<eng::Button> button = kickButton;
  auto reveal = [button] {
    if (button) button->object().setActive(true);
  };
  if (auto* tweens = eng::Tweens::of(engine())) {
    tweens->delayedCall(timeToEnableKickButton, reveal, /*ignoreTimeScale=*/true);
    return;
  }
  // Without a tween scheduler a real-time routine keeps the button reachable.
  eng::Log::warning("InGame: no tween scheduler; revealing the kick button through a routine", object().name());
  const float delay = timeToEnableKickButton;
  // Delay and callback are parameters, not captures: a coroutine copies its parameters into its
  // frame, while captures would die with this temporary lambda at the end of the statement.
  startRoutine([](float seconds, std::function<void()> fn) -> eng::Routine {
    co_await eng::waitRealSeconds(seconds);
    fn();
  }(delay, reveal));
}

void InGame::Init() {
  DistanceRequired = 0;
  CurrentProgressNormalized = 0;
  WorldControl* world = levelAssembly(engine());
  if (!world) return;
  const auto& rooms = world->Rooms;
  const size_t n = rooms.size();
  // The size test comes first because it guards both rooms[1] and the unsigned n - 2, which would
  // wrap below 2. With 5 rooms the course runs from rooms[1] to rooms[3], leaving out the first
  // and last.
  if (n < 2 || !rooms[1] || !rooms[n - 2]) {
    eng::Log::warning("InGame: the level has " + std::to_string(n) + " rooms; the course length is 0",
                      object().name());
    return;
  }
  DistanceRequired = rooms[n - 2]->EndPointPos().x - rooms[1]->SpawnPointPos().x;
}

void InGame::onFrame() {
  if (player && target) UpdateDistance(target->position().x - player->position().x);
}

void InGame::UpdateDistance(float distanceNow) {
  // With 25 left of 100 the share is 0.25 and the bar fills to 0.75; on a track of length 40
  // starting at x 10 the icon stands at 40. On a zero course a positive distance gives infinity,
  // which clamps to 1, and only 0 / 0 gives NaN.
  float share = distanceNow / DistanceRequired;
  // A course of length 0 has nothing left to go once reached.
  if (std::isnan(share)) share = 0.f;
  CurrentProgressNormalized = eng::clamp01(share);
  const float done = 1.f - CurrentProgressNormalized;
  if (fillImage) fillImage->fillAmount = done;
  if (VegIcon && startPos) {
    eng::Vec3 p = VegIcon->transform().position();
    VegIcon->transform().setPosition({done * XLength + startPos->position().x, p.y, p.z});
  }
}

}  // namespace veggo
