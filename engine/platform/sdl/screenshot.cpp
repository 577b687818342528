#include <cstdlib>
#include <memory>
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
// The software renderer keeps whole frames in memory and works in 32-bit fixed point; past these
// a picture is refused rather than risked.
constexpr int kMaxShotSide = 8192;
constexpr long long kMaxShotPixels = 8192LL * 4096LL;
}  // namespace

bool renderScreenshot(Engine& engine, const std::filesystem::path& png, int w, int h, std::string* why) {
  auto fail = [why](const std::string& reason) {
    Log::error("Screenshot: " + reason);
    if (why) *why = reason;
    return false;
  };
  if (w <= 0 || h <= 0 || w > kMaxShotSide || h > kMaxShotSide || static_cast<long long>(w) * h > kMaxShotPixels) {
    return fail("cannot draw " + std::to_string(w) + "x" + std::to_string(h) + " pixels (at most " +
                std::to_string(kMaxShotSide) + " a side and " + std::to_string(kMaxShotPixels / 1000000) +
                " million in all)");
  }
  // Nothing here needs a display; keep SDL from looking for one later in this process.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");

  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) return fail(std::string("no surface: ") + SDL_GetError());
  {
    // The painter's textures belong to the renderer, so they go first.
    std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> r(SDL_CreateSoftwareRenderer(surface.get()),
                                                             SDL_DestroyRenderer);
    if (!r) return fail(std::string("no software renderer: ") + SDL_GetError());
    installFontMeasurer();
    if (UiSystem* ui = UiSystem::of(engine)) ui->draw(engine);  // draw list with the real metrics
    Renderer::of(engine);
    Painter painter(r.get(), /*stillPicture=*/true, surface.get());
    painter.drawFrame(engine, w, h, /*collect=*/true);
    SDL_RenderFlush(r.get());
  }

  bool ok = true;
  if (IMG_SavePNG(surface.get(), png.string().c_str()) != 0)
    ok = fail("cannot write " + png.string() + ": " + IMG_GetError());
  return ok;
}

}  // namespace eng
