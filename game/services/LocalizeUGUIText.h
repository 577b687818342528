#pragma once
// Swaps a text element's words, font, size, line spacing and height for Japanese or Chinese
// devices, once, on creation. Neutral values (empty text, unset font, 0) keep what the scene
// authored.

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace veggo {

class LocalizeUGUIText : public eng::Component {
 public:
  std::string japaneseText;
  eng::AssetRef japaneseFont;
  int japaneseFontSize = 0;
  float japaneseLineSpacing = 0;
  float japaneseMargin = 0;  // world units (canvas units under a canvas), upward when positive
  std::string chineseText;
  eng::AssetRef chineseFont;
  int chineseFontSize = 0;
  float chineseLineSpacing = 0;
  float chineseMargin = 0;
  void describe(auto& v) {
    v.field("japaneseText", japaneseText);
    v.field("japaneseFont", japaneseFont);
    v.field("japaneseFontSize", japaneseFontSize);
    v.field("japaneseLineSpacing", japaneseLineSpacing);
    v.field("japaneseMargin", japaneseMargin);
    v.field("chineseText", chineseText);
    v.field("chineseFont", chineseFont);
    v.field("chineseFontSize", chineseFontSize);
    v.field("chineseLineSpacing", chineseLineSpacing);
    v.field("chineseMargin", chineseMargin);
  }

  void onCreate() override;

 private:
  void apply(eng::Text& text, const std::string& words, const eng::AssetRef& font, int fontSize, float lineSpacing,
             float margin);
};

}  // namespace veggo
