#include "engine/platform/sdl/straight_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define VEGGO_BLEND_SSE2 1
#endif

namespace eng {

namespace {

#ifdef VEGGO_BLEND_SSE2
// One pixel blended as SDL's MMX blitter for per-pixel alpha does it (BlitRGBtoRGBPixelAlphaMMX):
// clear leaves the target, opaque replaces it, else each colour is (s * a >> 8) + (d * (255 - a)
// >> 8) and alpha (a * 255 >> 8) + (d * (255 - a) >> 8), each part rounded down on its own.
inline uint32_t blendPixel(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t sc = shift == 24 ? 255 : s >> shift & 0xFF, dc = d >> shift & 0xFF;
    out |= (((sc * a) >> 8) + ((dc * (255 - a)) >> 8)) << shift;
  }
  return out;
}

// A row of n pixels blended over the target's, four at a time with the same arithmetic in
// 16-bit lanes; four clear ones are skipped, four opaque ones copied.
void blendRow(uint32_t* dst, const uint32_t* src, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaLane = _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0);
  const __m128i all255 = _mm_set1_epi16(0xFF);
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    const __m128i sa = _mm_and_si128(s, alphaMask);
    const __m128i clear = _mm_cmpeq_epi32(sa, zero), opaque = _mm_cmpeq_epi32(sa, alphaMask);
    const int clearBits = _mm_movemask_epi8(clear), opaqueBits = _mm_movemask_epi8(opaque);
    if (clearBits == 0xFFFF) continue;
    if (opaqueBits == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), s);
      continue;
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    auto half = [&](__m128i s16, __m128i d16) {
      // Each pixel's alpha in its four lanes; the source's own alpha lane is weighed by 255.
      __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
      __m128i m = _mm_or_si128(a16, alphaLane), inv = _mm_xor_si128(a16, all255);
      return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, m), 8), _mm_srli_epi16(_mm_mullo_epi16(d16, inv), 8));
    };
    __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                                   half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
    out = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
    out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), out);
  }
  for (; x < n; ++x) dst[x] = blendPixel(src[x], dst[x]);
}
#endif

}  // namespace

StraightCopier::StraightCopier(SDL_Renderer* renderer, SDL_Surface* target) : r_(renderer), target_(target) {
  // The steps are those of SDL 2.26's software renderer; another version may copy its own way.
  SDL_version v{};
  SDL_GetVersion(&v);
  SDL_RendererInfo info{};
  active_ = target_ && v.major == 2 && v.minor == 26 && SDL_GetRendererInfo(r_, &info) == 0 && info.name &&
            std::strcmp(info.name, "software") == 0 && target_->format->format == SDL_PIXELFORMAT_ARGB8888 &&
            !SDL_MUSTLOCK(target_);
#ifdef VEGGO_BLEND_SSE2
  // SDL blends per-pixel alpha with its MMX blitter where the processor has MMX (and no 3DNow!,
  // which has a blitter of its own); elsewhere blending is left to SDL.
  blends_ = active_ && SDL_HasMMX() && !SDL_Has3DNow();
#endif
}

bool StraightCopier::copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_Rect& dst) {
  if (!active_ || src.w != dst.w || src.h != dst.h || src.w <= 0 || src.h <= 0) return false;
  Uint32 format = 0;
  int access = 0, tw = 0, th = 0;
  if (SDL_QueryTexture(texture, &format, &access, &tw, &th) != 0 || format != SDL_PIXELFORMAT_ARGB8888 ||
      access != SDL_TEXTUREACCESS_STREAMING)
    return false;
  if (src.x < 0 || src.y < 0 || src.x + src.w > tw || src.y + src.h > th) return false;
  // Untinted, opaque (SDL copies the bytes as they are) or blended by its alpha.
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  Uint8 r = 0, g = 0, b = 0, a = 0;
  if (SDL_GetTextureBlendMode(texture, &blend) != 0 ||
      !(blend == SDL_BLENDMODE_NONE || (blend == SDL_BLENDMODE_BLEND && blends_)))
    return false;
  if (SDL_GetTextureColorMod(texture, &r, &g, &b) != 0 || SDL_GetTextureAlphaMod(texture, &a) != 0 ||
      (r & g & b & a) != 255)
    return false;
  // The renderer must draw into the target (not into a texture) one to one, from its corner.
  if (SDL_GetRenderTarget(r_)) return false;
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
  for (int y = 0; y < shown.h; ++y) {
    uint8_t* row = to + size_t(y) * size_t(target_->pitch);
    const uint8_t* in = from + size_t(y) * size_t(pitch);
#ifdef VEGGO_BLEND_SSE2
    if (blend == SDL_BLENDMODE_BLEND) {
      blendRow(reinterpret_cast<uint32_t*>(row), reinterpret_cast<const uint32_t*>(in), shown.w);
      continue;
    }
#endif
    std::memcpy(row, in, size_t(shown.w) * 4);
  }
  SDL_UnlockTexture(texture);
  return true;
}

}  // namespace eng
