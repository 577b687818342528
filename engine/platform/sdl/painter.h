#pragma once
// Turns a frame into pixels on an SDL renderer: the world draw items through the main camera,
// then the UI draw list on top. Art is rasterised once per (asset id, pixel size step) and text
// once per (text, scale); both are kept as textures of this renderer.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <SDL2/SDL.h>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace eng {

struct UiDrawItem;

class Painter {
 public:
  // The renderer must outlive the painter.
  explicit Painter(SDL_Renderer* renderer);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Draws into a target of w x h (logical) pixels. `collect`: gather the world items now instead
  // of using those of the last frame's drawing point.
  void drawFrame(Engine& engine, int w, int h, bool collect = false);

  // A texture of the art for an asset id, rasterised for about `pixels` on screen; null (with a
  // warning once) when the file is missing or unreadable.
  SDL_Texture* art(const std::string& id, Vec2 pixels);

 private:
  void drawWorld(Engine& engine, int w, int h, bool collect);
  void drawUi(Engine& engine, int w, int h);
  SDL_Texture* text(const UiDrawItem& item, float sx, float sy);

  SDL_Renderer* r_;
  std::map<std::pair<std::string, int>, SDL_Texture*> art_;
  std::set<std::string> warned_;
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    uint64_t lastUsed = 0;
  };
  std::map<std::string, TextEntry> text_;
  uint64_t frame_ = 0;
};

}  // namespace eng
