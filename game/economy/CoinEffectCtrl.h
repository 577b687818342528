#pragma once
// The coin effect every payout uses: coins burst out around the panel, fly to the wallet's coin
// icon, the wallet counts up and its background shakes. The coin images are scene objects reused
// by every effect; an effect creates and destroys nothing.

#include <vector>

#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "game/base/SingletonComponent.h"

namespace veggo {

class CoinEffectCtrl : public SingletonComponent<CoinEffectCtrl> {
 public:
  eng::Ref<eng::Transform> coinBG;
  eng::Ref<eng::Transform> coinIcon;
  eng::Ref<eng::Object> coinViewGet;
  eng::Ref<eng::Transform> coinFxContainer;
  std::vector<eng::Ref<eng::Transform>> coinFx;
  void describe(auto& v) {
    v.field("coinBG", coinBG);
    v.field("coinIcon", coinIcon);
    v.field("coinViewGet", coinViewGet);
    v.field("coinFxContainer", coinFxContainer);
    v.field("coinFx", coinFx);
  }

  // Seconds from the call: the count-up runs from kCountStart to kCountEnd.
  static constexpr float kCountStart = 0.7f;
  static constexpr float kCountEnd = 1.2f;
  static constexpr float kBurstRadius = 200.f;

  // Pays `getCoin` coins with the effect. They are promised to the store first (so a kill during
  // the count-up keeps them) unless the caller already promised them with its own writes.
  void GetCoinEffect(int getCoin, bool promised = false);
  void hidePnl();
  static void operations(auto& o) {
    o.op("hidePnl", &CoinEffectCtrl::hidePnl);
    o.opWithInt("GetCoinEffect", [](CoinEffectCtrl& c, int n) { c.GetCoinEffect(n); });
  }

 private:
  eng::TweenHandle punch_;
};

}  // namespace veggo
