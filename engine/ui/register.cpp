#include "engine/ui/ui.h"

namespace eng {

// Each type names its fields beside them (describe); here only names and operations.
void registerUiComponents() {
  auto& r = ComponentRegistry::global();
  if (r.find("Canvas")) return;
  r.add<Canvas>("Canvas");
  r.add<RectTransform>("RectTransform");
  r.add<GridLayout>("GridLayout");
  r.add<Text>("Text");
  r.add<Image>("Image");
  r.add<Button>("Button").op("click", &Button::click);
  r.add<Toggle>("Toggle").opWithArg("setIsOn", [](Toggle& t, std::string_view a) { t.setIsOn(a == "true"); });
  r.add<ScrollView>("ScrollView");
  r.add<UIMask>("UIMask");
}

}  // namespace eng
