#pragma once
// A screen that goes on only once the interstitial it asked for is over (the level complete
// screen pays its coins then). The interstitial manager tells the last one created, so the ads
// need to know nothing of the screens above them.

#include "engine/core/engine.h"

namespace veggo {

class InterstitialWaiter : public eng::Component {
 public:
  // The last waiter created; kept across a reload until the next one is created.
  static inline eng::ContextRef<InterstitialWaiter> last;

  void onCreate() override { last = this; }
  // The interstitial closed, or could not be shown (no close follows then). A screen that is
  // not waiting does nothing.
  virtual void interstitialOver() = 0;
};

}  // namespace veggo
