/*
 * Shows a notice by activating its object, then counts real time down each frame until the object
 * is deactivated again.
 */
#include "game/services/ButtonNotice.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "game/base/GameContext.h"

namespace veggo {

void ButtonNotice::Show() {
  left_ = seconds;
  object().setActive(true);
  eng::Trace::emit("notice", {{"name", object().name()}});
}

bool ButtonNotice::ShowNoVideo() {
  eng::Engine* e = gameEngine();
  ButtonNotice* n = nullptr;
  // The object's name picks the notice; among duplicates the last one found wins. Without an
  // engine, n stays null and the result is false.
  if (e)
    for (ButtonNotice* c : e->findComponents<ButtonNotice>(true))
      if (c->object().name() == "NoVideoNotice") n = c;
  if (!n) {
    eng::Log::info("no video available right now (the scene has no NoVideoNotice to say so)");
    return false;
  }
  n->Show();
  return true;
}

void ButtonNotice::onFrame() {
  left_ -= engine().time().unscaledDelta();
  if (left_ <= 0) object().setActive(false);
}

}  // namespace veggo
