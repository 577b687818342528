#pragma once
// A one-to-one copy on SDL's software renderer written straight into the surface it draws into,
// to the same pixel as SDL_RenderCopy makes it, where SDL is slow: an opaque copy (SDL moves it
// eight bytes at a time unless both ends are 16-byte aligned, two to four times slower than the
// C library's copy of each row) and, on x86-64, a copy blended by the art's alpha (SDL's MMX
// blitter goes pixel by pixel; here four at a time, with the same arithmetic, four clear ones
// skipped and four opaque ones copied).
//
// The texture must be a streaming one (its pixels are read through SDL_LockTexture, which on the
// software renderer hands out the texture's own surface). Anything else is left to SDL: other
// renderers and SDL versions, tints, other blend modes, flips, scaling, a scaled renderer or a
// viewport off the origin. Tests draw both ways and compare every pixel.

#include <SDL2/SDL.h>

namespace eng {

class StraightCopier {
 public:
  // `target`: the surface the renderer draws into (the one given to SDL_CreateSoftwareRenderer),
  // or null when unknown (nothing is then done here). Both must outlive the copier.
  StraightCopier(SDL_Renderer* renderer, SDL_Surface* target);

  // Whether copies can be done here at all (SDL 2.26's software renderer onto a known surface).
  bool active() const { return active_; }
  // Whether copies blended by the art's alpha are done here too.
  bool blends() const { return blends_; }

  // Draws what SDL_RenderCopy(renderer, texture, &src, &dst) draws, with the texture's blend
  // mode and colours as set. False (nothing drawn) when this is not a copy done here: the caller
  // copies through SDL.
  bool copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_Rect& dst);

 private:
  SDL_Renderer* r_;
  SDL_Surface* target_;
  bool active_ = false;
  bool blends_ = false;  // blended copies too
};

}  // namespace eng
