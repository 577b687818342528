#include "game/ScreenKeys.h"

#include <cmath>
#include <limits>
#include <span>

#include "engine/core/log.h"
#include "engine/ui/ui_system.h"
#include "game/economy/PageScrollRect.h"
#include "game/economy/SkinSelector.h"

namespace veggo {

namespace {

constexpr float kRingMargin = 18.f;  // canvas units around the button

bool pressed(eng::Input& in, std::span<const eng::KeyId> keys) {
  for (eng::KeyId k : keys)
    if (in.pressedThisFrame(k)) return true;
  return false;
}

using eng::keyId;

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

eng::Vec2 centreOf(const eng::Interactive& w) {
  auto* rt = w.object().getComponent<eng::RectTransform>();
  return rt ? rt->worldRect().center() : eng::Vec2{};
}

bool isUnder(const eng::Object& o, const eng::Object& ancestor) {
  for (const eng::Object* p = &o; p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

}  // namespace

const std::vector<std::string>& ScreenKeys::MainButtons() {
  // On top first: a panel's button before the screen under it.
  static const std::vector<std::string> kMain = {
      "closeNewGetPanelButton", "KickButton",          "MenuButton", "tapToContinueOrange", "tapToContinue",
      "LevelFail/Buttons/continueButton"};
  return kMain;
}

const std::vector<std::string>& ScreenKeys::BackButtons() {
  static const std::vector<std::string> kBack = {"closeNewGetPanelButton", "closeSkinPanelButton", "noContinueButton"};
  return kBack;
}

void ScreenKeys::sceneUnloaded(eng::Engine&) {
  focus_ = nullptr;
  ring_ = nullptr;
}

void ScreenKeys::reachable(eng::Engine& engine, std::vector<eng::Interactive*>& out) const {
  out.clear();
  for (eng::Interactive* w : engine.findComponents<eng::Interactive>())
    if (w->isInteractable() && !w->object().keptAcrossLoads()) out.push_back(w);
  if (auto* ui = eng::UiSystem::of(engine)) ui->keepReachable(engine, out);
}

eng::Interactive* ScreenKeys::firstOf(eng::Engine& engine, const std::vector<std::string>& names) const {
  std::vector<eng::Interactive*> all;
  reachable(engine, all);
  for (const std::string& n : names) {
    const bool byPath = n.find('/') != std::string::npos;
    for (eng::Interactive* w : all)
      if (byPath ? endsWith(w->object().path(), "/" + n) : w->object().name() == n) return w;
  }
  return nullptr;
}

void ScreenKeys::input(eng::Engine& engine) {
  eng::UiSystem* ui = eng::UiSystem::of(engine);
  if (!ui) return;
  eng::Input& in = engine.input();
  if (ui->pointerUsedThisFrame()) dropFocus();  // a finger is on the screen: no ring
  if (in.keysHeldBack()) return;                // a full-screen ad has the keys
  keepFocusInReach(engine);
  // Key numbers worked out when this is compiled (constants: a call in an argument list would
  // look each name up at run time, every frame).
  static constexpr eng::KeyId kConfirm[] = {keyId("Space"), keyId("Return"), keyId("GamepadA")};
  static constexpr eng::KeyId kBack[] = {keyId("Escape"), keyId("GamepadB")};
  static constexpr eng::KeyId kLeft[] = {keyId("Left"), keyId("GamepadLeft")};
  static constexpr eng::KeyId kRight[] = {keyId("Right"), keyId("GamepadRight")};
  static constexpr eng::KeyId kUp[] = {keyId("Up"), keyId("GamepadUp")};
  static constexpr eng::KeyId kDown[] = {keyId("Down"), keyId("GamepadDown")};
  if (pressed(in, kConfirm)) confirm(engine);
  if (pressed(in, kBack)) back(engine);
  if (pressed(in, kLeft)) move(engine, Dir::Left);
  if (pressed(in, kRight)) move(engine, Dir::Right);
  if (pressed(in, kUp)) move(engine, Dir::Up);
  if (pressed(in, kDown)) move(engine, Dir::Down);
  placeRing(engine);
}

void ScreenKeys::confirm(eng::Engine& engine) {
  eng::UiSystem* ui = eng::UiSystem::of(engine);
  if (focus_) {
    eng::Ref<eng::Interactive> w = focus_;
    if (!ui->pressIfReachable(engine, *w)) dropFocus();  // covered meanwhile: the ring goes
    return;
  }
  if (eng::Interactive* w = firstOf(engine, MainButtons())) ui->pressIfReachable(engine, *w);
}

void ScreenKeys::back(eng::Engine& engine) {
  if (eng::Interactive* w = firstOf(engine, BackButtons())) {
    dropFocus();
    eng::UiSystem::of(engine)->pressIfReachable(engine, *w);
    return;
  }
  if (eng::Object* title = engine.findByName("Title", false); title && title->activeInHierarchy()) engine.requestQuit();
}

void ScreenKeys::move(eng::Engine& engine, Dir d) {
  std::vector<eng::Interactive*> all;
  reachable(engine, all);
  if (all.empty()) return;
  eng::Interactive* from = focus_.get();
  if (!from || std::find(all.begin(), all.end(), from) == all.end()) {
    // The first arrow brings the ring up on the screen's main button, or the one nearest the
    // middle of the screen.
    eng::Interactive* main = firstOf(engine, MainButtons());
    focus_ = main ? main : nearest(all, middleOfScreen(engine));
    return;
  }
  const eng::Vec2 f = centreOf(*from);
  eng::Interactive* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (eng::Interactive* w : all) {
    if (w == from) continue;
    eng::Vec2 v = centreOf(*w) - f;
    // Along the way asked for, and off it counting double: the row or column first.
    float along = d == Dir::Right ? v.x : d == Dir::Left ? -v.x : d == Dir::Up ? v.y : -v.y;
    float across = d == Dir::Left || d == Dir::Right ? std::fabs(v.y) : std::fabs(v.x);
    if (along <= 1.f || across > 2.f * along) continue;  // within a wide cone that way
    float score = along + 2.f * across;
    if (score < bestScore) bestScore = score, best = w;
  }
  // At the edge of a skin page, left and right go on to the next page.
  if ((d == Dir::Left || d == Dir::Right) && turnPage(d)) return;
  if (best) focus_ = best;
}

bool ScreenKeys::turnPage(Dir d) {
  SkinSelector* s = SkinSelector::Find();
  eng::Interactive* from = focus_.get();
  if (!s || !from || !s->_pageScrollRect) return false;
  int page = -1;
  for (size_t p = 0; p < s->pageList.size(); ++p)
    if (s->pageList[p] && isUnder(from->object(), *s->pageList[p])) page = static_cast<int>(p);
  if (page < 0) return false;
  // Only at the page's edge: a button further that way on this page comes first.
  eng::Object& pageObj = *s->pageList[page];
  const eng::Vec2 f = centreOf(*from);
  for (eng::Object* k : pageObj.children()) {
    auto* b = k->getComponent<eng::Button>();
    if (!b || !k->activeSelf()) continue;
    eng::Vec2 v = centreOf(*b) - f;
    if (std::fabs(v.y) < 1.f && (d == Dir::Right ? v.x > 1.f : v.x < -1.f)) return false;
  }
  const int next = page + (d == Dir::Right ? 1 : -1);
  if (next < 0 || next >= static_cast<int>(s->pageList.size()) || !s->pageList[next]) return true;  // no page there
  // The same row on the next page, at its near end; the page is not in place yet, so by layout.
  float fromY = 0;
  for (eng::Object* k : pageObj.children())
    if (isUnder(from->object(), *k)) fromY = k->transform().localPosition().y;
  eng::Object* pick = nullptr;
  float bestDy = std::numeric_limits<float>::max(), bestX = 0;
  for (eng::Object* k : s->pageList[next]->children()) {
    if (!k->activeSelf() || !k->getComponent<eng::Button>()) continue;
    eng::Vec3 p = k->transform().localPosition();
    float dy = std::fabs(p.y - fromY);
    bool nearer = d == Dir::Right ? p.x < bestX : p.x > bestX;
    if (dy < bestDy - 1.f || (std::fabs(dy - bestDy) <= 1.f && nearer)) bestDy = dy, bestX = p.x, pick = k;
  }
  if (!pick) return true;
  s->_pageScrollRect->movePageTo(next, true);
  eng::Interactive* target = pick->getComponent<eng::Button>();
  // A locked look's cover takes the press: the ring goes on the cover, as the finger would.
  for (eng::Object* c : pick->children())
    if (auto* cover = c->getComponent<eng::Button>(); cover && c->activeSelf()) target = cover;
  focus_ = target;
  return true;
}

eng::Interactive* ScreenKeys::nearest(const std::vector<eng::Interactive*>& among, eng::Vec2 p) {
  eng::Interactive* best = nullptr;
  float bestD = std::numeric_limits<float>::max();
  for (eng::Interactive* w : among) {
    float d = (centreOf(*w) - p).length();
    if (d < bestD) bestD = d, best = w;
  }
  return best;
}

eng::Vec2 ScreenKeys::middleOfScreen(eng::Engine& engine) {
  for (eng::Canvas* c : engine.findComponents<eng::Canvas>())
    if (auto* rt = c->object().getComponent<eng::RectTransform>(); rt && !c->object().parent())
      return rt->worldRect().center();
  return {540, 960};
}

void ScreenKeys::keepFocusInReach(eng::Engine& engine) {
  eng::Interactive* w = focus_.get();
  if (!w) return;
  std::vector<eng::Interactive*> one{w};
  if (w->isInteractable()) eng::UiSystem::of(engine)->keepReachable(engine, one);
  if (!one.empty()) return;
  // A panel came over it, or its screen went: the ring goes, so a key cannot press what the
  // player no longer sees; the next arrow brings it up again (a page still sliding in keeps it).
  if (w->isInteractable() && w->object().activeInHierarchy() && pageSliding()) return;
  dropFocus();
}

bool ScreenKeys::pageSliding() {
  SkinSelector* s = SkinSelector::Find();
  return s && s->_pageScrollRect && s->_pageScrollRect->snapTwn.valid();
}

void ScreenKeys::dropFocus() {
  focus_ = nullptr;
  if (ring_ && ring_->activeSelf()) ring_->setActive(false);
}

void ScreenKeys::placeRing(eng::Engine& engine) {
  if (!ring_) ring_ = engine.findByName("FocusRing");
  eng::Object* ring = ring_.get();
  if (!ring) return;
  eng::Interactive* w = focus_.get();
  if (!w || !w->object().activeInHierarchy()) {
    if (w) focus_ = nullptr;
    if (ring->activeSelf()) ring->setActive(false);
    return;
  }
  auto* rt = ring->getComponent<eng::RectTransform>();
  auto* target = w->object().getComponent<eng::RectTransform>();
  auto* parent = ring->parent() ? ring->parent()->getComponent<eng::RectTransform>() : nullptr;
  if (!rt || !target || !parent) return;
  eng::Rect r = target->worldRect();
  eng::Rect p = parent->worldRect();
  rt->setAnchors({0, 0}, {0, 0});
  rt->setPivot({0.5f, 0.5f});
  rt->setSizeDelta(r.size() + eng::Vec2{2 * kRingMargin, 2 * kRingMargin});
  rt->setAnchoredPosition(r.center() - p.min());
  if (!ring->activeSelf()) ring->setActive(true);
}

}  // namespace veggo
