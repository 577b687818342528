#include "engine/adsdk/ad_overlay.h"

#include "engine/ui/ui.h"

namespace eng::ads {

namespace {

// Above every canvas the game uses.
constexpr int kOverlaySortingOrder = 32000;

RectTransform* placeRect(Object& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
  auto* rt = o.getComponent<RectTransform>();
  if (!rt) rt = o.addComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = pivot;
  rt->sizeDelta = size;
  rt->setAnchoredPosition(pos);
  return rt;
}

Image* addImage(Object& o, const std::string& sprite, Color c = {1, 1, 1, 1}) {
  auto* img = o.addComponent<Image>();
  if (!sprite.empty()) img->sprite = AssetRef{sprite};
  img->color = c;
  return img;
}

std::string artId(AdFormat f, int creative) {
  return std::string("art/ads/") + formatName(f) + "_" + std::to_string(creative + 1);
}

void setSprite(Object* o, const std::string& id) {
  if (!o) return;
  if (auto* img = o->getComponent<Image>(); img && img->sprite.id != id) {
    img->sprite = AssetRef{id};
    img->setVerticesDirty();
  }
}

void setActive(Object* o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

AdOverlay::~AdOverlay() = default;

void AdOverlay::build(Engine& engine) {
  Object* root = engine.createObject("AdOverlay");
  root->keepAcrossLoads();
  root->addComponent<Canvas>()->sortingOrder = kOverlaySortingOrder;
  placeRect(*root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  root_ = root;
  auto& rootT = root->transform();

  Object* banner = engine.createObject("AdBanner", root);
  placeRect(*banner, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {}, Vec2{320, 50} * kAdUnitToCanvas);
  addImage(*banner, artId(AdFormat::Banner, 0));
  banner->addComponent<Button>()->addListener([this] { h_.click(AdFormat::Banner); });
  banner_ = banner;

  Object* mrec = engine.createObject("AdMRec", root);
  placeRect(*mrec, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, Vec2{300, 250} * kAdUnitToCanvas);
  addImage(*mrec, artId(AdFormat::MRec, 0));
  mrec->addComponent<Button>()->addListener([this] { h_.click(AdFormat::MRec); });
  mrec_ = mrec;

  // Full screen: a backdrop that swallows every pointer, the ad's art, its close button.
  Object* full = engine.createObject("AdFullScreen", root);
  placeRect(*full, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  addImage(*full, "", Color{0.09f, 0.08f, 0.12f, 1});
  full_ = full;
  Object* art = engine.createObject("AdArt", full);
  placeRect(*art, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {1080, 1920});
  addImage(*art, artId(AdFormat::Interstitial, 0))->preserveAspect = true;
  art->addComponent<Button>()->addListener([this] { h_.click(shown_.fullFormat); });
  fullArt_ = art;
  Object* close = engine.createObject("AdClose", full);
  placeRect(*close, {1, 1}, {1, 1}, {1, 1}, {-40, -60}, {120, 120});
  addImage(*close, "art/ads/close");
  close->addComponent<Button>()->addListener([this] { h_.close(); });
  close_ = close;
  Object* count = engine.createObject("AdCountdown", full);
  placeRect(*count, {0, 1}, {0, 1}, {0, 1}, {40, -60}, {600, 120});
  auto* text = count->addComponent<Text>();
  text->fontSize = 56;
  text->alignment = TextAnchor::MiddleLeft;
  text->raycastTarget = false;
  text->wrap = false;
  countdown_ = count;
  (void)rootT;
  built_ = true;
  shown_ = {};
  setActive(banner, false);
  setActive(mrec, false);
  setActive(full, false);
}

void AdOverlay::apply(Engine& engine, const OverlayState& s) {
  bool anything = s.banner || s.mrec || s.fullScreen;
  if (!root_) {
    if (!anything) return;  // nothing to draw yet; build on first need
    build(engine);
  }
  if (s.banner) setSprite(banner_.get(), artId(AdFormat::Banner, s.bannerCreative));
  if (s.mrec) setSprite(mrec_.get(), artId(AdFormat::MRec, s.mrecCreative));
  setActive(banner_.get(), s.banner);
  setActive(mrec_.get(), s.mrec);
  if (s.fullScreen) setSprite(fullArt_.get(), artId(s.fullFormat, s.fullCreative));
  setActive(full_.get(), s.fullScreen);
  setActive(close_.get(), s.fullScreen && s.closeButton);
  if (countdown_) {
    if (auto* t = countdown_->getComponent<Text>(); t && t->text != s.countdown) {
      t->text = s.countdown;
      t->setVerticesDirty();
    }
    setActive(countdown_.get(), s.fullScreen && !s.countdown.empty());
  }
  shown_ = s;
}

}  // namespace eng::ads
