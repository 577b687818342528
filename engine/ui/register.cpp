#include "engine/ui/ui.h"

namespace eng {

namespace {

void graphicFields(Graphic& g, FieldVisitor& v) {
  v.field("color", g.color);
  v.field("raycastTarget", g.raycastTarget);
}

void interactiveFields(Interactive& w, FieldVisitor& v) {
  v.field("interactable", w.interactable);
  v.field("targetGraphic", w.targetGraphic);
  v.field("normalColor", w.normalColor);
  v.field("pressedColor", w.pressedColor);
  v.field("disabledColor", w.disabledColor);
}

}  // namespace

void registerUiComponents() {
  auto& r = ComponentRegistry::global();
  if (r.find("Canvas")) return;
  r.add<Canvas>("Canvas").fields([](Canvas& c, FieldVisitor& v) { v.field("sortingOrder", c.sortingOrder); });
  r.add<RectTransform>("RectTransform").fields([](RectTransform& c, FieldVisitor& v) {
    v.field("anchorMin", c.anchorMin);
    v.field("anchorMax", c.anchorMax);
    v.field("pivot", c.pivot);
    v.field("anchoredPosition", c.anchoredPosition);
    v.field("sizeDelta", c.sizeDelta);
  });
  r.add<GridLayout>("GridLayout").fields([](GridLayout& c, FieldVisitor& v) {
    v.field("cellSize", c.cellSize);
    v.field("spacing", c.spacing);
    v.field("paddingLeft", c.paddingLeft);
    v.field("paddingTop", c.paddingTop);
    v.field("startAxis", c.startAxis);
    v.field("constraint", c.constraint);
    v.field("constraintCount", c.constraintCount);
  });
  r.add<Text>("Text").fields([](Text& c, FieldVisitor& v) {
    graphicFields(c, v);
    v.field("text", c.text);
    v.field("font", c.font);
    v.field("fontSize", c.fontSize);
    v.field("lineSpacing", c.lineSpacing);
    v.field("alignment", c.alignment);
    v.field("wrap", c.wrap);
    v.field("shrinkToFit", c.shrinkToFit);
  });
  r.add<Image>("Image").fields([](Image& c, FieldVisitor& v) {
    graphicFields(c, v);
    v.field("sprite", c.sprite);
    v.field("type", c.type);
    v.field("fillMethod", c.fillMethod);
    v.field("fillOrigin", c.fillOrigin);
    v.field("fillAmount", c.fillAmount);
    v.field("preserveAspect", c.preserveAspect);
  });
  r.add<Button>("Button")
      .fields([](Button& c, FieldVisitor& v) {
        interactiveFields(c, v);
        v.field("onClick", c.onClick);
      })
      .op("click", &Button::click);
  r.add<Toggle>("Toggle")
      .fields([](Toggle& c, FieldVisitor& v) {
        interactiveFields(c, v);
        v.field("isOn", c.isOn);
        v.field("graphic", c.graphic);
      })
      .opWithArg("setIsOn", [](Toggle& t, std::string_view a) { t.setIsOn(a == "true"); });
  r.add<ScrollView>("ScrollView").fields([](ScrollView& c, FieldVisitor& v) {
    v.field("content", c.content);
    v.field("viewport", c.viewport);
    v.field("horizontal", c.horizontal);
    v.field("vertical", c.vertical);
    v.field("inertia", c.inertia);
    v.field("decelerationRate", c.decelerationRate);
    v.field("clampContent", c.clampContent);
  });
  r.add<UIMask>("UIMask").fields([](UIMask&, FieldVisitor&) {});
}

}  // namespace eng
