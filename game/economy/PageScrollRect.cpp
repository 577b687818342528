/*
 * Turns a horizontal drag into a move of at most one page and slides the content to that page's
 * offset. A drag notes its page and start point, its end picks the target with targetPage, and
 * movePageTo does the move, updates the page dots and remembers the page. SkinSelector also calls
 * movePageTo, to show the page of a skin just won.
 */
#include "game/economy/PageScrollRect.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "game/economy/SkinSelector.h"

namespace veggo {

void PageScrollRect::onCreate() {
  eng::ScrollView::onCreate();
  if (content)
    if (auto* grid = content->object().getComponent<eng::GridLayout>())
      pageWidth = grid->cellSize().x + grid->spacing().x;
  if (pageWidth <= 0) eng::Log::warning("PageScrollRect: the content has no grid to measure pages by", object().name());
}

void PageScrollRect::onBeginDrag(const eng::PointerData& data) {
  // prevPageIndex is set as soon as a move begins, so a drag that interrupts a snap counts from
  // the page being snapped to.
  dragPageIndex = prevPageIndex;
  startDragPos = {data.position.x, data.position.y, 0};
  // The running snap has to stop, or it would pull the content against the finger.
  snapTwn.kill(false);
  eng::ScrollView::onBeginDrag(data);
}

int PageScrollRect::targetPage(int from, float d) const {
  // From page 1, d = -120 goes to page 2, d = 120 to page 0, and d = 3 stays. The first and last
  // pages hold at their outer side.
  if (std::fabs(d) < minDragAmount) return from;
  if (d > 0 && from == 0) return from;
  if (d < 0 && from == maxPageNum - 1) return from;
  return from - (d > 0 ? 1 : -1);
}

void PageScrollRect::onEndDrag(const eng::PointerData& data) {
  eng::ScrollView::onEndDrag(data);
  endDragPos = {data.position.x, data.position.y, 0};
  stopMovement();
  int target = targetPage(dragPageIndex, endDragPos.x - startDragPos.x);
  eng::Log::info("dragPageIndex" + std::to_string(dragPageIndex) + "pageIndex" + std::to_string(target));
  movePageTo(target, true);
}

void PageScrollRect::movePageTo(int page, bool withTween) {
  // Pages lie to the right, so the content moves left: with a pageWidth of 320, page 2 sits at x =
  // -640.
  const float x = -static_cast<float>(page) * pageWidth;
  if (eng::RectTransform* c = content.get()) {
    if (withTween) {
      snapTwn.kill(false);
      eng::Ref<eng::RectTransform> rt(c);
      if (eng::Tweens* tw = eng::Tweens::of(engine()))
        snapTwn = tw->to([rt] { return rt ? rt->anchoredPosition().x : 0.f; },
                         [rt](float v) {
                           if (rt) rt->setAnchoredPosition({v, rt->anchoredPosition().y});
                         },
                         x, kSnapSeconds)
                      .setEase(eng::Ease::OutCubic)
                      .setTarget(*c);
    } else {
      c->setAnchoredPosition({x, c->anchoredPosition().y});
    }
  }
  if (SkinSelector* s = SkinSelector::Find()) s->updatePageDots(std::abs(page));
  prevPageIndex = page;
}

}  // namespace veggo
