/*
 * Applies one language's set of text overrides to the text element on the same object. onCreate
 * picks the Japanese or Chinese fields and passes them to apply, which treats each value on its
 * own, so a scene may override just the font or just the margin.
 */
#include "game/services/LocalizeUGUIText.h"

#include "engine/core/log.h"
#include "game/services/DisplayLanguage.h"
#include "game/services/TextTrace.h"

namespace veggo {

void LocalizeUGUIText::onCreate() {
  DisplayLanguage lang = currentDisplayLanguage();
  if (lang == DisplayLanguage::English) return;
  eng::Text* text = object().getComponent<eng::Text>();
  if (!text) {
    eng::Log::warning("LocalizeUGUIText on " + object().path() + ": no text element on the object", object().name());
    return;
  }
  if (lang == DisplayLanguage::Japanese)
    apply(*text, japaneseText, japaneseFont, japaneseFontSize, japaneseLineSpacing, japaneseMargin);
  else
    apply(*text, chineseText, chineseFont, chineseFontSize, chineseLineSpacing, chineseMargin);
}

void LocalizeUGUIText::apply(eng::Text& text, const std::string& words, const eng::AssetRef& font, int fontSize,
                             float lineSpacing, float margin) {
  // Goes through SetText so that a changed string also shows in the run trace.
  if (!words.empty()) SetText(&text, words);
  if (fontSize != 0) text.fontSize = fontSize;
  if (font) text.font = font;
  if (lineSpacing != 0) text.lineSpacing = lineSpacing;
  if (margin != 0) {
    // The layout must have placed the element before it is shifted, or the shift would be lost.
    auto* rt = object().getComponent<eng::RectTransform>();
    if (rt) rt->sync();
    // The margin is added to the current height: y 100 with margin -5 gives 95.
    transform().setPosition(transform().position() + eng::Vec3{0, margin, 0});
    if (rt) rt->sync();
  }
}

}  // namespace veggo
