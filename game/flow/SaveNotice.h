#pragma once
// Shows its box while the settings store does not keep what is written (a file that cannot be
// written, a store in memory, a full disk, writes that fail, a save held by another copy of the
// game), so the player knows that coins, skins and levels won now may be gone after the game
// closes. The box goes again once writes reach the file.

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace veggo {

class SaveNotice : public eng::Component {
 public:
  eng::Ref<eng::Object> box;  // the notice itself; the child "Box" when not set
  eng::Ref<eng::Text> words;  // its text; the box's child "Text" when not set
  // The words while another copy of the game holds the save, per display language.
  std::string inUseText = "The save is in use by another copy of the game";
  std::string inUseJapaneseText;
  std::string inUseChineseText;
  void describe(auto& v) {
    v.field("box", box);
    v.field("words", words);
    v.field("inUseText", inUseText);
    v.field("inUseJapaneseText", inUseJapaneseText);
    v.field("inUseChineseText", inUseChineseText);
  }

  void onCreate() override;
  void onFirstFrame() override;
  void onFrame() override;

 private:
  void show();
};

}  // namespace veggo
