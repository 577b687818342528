#pragma once
// The skin panel's horizontally paged scroll view: a drag turns at most one page, and the view
// snaps to its page with a short ease-out.

#include "engine/core/math.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"

namespace veggo {

class PageScrollRect : public eng::ScrollView {
 public:
  static constexpr float kSnapSeconds = 0.4f;

  float pageWidth = 0;  // cell width plus horizontal spacing of the content's grid
  int prevPageIndex = 0;
  int dragPageIndex = 0;
  eng::TweenHandle snapTwn;
  eng::Vec3 startDragPos{};
  eng::Vec3 endDragPos{};
  const float minDragAmount = 5.f;  // screen pixels
  const int maxPageNum = 4;

  void onCreate() override;
  void onBeginDrag(const eng::PointerData& data) override;
  void onEndDrag(const eng::PointerData& data) override;
  void movePageTo(int page, bool withTween);
  static void operations(auto& o) {
    o.opWithInt("movePageTo", [](PageScrollRect& c, int n) { c.movePageTo(n, true); });
  }
  // The page a drag of `d` screen pixels from page `from` ends on.
  int targetPage(int from, float d) const;
};

}  // namespace veggo
