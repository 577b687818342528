/*
 * Drops a timed shower of copies of one template through a routine that each activation starts.
 */
#include "game/flow/ConfettiManager.h"

#include "engine/core/log.h"

namespace veggo {

namespace {
constexpr int kPieces = 50;
constexpr double kInterval = 0.02;  // scaled seconds between pieces
constexpr float kStartY = 10.f;
}  // namespace

void ConfettiManager::onActivate() { startRoutine(Confetti()); }

eng::Routine ConfettiManager::Confetti() {
  for (int i = 0; i < kPieces; ++i) {
    // The first piece appears without a wait, so 50 pieces take 49 waits, about 0.98 s.
    if (i > 0) co_await eng::waitSeconds(kInterval);
    if (!Kami) {
      if (!warnedTemplate_) eng::Log::warning("ConfettiManager: Kami is not set; no confetti", object().name());
      warnedTemplate_ = true;
      co_return;
    }
    eng::Object* piece = engine().instantiate(Kami);
    if (!piece) co_return;
    if (canvas) piece->transform().setParent(&canvas->transform());
    // The upper bound is excluded: 5 gives x from -4 to 4.
    const int r = engine().random().range(-4, 5);
    piece->transform().setPosition({static_cast<float>(r), kStartY, 0.f});
  }
}

}  // namespace veggo
