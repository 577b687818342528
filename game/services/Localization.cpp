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
  if (r.find("LocalizeUGUIText")) return;
  r.add<LocalizeUGUIText>("LocalizeUGUIText").fields([](LocalizeUGUIText& c, eng::FieldVisitor& v) {
    v.field("japaneseText", c.japaneseText);
    v.field("japaneseFont", c.japaneseFont);
    v.field("japaneseFontSize", c.japaneseFontSize);
    v.field("japaneseLineSpacing", c.japaneseLineSpacing);
    v.field("japaneseMargin", c.japaneseMargin);
    v.field("chineseText", c.chineseText);
    v.field("chineseFont", c.chineseFont);
    v.field("chineseFontSize", c.chineseFontSize);
    v.field("chineseLineSpacing", c.chineseLineSpacing);
    v.field("chineseMargin", c.chineseMargin);
  });
  r.add<LocalizeImg>("LocalizeImg").fields([](LocalizeImg& c, eng::FieldVisitor& v) {
    v.field("ImageJP", c.ImageJP);
    v.field("ImageZH", c.ImageZH);
    v.field("SetNS", c.SetNS);
  });
  r.add<ButtonNotice>("ButtonNotice").fields([](ButtonNotice& c, eng::FieldVisitor& v) { v.field("seconds", c.seconds); });
  r.add<SettingSwitch>("SettingSwitch").fields([](SettingSwitch& c, eng::FieldVisitor& v) {
    v.field("key", c.key);
    v.field("offMark", c.offMark);
  });
  r.add<SafeArea>("SafeArea").fields([](SafeArea& c, eng::FieldVisitor& v) { v.field("rectTransform", c.rectTransform); });
  r.add<CircleOutline>("CircleOutline").fields([](CircleOutline& c, eng::FieldVisitor& v) {
    v.field("m_EffectColor", c.m_EffectColor);
    v.field("m_EffectDistance", c.m_EffectDistance);
    v.field("m_nEffectNumber", c.m_nEffectNumber, 0, CircleOutline::kMaxEffectNumber);
    v.field("m_UseGraphicAlpha", c.m_UseGraphicAlpha);
  });
}

}  // namespace veggo
