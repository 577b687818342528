/*
 * Puts the localization, switch and layout components into the global component registry under
 * their scene names, after the UI toolkit's own.
 */
#include "game/services/Localization.h"

#include "game/services/ButtonNotice.h"
#include "game/services/CircleOutline.h"
#include "game/services/LocalizeImg.h"
#include "game/services/LocalizeUGUIText.h"
#include "game/services/SafeArea.h"
#include "game/services/SettingSwitch.h"

namespace veggo {

void registerLocalizationComponents() {
  eng::registerUiComponents();
  auto& r = eng::ComponentRegistry::global();
  // The first name added stands for the whole set: once it is found, the six adds below are
  // skipped.
  if (r.find("LocalizeUGUIText")) return;
  r.add<LocalizeUGUIText>("LocalizeUGUIText");
  r.add<LocalizeImg>("LocalizeImg");
  r.add<ButtonNotice>("ButtonNotice");
  r.add<SettingSwitch>("SettingSwitch");
  r.add<SafeArea>("SafeArea");
  r.add<CircleOutline>("CircleOutline");
}

}  // namespace veggo
