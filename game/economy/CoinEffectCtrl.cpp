#include "game/economy/CoinEffectCtrl.h"

#include <cmath>
#include <memory>

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "game/economy/GameParameter.h"

namespace veggo {

namespace {
constexpr eng::Vec3 kPunch{8.f, 3.f, 0.f};
constexpr float kPunchLength = 0.8f;
constexpr int kPunchVibrato = 25;
constexpr float kGrowTime = 0.5f;
constexpr float kFlyTime = 0.2f;
}  // namespace

void CoinEffectCtrl::GetCoinEffect(int amount, bool promised) {
  GameParameter* gp = GameParameter::Instance();
  eng::Tweens* tweens = eng::Tweens::of(engine());
  if (!gp || !tweens) return;
  gp->getCoin = amount;
  // Promised at once: if the count-up never finishes, the next start pays what is left.
  if (!promised) gp->AddPendingCoin(amount);

  // The count adds what it has counted so far to the wallet as it goes, so a draw or a second
  // payout made meanwhile is still charged or paid in full.
  auto counted = std::make_shared<int>(0);
  eng::Ref<GameParameter> wallet(gp);
  eng::Ref<eng::Transform> container = coinFxContainer;
  eng::Tween& count = tweens->to([counted] { return *counted; },
                                 [counted, wallet](int v) {
                                   int step = v - *counted;
                                   *counted = v;
                                   if (wallet && step != 0) wallet->ChangeCoin(step, step);
                                 },
                                 amount, kCountEnd - kCountStart);
  // Bound to the wallet, not the panel: hiding the panel must not hold the count back.
  count.setTarget(*gp).setDelay(kCountStart);
  count.onComplete([counted, wallet, amount, container] {
    // Rounding can leave the last coin uncounted on the final write; settle it here.
    if (wallet && *counted != amount) wallet->ChangeCoin(amount - *counted, amount - *counted);
    *counted = amount;
    if (container) container->object().setActive(false);
  });
  if (coinBG) {
    punch_.kill(true);  // back to rest first, so overlapping shakes do not drift the wallet
    punch_ = tweens->punchPosition(*coinBG, kPunch, kPunchLength, kPunchVibrato, 1.f).setDelay(kCountStart);
  }

  const size_t n = coinFx.size();
  eng::Vec3 iconPos = coinIcon ? coinIcon->position() : eng::Vec3{};
  for (size_t i = 0; i < n; ++i) {
    eng::Transform* coin = coinFx[i].get();
    if (!coin) continue;
    // Uniform over the disc: the radius goes with the square root.
    float r = kBurstRadius * std::sqrt(engine().random().range(0.f, 1.f));
    float a = engine().random().range(0.f, 6.2831853f);
    coin->setLocalPosition({r * eng::fmath::cos(a), r * eng::fmath::sin(a), 0.f});
    coin->setLocalScale({0, 0, 0});
    eng::Sequence& fly = tweens->sequence();
    fly.append(tweens->scale(*coin, 1.f, kGrowTime));
    fly.appendInterval(0.5f / static_cast<float>(n) * static_cast<float>(i));
    fly.append(tweens->move(*coin, iconPos, kFlyTime));
    fly.setLink(coin->object());
  }

  if (coinFxContainer) coinFxContainer->object().setActive(true);
  object().setActive(true);
}

void CoinEffectCtrl::hidePnl() { object().setActive(false); }

}  // namespace veggo
