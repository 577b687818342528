#include "engine/ui/ui.h"

namespace eng {

// Each type names its fields (describe) and operations beside them; here only the names.
void registerUiComponents() {
  auto& r = ComponentRegistry::global();
  if (r.find("Canvas")) return;
  r.add<Canvas>("Canvas");
  r.add<RectTransform>("RectTransform");
  r.add<GridLayout>("GridLayout");
  r.add<Text>("Text");
  r.add<Image>("Image");
  r.add<Button>("Button");
  r.add<Toggle>("Toggle");
  r.add<ScrollView>("ScrollView");
  r.add<UIMask>("UIMask");
}

}  // namespace eng
