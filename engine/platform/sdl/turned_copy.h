#pragma once
// A turned copy on SDL's software renderer, worked out here to the same pixel as
// SDL_RenderCopyExF makes it, but cheaper: SDL scales the art to the copy's size, turns the whole
// of it into a new surface and blends that; here the scaled art is kept while its size holds (a
// spinning sprite keeps its size), only the part of the turned picture that lands on the target
// is worked out, and nothing is allocated in a steady frame.
//
// The steps follow SDL 2.26's software renderer (SW_RenderCopyEx and SDLgfx_rotateSurface): the
// scaled art is SDL's own SDL_SoftStretchLinear, the blend is SDL's own blit; only the turn is
// done here, in the same fixed-point arithmetic. Tests draw both ways and compare every pixel.

#include <cstdint>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/platform/sdl/painter.h"
#include "engine/platform/sdl/straight_copy.h"

namespace eng {

class TurnedCopier {
 public:
  // The renderer must outlive the copier, and `straight` (when given: the turned part is blended
  // through it where it can) too.
  explicit TurnedCopier(SDL_Renderer* renderer, StraightCopier* straight = nullptr);

  // Whether the renderer is SDL 2.26's software one (others turn copies their own way, and
  // copy() leaves them to SDL).
  bool active() const { return software_; }

  // Draws what SDL_RenderCopyExF(renderer, texture, &src, &dst, angle, nullptr, flip) draws, with
  // the texture's blend mode and colours as set; `pixels` are the texture's own pixels
  // (ARGB8888) and must stay unchanged while the copier lives. False (nothing drawn) when this
  // renderer, texture or angle is one it does not reproduce: the caller copies through SDL.
  bool copy(SDL_Texture* texture, const SDL_Surface* pixels, const SDL_Rect& src, const SDL_FRect& dst, double angle,
            SDL_RendererFlip flip);

  // A new frame: scaled art not used for a while goes.
  void nextFrame();

 private:
  struct Scaled {
    const SDL_Surface* from = nullptr;
    SDL_Rect src{};
    SurfacePtr surface;  // src of `from` at the copy's size
    uint64_t lastUsed = 0;
  };
  const SDL_Surface* scaled(const SDL_Surface* pixels, const SDL_Rect& src, int w, int h);

  SDL_Renderer* r_;
  StraightCopier* straight_;
  bool software_ = false;
  TexturePtr window_;  // the turned picture's part on the target, blended through SDL
  int windowW_ = 0, windowH_ = 0;
  std::vector<Scaled> scaled_;
  uint64_t frame_ = 0;
};

}  // namespace eng
