/*
 * Picks random motion and colour once, then applies the same step on every frame until the piece
 * has fallen far enough. The spin values are whole degrees, while drift and fall are fractions of
 * a world unit. A higher frame rate therefore makes a piece fall faster.
 */
#include "game/props/Kami.h"

#include "engine/render/render.h"
#include "engine/ui/graphic.h"

namespace veggo {

namespace {
constexpr float kRemoveBelowY = -20.f;
constexpr float kDepth = 1.f;
}  // namespace

eng::Color Kami::colorFor(int draw) {
  switch (draw) {
    case 0: return {1, 0, 0, 1};
    case 1: return {0, 0, 1, 1};
    case 2: return {0, 1, 1, 1};
    case 3: return {0, 1, 0, 1};
    case 4: return {1, 235.f / 255.f, 4.f / 255.f, 1};
    case 5: return {1, 1, 1, 1};
    case 6: return {1, 0, 1, 1};
    // A draw outside 0 to 6 gives white, the same as draw 5.
    default: return {1, 1, 1, 1};
  }
}

void Kami::onFirstFrame() {
  transform().setLocalScale({2, 2, 1});
  auto& rnd = engine().random();
  x = rnd.range(-10, 10);
  y = rnd.range(-10, 10);
  z = rnd.range(-10, 10);
  rndX = rnd.range(-0.07f, 0.08f);
  rndY = rnd.range(0.1f, 0.2f);
  applyColor(colorFor(rnd.range(0, 7)));
}

void Kami::applyColor(eng::Color c) {
  // A piece drawn as an interface image or as a world sprite; either takes the colour.
  if (auto* img = object().getComponent<eng::Image>()) img->color = c;
  if (auto* sprite = object().getComponent<eng::SpriteRenderer>()) sprite->color = c;
}

void Kami::onFrame() {
  eng::Transform& t = transform();
  // Multiplying on the right turns the piece about its own, already turned axes.
  t.setLocalRotation(t.localRotation() * eng::Quat::euler(static_cast<float>(x), static_cast<float>(y),
                                                         static_cast<float>(z)));
  const eng::Vec3 p = t.position();
  t.setPosition({p.x + rndX, p.y - rndY, kDepth});
  // From y = 0, a fall of 0.2 per frame gets here after about 100 frames.
  if (t.position().y < kRemoveBelowY) engine().destroy(&object());
}

}  // namespace veggo
