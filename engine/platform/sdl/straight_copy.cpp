#include "engine/platform/sdl/straight_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace eng {

StraightCopier::StraightCopier(SDL_Renderer* renderer, SDL_Surface* target) : r_(renderer), target_(target) {
  // The steps are those of SDL 2.26's software renderer; another version may copy its own way.
  SDL_version v{};
  SDL_GetVersion(&v);
  SDL_RendererInfo info{};
  active_ = target_ && v.major == 2 && v.minor == 26 && SDL_GetRendererInfo(r_, &info) == 0 && info.name &&
            std::strcmp(info.name, "software") == 0 && target_->format->format == SDL_PIXELFORMAT_ARGB8888 &&
            !SDL_MUSTLOCK(target_);
}

bool StraightCopier::copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_Rect& dst) {
  if (!active_ || src.w != dst.w || src.h != dst.h || src.w <= 0 || src.h <= 0) return false;
  Uint32 format = 0;
  int access = 0, tw = 0, th = 0;
  if (SDL_QueryTexture(texture, &format, &access, &tw, &th) != 0 || format != SDL_PIXELFORMAT_ARGB8888 ||
      access != SDL_TEXTUREACCESS_STREAMING)
    return false;
  if (src.x < 0 || src.y < 0 || src.x + src.w > tw || src.y + src.h > th) return false;
  // Opaque and untinted: SDL copies the bytes as they are (its plain copy blitter).
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  Uint8 r = 0, g = 0, b = 0, a = 0;
  if (SDL_GetTextureBlendMode(texture, &blend) != 0 || blend != SDL_BLENDMODE_NONE) return false;
  if (SDL_GetTextureColorMod(texture, &r, &g, &b) != 0 || SDL_GetTextureAlphaMod(texture, &a) != 0 ||
      (r & g & b & a) != 255)
    return false;
  // The renderer must draw into the target one to one, from its corner.
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(r_, &scaleX, &scaleY);
  int outW = 0, outH = 0;
  SDL_Rect viewport{};
  SDL_RenderGetViewport(r_, &viewport);
  if (scaleX != 1.f || scaleY != 1.f || viewport.x != 0 || viewport.y != 0 ||
      SDL_GetRendererOutputSize(r_, &outW, &outH) != 0 || outW != target_->w || outH != target_->h)
    return false;

  // What lands: inside the viewport and the clip rectangle (SDL's blit cuts the source alike).
  SDL_Rect bounds{0, 0, std::min(outW, viewport.w), std::min(outH, viewport.h)}, shown{};
  if (SDL_RenderIsClipEnabled(r_)) {
    SDL_Rect clip{};
    SDL_RenderGetClipRect(r_, &clip);
    if (!SDL_IntersectRect(&clip, &bounds, &bounds)) return true;
  }
  if (!SDL_IntersectRect(&dst, &bounds, &shown)) return true;
  void* pixels = nullptr;
  int pitch = 0;
  // Copies queued before this one land first; the lock then hands out the texture's own pixels.
  SDL_RenderFlush(r_);
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
  const auto* from = static_cast<const uint8_t*>(pixels) + size_t(src.y + shown.y - dst.y) * size_t(pitch) +
                     size_t(src.x + shown.x - dst.x) * 4;
  auto* to = static_cast<uint8_t*>(target_->pixels) + size_t(shown.y) * size_t(target_->pitch) + size_t(shown.x) * 4;
  for (int y = 0; y < shown.h; ++y)
    std::memcpy(to + size_t(y) * size_t(target_->pitch), from + size_t(y) * size_t(pitch), size_t(shown.w) * 4);
  SDL_UnlockTexture(texture);
  return true;
}

}  // namespace eng
