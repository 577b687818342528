#include "engine/adsdk/ad_overlay.h"

#include <array>
#include <string_view>

#include "engine/device/device.h"
#include "engine/ui/ui.h"

namespace eng::ads {

namespace {

// Above every canvas the game uses.
constexpr int kOverlaySortingOrder = 32000;

RectTransform* placeRect(Object& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
  auto* rt = o.getComponent<RectTransform>();
  if (!rt) rt = o.addComponent<RectTransform>();
  rt->setAnchors(anchorMin, anchorMax);
  rt->setPivot(pivot);
  rt->setSizeDelta(size);
  rt->setAnchoredPosition(pos);
  return rt;
}

Image* addImage(Object& o, const std::string& sprite, Color c = {1, 1, 1, 1}) {
  auto* img = o.addComponent<Image>();
  if (!sprite.empty()) img->sprite = AssetRef{sprite};
  img->color = c;
  return img;
}

// The house ads: imaginary products, one art file per layout and words laid over it.
struct Creative {
  const char* headline;
  const char* tagline;
  const char* action;
  Color backdrop;  // fills the screen around a full-screen ad's art
};
constexpr Creative kCreatives[kCreativeCount] = {
    {"Sprout Soda", "Fizzy greens in a bottle", "Sip it", {0.847f, 0.961f, 0.784f, 1}},
    {"Puddle Boots", "Made for every puddle", "Get a pair", {1.0f, 0.945f, 0.69f, 1}},
    {"Comet Kite", "Flies on the smallest breeze", "Take off", {0.839f, 0.925f, 1.0f, 1}},
};
constexpr Color kInk{0.227f, 0.165f, 0.102f, 1};  // the outline brown of the art

// Built once: the overlay asks for these every frame, and the names are too long to stay off the heap.
const std::string& artId(AdFormat f, int creative) {
  static const auto ids = [] {
    std::array<std::array<std::string, kCreativeCount>, 3> t;
    const char* layouts[] = {"banner", "mrec", "full"};
    for (int l = 0; l < 3; ++l)
      for (int c = 0; c < kCreativeCount; ++c) t[l][c] = std::string("art/ads/") + layouts[l] + "_" + std::to_string(c + 1);
    return t;
  }();
  int layout = f == AdFormat::Banner ? 0 : f == AdFormat::MRec ? 1 : 2;
  return ids[layout][creative >= 0 && creative < kCreativeCount ? creative : 0];
}

// Words of an ad, in the ad's own units from its lower left corner (x, y, w, h), font size.
struct Words {
  Rect headline, tagline, action, badge;
  float headlineSize, taglineSize, actionSize, badgeSize;
};

Text* addText(Object& parent, const char* name, Rect r, float unit, float size, TextAnchor align, Color c) {
  Object* o = parent.engine().createObject(name, &parent);
  placeRect(*o, {0, 0}, {0, 0}, {0, 0}, Vec2{r.x, r.y} * unit, Vec2{r.w, r.h} * unit);
  auto* t = o->addComponent<Text>();
  t->fontSize = static_cast<int>(size * unit);
  t->alignment = align;
  t->color = c;
  t->wrap = false;
  t->raycastTarget = false;
  return t;
}

AdOverlay::View addWords(Object& ad, const Words& w, float unit) {
  AdOverlay::View out;
  out.headline = addText(ad, "AdHeadline", w.headline, unit, w.headlineSize, TextAnchor::MiddleLeft, kInk);
  out.tagline = addText(ad, "AdTagline", w.tagline, unit, w.taglineSize, TextAnchor::MiddleLeft, kInk);
  out.action = addText(ad, "AdAction", w.action, unit, w.actionSize, TextAnchor::MiddleCenter, kInk);
  addText(ad, "AdBadge", w.badge, unit, w.badgeSize, TextAnchor::MiddleCenter, Color{1, 1, 1, 1})->text = "Ad";
  return out;
}

void setWords(const AdOverlay::View& v, int creative, bool centred) {
  const Creative& c = kCreatives[creative];
  auto set = [&](Text* t, const char* text, bool centre) {
    if (t && t->text != text) {
      t->text = text;
      if (centre) t->alignment = TextAnchor::MiddleCenter;
      t->setVerticesDirty();
    }
  };
  set(v.headline.get(), c.headline, centred);
  set(v.tagline.get(), c.tagline, centred);
  set(v.action.get(), c.action, false);
}

void setSprite(Image* img, const std::string& id) {
  if (img && img->sprite.id() != id) {
    img->sprite = AssetRef{id};
    img->setVerticesDirty();
  }
}

void setActive(Object* o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}

// Anchors an element to the device's safe area, as a fraction of the screen.
void fitSafeArea(Object* o) {
  RectTransform* rt = o ? o->getComponent<RectTransform>() : nullptr;
  const Device& d = Device::current();
  if (!rt || d.screenWidth() <= 0 || d.screenHeight() <= 0) return;
  RectPx a = d.safeArea();
  float w = static_cast<float>(d.screenWidth()), h = static_cast<float>(d.screenHeight());
  Vec2 lo{a.x / w, a.y / h};
  Vec2 hi{(a.x + a.w) / w, (a.y + a.h) / h};
  if (rt->anchorMin().x == lo.x && rt->anchorMin().y == lo.y && rt->anchorMax().x == hi.x && rt->anchorMax().y == hi.y) return;
  rt->setAnchors(lo, hi);
  rt->sync();
}

}  // namespace

AdOverlay::~AdOverlay() = default;

void AdOverlay::build(Engine& engine) {
  Object* root = engine.createObject("AdOverlay");
  root->keepAcrossLoads();
  root->addComponent<Canvas>()->sortingOrder = kOverlaySortingOrder;
  placeRect(*root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  root_ = root;

  Object* banner = engine.createObject("AdBanner", root);
  placeRect(*banner, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {}, Vec2{320, 50} * kAdUnitToCanvas);
  Image* bannerArt = addImage(*banner, artId(AdFormat::Banner, 0));
  banner->addComponent<Button>()->addListener([this] { h_.click(AdFormat::Banner); });
  bannerView_ = addWords(*banner, {{54, 22, 180, 22}, {54, 5, 180, 16}, {238, 10, 74, 28}, {4, 37, 18, 9}, 16, 10, 12, 7},
           kAdUnitToCanvas);
  bannerView_.art = bannerArt;
  banner_ = banner;

  Object* mrec = engine.createObject("AdMRec", root);
  placeRect(*mrec, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, Vec2{300, 250} * kAdUnitToCanvas);
  Image* mrecArt = addImage(*mrec, artId(AdFormat::MRec, 0));
  mrec->addComponent<Button>()->addListener([this] { h_.click(AdFormat::MRec); });
  mrecView_ = addWords(*mrec, {{10, 58, 280, 28}, {10, 40, 280, 18}, {90, 12, 120, 26}, {8, 230, 26, 12}, 22, 12, 12, 8},
           kAdUnitToCanvas);
  mrecView_.art = mrecArt;
  mrec_ = mrec;

  // Full screen: a backdrop that swallows every pointer, the ad's art, its close button.
  Object* full = engine.createObject("AdFullScreen", root);
  placeRect(*full, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  fullBackdrop_ = addImage(*full, "", kCreatives[0].backdrop);
  // Nothing of the game under it takes keys or taps while it is up.
  if (UiSystem* ui = UiSystem::of(engine)) ui->setModal(full);
  full_ = full;
  Object* art = engine.createObject("AdArt", full);
  placeRect(*art, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {1080, 1920});
  Image* fullArt = addImage(*art, artId(AdFormat::Interstitial, 0));
  art->addComponent<Button>()->addListener([this] { h_.click(shown_.fullFormat); });
  fullView_ = addWords(*art, {{60, 580, 960, 130}, {60, 470, 960, 90}, {290, 232, 500, 130}, {40, 40, 90, 50}, 110, 56, 64, 40},
           1.f);
  fullView_.art = fullArt;
  // The close button and the countdown keep inside the screen's safe area (clear of a notch).
  Object* safe = engine.createObject("AdSafeArea", full);
  placeRect(*safe, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  safe_ = safe;
  Object* close = engine.createObject("AdClose", safe);
  placeRect(*close, {1, 1}, {1, 1}, {1, 1}, {-40, -60}, {120, 120});
  addImage(*close, "art/ads/close");
  close->addComponent<Button>()->addListener([this] { h_.close(); });
  close_ = close;
  Object* count = engine.createObject("AdCountdown", safe);
  placeRect(*count, {0, 1}, {0, 1}, {0, 1}, {40, -60}, {600, 120});
  auto* text = count->addComponent<Text>();
  text->fontSize = 56;
  text->color = kInk;
  text->alignment = TextAnchor::MiddleLeft;
  text->raycastTarget = false;
  text->wrap = false;
  countdown_ = count;
  countdownText_ = text;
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
  // A view shown last frame with the same creative already holds its art and words (nothing
  // else writes them): a banner stays up through a whole level.
  if (s.banner && !(shown_.banner && shown_.bannerCreative == s.bannerCreative)) {
    setSprite(bannerView_.art.get(), artId(AdFormat::Banner, s.bannerCreative));
    setWords(bannerView_, s.bannerCreative, false);
  }
  if (s.mrec && !(shown_.mrec && shown_.mrecCreative == s.mrecCreative)) {
    setSprite(mrecView_.art.get(), artId(AdFormat::MRec, s.mrecCreative));
    setWords(mrecView_, s.mrecCreative, true);
  }
  setActive(banner_.get(), s.banner);
  setActive(mrec_.get(), s.mrec);
  if (s.fullScreen) {
    setSprite(fullView_.art.get(), artId(s.fullFormat, s.fullCreative));
    setWords(fullView_, s.fullCreative, true);
    if (Image* bg = fullBackdrop_.get()) bg->color = kCreatives[s.fullCreative].backdrop;
    fitSafeArea(safe_.get());
  }
  setActive(full_.get(), s.fullScreen);
  setActive(close_.get(), s.fullScreen && s.closeButton);
  if (countdown_) {
    if (Text* t = countdownText_.get(); t && t->text != s.countdown) {
      t->text = s.countdown;
      t->setVerticesDirty();
    }
    setActive(countdown_.get(), s.fullScreen && !s.countdown.empty());
  }
  shown_ = s;
}

}  // namespace eng::ads
