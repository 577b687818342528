#include "game/flow/SaveNotice.h"

#include "engine/io/settings.h"
#include "engine/io/settings_store.h"
#include "game/services/DisplayLanguage.h"
#include "game/services/TextTrace.h"

namespace veggo {

void SaveNotice::onCreate() {
  if (!box) box = eng::Ref<eng::Object>(object().find("Box"));
  if (!words && box)
    if (eng::Object* t = box->find("Text")) words = eng::Ref<eng::Text>(t->getComponent<eng::Text>());
  show();
}

void SaveNotice::onFirstFrame() {
  // After the text's own localisation ran: the other copy holds the save for the whole run.
  if (eng::Settings::of(engine()).health() != eng::SettingsStore::Health::InUse) return;
  const std::string* w = &inUseText;
  switch (currentDisplayLanguage()) {
    case DisplayLanguage::Japanese: w = inUseJapaneseText.empty() ? w : &inUseJapaneseText; break;
    case DisplayLanguage::Chinese: w = inUseChineseText.empty() ? w : &inUseChineseText; break;
    case DisplayLanguage::English: break;
  }
  SetText(words.get(), *w);
}

// Writes start or stop failing at any time (a disk fills, space is freed).
void SaveNotice::onFrame() { show(); }

void SaveNotice::show() {
  bool keeps = eng::Settings::of(engine()).health() == eng::SettingsStore::Health::Ok;
  if (box && box->activeSelf() == keeps) box->setActive(!keeps);
}

}  // namespace veggo
