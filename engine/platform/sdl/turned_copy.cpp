#include "engine/platform/sdl/turned_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng {

namespace {

constexpr size_t kMaxScaled = 16;       // scaled art kept at most (the character and some dust)
constexpr uint64_t kScaledKeepFrames = 2;  // a size not drawn in the last frames goes

// The turned picture's bounding box relative to the copy's corner, and the sine and cosine SDL
// turns by (SDLgfx_rotozoomSurfaceSizeTrig, for angles that are not a multiple of 90 degrees).
struct Turn {
  SDL_Rect box;
  double cosA, sinA;
};

Turn turnOf(int w, int h, double angle, SDL_FPoint center) {
  double rad = angle * (M_PI / 180.0);
  double s = std::sin(rad), c = std::cos(rad);
  auto turnX = [&](double x, double y) { return c * (x - center.x) - s * (y - center.y) + center.x; };
  auto turnY = [&](double x, double y) { return s * (x - center.x) + c * (y - center.y) + center.y; };
  const double xs[4] = {turnX(0.5, 0.5), turnX(w - 0.5, 0.5), turnX(0.5, h - 0.5), turnX(w - 0.5, h - 0.5)};
  const double ys[4] = {turnY(0.5, 0.5), turnY(w - 0.5, 0.5), turnY(0.5, h - 0.5), turnY(w - 0.5, h - 0.5)};
  int minx = static_cast<int>(std::floor(std::min(std::min(xs[0], xs[1]), std::min(xs[2], xs[3]))));
  int maxx = static_cast<int>(std::ceil(std::max(std::max(xs[0], xs[1]), std::max(xs[2], xs[3]))));
  int miny = static_cast<int>(std::floor(std::min(std::min(ys[0], ys[1]), std::min(ys[2], ys[3]))));
  int maxy = static_cast<int>(std::ceil(std::max(std::max(ys[0], ys[1]), std::max(ys[2], ys[3]))));
  return {{minx, miny, maxx - minx, maxy - miny}, c, -s};  // SDL turns clockwise: the sine reversed
}

// Where the turned picture of `src` (box as turnOf gives it) is worked out: rows [y0, y0 + h)
// and columns [x0, x0 + w) of it, into 32-bit pixels at `out`.
struct Part {
  uint8_t* out;
  int pitch, w, h, x0, y0;
};

// The part, smoothed; pixels the art does not reach stay as they are. The arithmetic is SDL's
// (transformSurfaceRGBA), byte by byte; a column's start is its row's start plus x0 steps.
template <bool FlipX, bool FlipY>
void turnPart(const SDL_Surface* src, const Part& part, const Turn& t, SDL_FPoint center) {
  const int isin = static_cast<int>(t.sinA * 65536.0), icos = static_cast<int>(t.cosA * 65536.0);
  const int cx = static_cast<int>(center.x * 65536.0), cy = static_cast<int>(center.y * 65536.0);
  constexpr int fpHalf = 1 << 15;
  const int sw = src->w - 1, sh = src->h - 1;
  const auto* pixels = static_cast<const uint8_t*>(src->pixels);
  const int pitch = src->pitch;
  const int x0 = part.x0, y0 = part.y0;
  for (int y = y0; y < y0 + part.h; ++y) {
    double srcX = (t.box.x + 0 + 0.5 - center.x);
    double srcY = (t.box.y + y + 0.5 - center.y);
    auto sdx = static_cast<uint32_t>(static_cast<int>((icos * srcX - isin * srcY) + cx - fpHalf));
    auto sdy = static_cast<uint32_t>(static_cast<int>((isin * srcX + icos * srcY) + cy - fpHalf));
    sdx += static_cast<uint32_t>(x0) * static_cast<uint32_t>(icos);
    sdy += static_cast<uint32_t>(x0) * static_cast<uint32_t>(isin);
    uint8_t* pc = part.out + (y - y0) * part.pitch;
    for (int x = 0; x < part.w; ++x, pc += 4, sdx += static_cast<uint32_t>(icos), sdy += static_cast<uint32_t>(isin)) {
      int dx = static_cast<int>(sdx) >> 16, dy = static_cast<int>(sdy) >> 16;
      if (FlipX) dx = sw - dx;
      if (FlipY) dy = sh - dy;
      if (dx <= -1 || dy <= -1 || dx >= sw || dy >= sh) continue;
      const uint8_t* row0 = pixels + pitch * dy + dx * 4;
      const uint8_t* row1 = row0 + pitch;
      // Four alike (clear surroundings, flat paint) blend to that pixel: each step adds 0.
      uint32_t p00, p01, p10, p11;
      std::memcpy(&p00, row0, 4), std::memcpy(&p01, row0 + 4, 4), std::memcpy(&p10, row1, 4), std::memcpy(&p11, row1 + 4, 4);
      if (p00 == p01 && p00 == p10 && p00 == p11) {
        std::memcpy(pc, &p00, 4);
        continue;
      }
      const uint8_t *c00 = row0, *c01 = row0 + 4, *c10 = row1, *c11 = row1 + 4;
      if (FlipX) std::swap(c00, c01), std::swap(c10, c11);
      if (FlipY) std::swap(c00, c10), std::swap(c01, c11);
      const int ex = static_cast<int>(sdx & 0xffff), ey = static_cast<int>(sdy & 0xffff);
      for (int k = 0; k < 4; ++k) {
        int t1 = ((((c01[k] - c00[k]) * ex) >> 16) + c00[k]) & 0xff;
        int t2 = ((((c11[k] - c10[k]) * ex) >> 16) + c10[k]) & 0xff;
        pc[k] = static_cast<uint8_t>((((t2 - t1) * ey) >> 16) + t1);
      }
    }
  }
}

}  // namespace

TurnedCopier::TurnedCopier(SDL_Renderer* renderer, StraightCopier* straight) : r_(renderer), straight_(straight) {
  // The steps are those of SDL 2.26's software renderer; another version turns its own way.
  SDL_version v{};
  SDL_GetVersion(&v);
  SDL_RendererInfo info{};
  software_ = v.major == 2 && v.minor == 26 && SDL_GetRendererInfo(r_, &info) == 0 && info.name &&
              std::strcmp(info.name, "software") == 0;
}

void TurnedCopier::nextFrame() {
  ++frame_;
  std::erase_if(scaled_, [this](const Scaled& s) { return s.lastUsed + kScaledKeepFrames < frame_; });
}

// The art at the copy's size, as SDL's software renderer makes it before turning: a plain copy
// when the size is the same, else SDL's linear stretch.
const SDL_Surface* TurnedCopier::scaled(const SDL_Surface* pixels, const SDL_Rect& src, int w, int h) {
  if (src.x == 0 && src.y == 0 && src.w == pixels->w && src.h == pixels->h && w == pixels->w && h == pixels->h)
    return pixels;
  for (Scaled& s : scaled_)
    if (s.from == pixels && SDL_RectEquals(&s.src, &src) && s.surface->w == w && s.surface->h == h) {
      s.lastUsed = frame_;
      return s.surface.get();
    }
  Scaled* slot = nullptr;
  if (scaled_.size() < kMaxScaled) {
    slot = &scaled_.emplace_back();
  } else {
    slot = &*std::min_element(scaled_.begin(), scaled_.end(),
                              [](const Scaled& a, const Scaled& b) { return a.lastUsed < b.lastUsed; });
  }
  if (!slot->surface || slot->surface->w != w || slot->surface->h != h)
    slot->surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  slot->from = nullptr;
  if (!slot->surface) return nullptr;
  SDL_Surface* out = slot->surface.get();
  if (src.w == w && src.h == h) {
    for (int y = 0; y < h; ++y)
      std::memcpy(static_cast<uint8_t*>(out->pixels) + y * out->pitch,
                  static_cast<const uint8_t*>(pixels->pixels) + (src.y + y) * pixels->pitch + src.x * 4, size_t(w) * 4);
  } else {
    SDL_Rect from = src, to{0, 0, w, h};
    if (SDL_SoftStretchLinear(const_cast<SDL_Surface*>(pixels), &from, out, &to) != 0) return nullptr;
  }
  slot->from = pixels;
  slot->src = src;
  slot->lastUsed = frame_;
  return out;
}

bool TurnedCopier::copy(SDL_Texture* texture, const SDL_Surface* pixels, const SDL_Rect& src, const SDL_FRect& dst,
                        double angle, SDL_RendererFlip flip) {
  if (!software_ || !pixels || pixels->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(pixels)) return false;
  // Multiples of 90 degrees take SDL's own quarter-turn path; no turn at all its plain copy.
  if (static_cast<int>(angle / 90) == angle / 90) return false;
  Uint32 format = 0;
  int tw = 0, th = 0;
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  if (SDL_QueryTexture(texture, &format, nullptr, &tw, &th) != 0 || format != SDL_PIXELFORMAT_ARGB8888 ||
      tw != pixels->w || th != pixels->h)
    return false;
  // An opaque texture is turned through a mask in SDL; only blended art is done here.
  if (SDL_GetTextureBlendMode(texture, &blend) != 0 || blend != SDL_BLENDMODE_BLEND) return false;
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(r_, &scaleX, &scaleY);
  SDL_Rect viewport{};
  SDL_RenderGetViewport(r_, &viewport);
  int outW = 0, outH = 0;
  if (scaleX != 1.f || scaleY != 1.f || viewport.x != 0 || viewport.y != 0 || SDL_GetRendererOutputSize(r_, &outW, &outH) != 0)
    return false;
  SDL_Rect from{0, 0, tw, th};
  if (!SDL_IntersectRect(&src, &from, &from)) return true;  // SDL draws nothing either

  // As SDL queues it: the corner and size cut to whole pixels, the centre in the float size.
  const SDL_Rect at{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w), static_cast<int>(dst.h)};
  const SDL_FPoint center{dst.w / 2.0f, dst.h / 2.0f};
  if (at.w <= 0 || at.h <= 0) return false;
  const Turn turn = turnOf(at.w, at.h, angle, center);
  if (turn.box.w <= 0 || turn.box.h <= 0) return false;

  // The part that lands on the target: inside the viewport and the clip rectangle.
  SDL_Rect onTarget{at.x + turn.box.x, at.y + turn.box.y, turn.box.w, turn.box.h};
  SDL_Rect bounds{0, 0, std::min(outW, viewport.w), std::min(outH, viewport.h)};
  if (SDL_RenderIsClipEnabled(r_)) {
    SDL_Rect clip{};
    SDL_RenderGetClipRect(r_, &clip);
    if (!SDL_IntersectRect(&clip, &bounds, &bounds)) return true;
  }
  SDL_Rect shown{};
  if (!SDL_IntersectRect(&onTarget, &bounds, &shown)) return true;

  const SDL_Surface* art = scaled(pixels, from, at.w, at.h);
  if (!art) return false;
  if (!window_ || windowW_ < shown.w || windowH_ < shown.h) {
    int w = std::max(windowW_, shown.w), h = std::max(windowH_, shown.h);
    window_.reset(SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h));
    windowW_ = window_ ? w : 0;
    windowH_ = window_ ? h : 0;
    if (!window_) return false;
    SDL_SetTextureBlendMode(window_.get(), SDL_BLENDMODE_BLEND);
  }
  SDL_Rect local{0, 0, shown.w, shown.h};
  void* out = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(window_.get(), &local, &out, &pitch) != 0) return false;  // waits for copies queued from it
  // The pixels the turn leaves (outside the art) are clear, as in SDL's new surface.
  for (int y = 0; y < shown.h; ++y) std::memset(static_cast<uint8_t*>(out) + y * pitch, 0, size_t(shown.w) * 4);
  const Part part{static_cast<uint8_t*>(out), pitch, shown.w, shown.h, shown.x - onTarget.x, shown.y - onTarget.y};
  const bool fx = flip & SDL_FLIP_HORIZONTAL, fy = flip & SDL_FLIP_VERTICAL;
  if (fx && fy)
    turnPart<true, true>(art, part, turn, center);
  else if (fx)
    turnPart<true, false>(art, part, turn, center);
  else if (fy)
    turnPart<false, true>(art, part, turn, center);
  else
    turnPart<false, false>(art, part, turn, center);
  SDL_UnlockTexture(window_.get());
  Uint8 r = 255, g = 255, b = 255, a = 255;
  SDL_GetTextureColorMod(texture, &r, &g, &b);
  SDL_GetTextureAlphaMod(texture, &a);
  SDL_SetTextureColorMod(window_.get(), r, g, b);
  SDL_SetTextureAlphaMod(window_.get(), a);
  if (!straight_ || !straight_->copy(window_.get(), local, shown)) SDL_RenderCopy(r_, window_.get(), &local, &shown);
  return true;
}

}  // namespace eng
