#include <cstdlib>
#include <system_error>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/core/log.h"
#include "engine/platform/sdl/fonts.h"
#include "engine/platform/sdl/painter.h"
#include "engine/platform/sdl/window.h"
#include "engine/render/render.h"
#include "engine/ui/ui_system.h"

namespace eng {

namespace {
constexpr int kMaxShotSide = 16384;
}

bool renderScreenshot(Engine& engine, const std::filesystem::path& png, int w, int h) {
  if (w <= 0 || h <= 0 || w > kMaxShotSide || h > kMaxShotSide) {
    Log::error("Screenshot: bad size " + std::to_string(w) + "x" + std::to_string(h));
    return false;
  }
  // Nothing here needs a display; keep SDL from looking for one later in this process.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    Log::error(std::string("Screenshot: no surface: ") + SDL_GetError());
    return false;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    Log::error(std::string("Screenshot: no software renderer: ") + SDL_GetError());
    SDL_FreeSurface(surface);
    return false;
  }
  installFontMeasurer();
  if (UiSystem* ui = UiSystem::of(engine)) ui->draw(engine);  // draw list with the real metrics
  Renderer::of(engine);
  {
    Painter painter(r);
    painter.drawFrame(engine, w, h, /*collect=*/true);
    SDL_RenderFlush(r);
  }
  SDL_DestroyRenderer(r);

  bool ok = true;
  if (IMG_SavePNG(surface, png.string().c_str()) != 0) {
    Log::error("Screenshot: cannot write " + png.string() + ": " + IMG_GetError());
    ok = false;
  }
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace eng
