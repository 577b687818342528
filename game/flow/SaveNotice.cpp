#include "game/flow/SaveNotice.h"

#include "engine/io/settings.h"
#include "engine/io/settings_store.h"

namespace veggo {

void SaveNotice::onCreate() {
  // The store decides once, when it is opened; a later failed write is only logged.
  if (!eng::Settings::of(engine()).readOnly()) object().setActive(false);
}

}  // namespace veggo
