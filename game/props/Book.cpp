/*
 * Remembers the shelf from ongoing contacts, so that a later touch by the character can find the
 * BreakRightMover under it and tip it.
 */
#include "game/props/Book.h"

#include "game/props/PropSupport.h"
#include "game/props/TippingProps.h"

namespace veggo {

namespace {
constexpr std::string_view kShelfTag = "shelf";
}

void Book::onContactStay(const eng::Contact& c) {
  if (contactTagged(c, kShelfTag)) shelf = c.other;
}

void Book::onContactEnd(const eng::Contact& c) {
  // Pointing at the book itself makes the shelf tag test in onContactBegin fail.
  if (contactTagged(c, kShelfTag)) shelf = &object();
}

void Book::onContactBegin(const eng::Contact& c) {
  if (!contactTagged(c, kPlayerTag) || !shelf || !shelf->compareTag(kShelfTag)) return;
  if (auto* mover = shelf->getComponentInChildren<BreakRightMover>()) mover->DoRotation();
}

}  // namespace veggo
