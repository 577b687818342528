#pragma once
// A PNG read back for checks on what was drawn: 32-bit ARGB pixels, y counted from the top.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdint>
#include <filesystem>

#include "engine/platform/sdl/painter.h"
#include "engine/render/render.h"

namespace testing_support {

struct Picture {
  eng::SurfacePtr s;  // empty when the file could not be read
  explicit Picture(const std::filesystem::path& p) {
    if (SDL_Surface* raw = IMG_Load(p.c_str())) {
      s.reset(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0));
      SDL_FreeSurface(raw);
    }
  }
  // The pixel's colour without alpha, 0xRRGGBB.
  uint32_t rgb(int x, int y) const {
    return static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFFu;
  }
  eng::Color32 at(int x, int y) const {
    Uint32 px = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    Uint8 r, g, b, a;
    SDL_GetRGBA(px, s->format, &r, &g, &b, &a);
    return {r, g, b, a};
  }
  // y counted from the bottom, like canvas units.
  eng::Color32 atFromBottom(int x, int y) const { return at(x, s->h - 1 - y); }
};

}  // namespace testing_support
