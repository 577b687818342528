#include "engine/platform/sdl/painter.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

#include <SDL2/SDL_image.h>

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/platform/sdl/fonts.h"
#include "engine/platform/sdl/straight_copy.h"
#include "engine/platform/sdl/turned_copy.h"
#include "engine/render/assets.h"
#include "engine/render/render.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace eng {

namespace {

constexpr float kMaxArtPixels = 2048.f;
constexpr uint64_t kArtKeepFrames = 600;  // exact-size art unused for about 10 s goes
constexpr uint64_t kTextKeepFrames = 300;  // unused text textures go after about 5 s
const Color kNoCameraBackground{0.1f, 0.1f, 0.12f, 1.f};
// The software triangle filler works in 32-bit fixed point: texel coordinate times twice the
// area (in half pixels) must stay well inside an int, so big textured triangles are cut up.
constexpr double kMaxTexelArea = 1 << 29;
// Textures smaller than this are not worth knowing the opaque part of: they hide little.
constexpr int kMinCoverPixels = 128 * 128;

SDL_Color sdlColor(Color32 c) { return {c.r, c.g, c.b, c.a}; }

SDL_Rect pixelRect(float x0, float y0, float x1, float y1) {
  int ix0 = static_cast<int>(std::lround(std::min(x0, x1))), ix1 = static_cast<int>(std::lround(std::max(x0, x1)));
  int iy0 = static_cast<int>(std::lround(std::min(y0, y1))), iy1 = static_cast<int>(std::lround(std::max(y0, y1)));
  return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool sameVertex(const SDL_Vertex& a, const SDL_Vertex& b) {
  return a.position.x == b.position.x && a.position.y == b.position.y && a.tex_coord.x == b.tex_coord.x &&
         a.tex_coord.y == b.tex_coord.y && sameColor(a.color, b.color);
}

SDL_Vertex lerpVertex(const SDL_Vertex& a, const SDL_Vertex& b, float k) {
  auto mix = [k](float x, float y) { return x + (y - x) * k; };
  auto mix8 = [k](Uint8 x, Uint8 y) {
    return static_cast<Uint8>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * k));
  };
  return {{mix(a.position.x, b.position.x), mix(a.position.y, b.position.y)},
          {mix8(a.color.r, b.color.r), mix8(a.color.g, b.color.g), mix8(a.color.b, b.color.b), mix8(a.color.a, b.color.a)},
          {mix(a.tex_coord.x, b.tex_coord.x), mix(a.tex_coord.y, b.tex_coord.y)}};
}

std::pair<int, int> sizeOf(SDL_Texture* t) {
  int w = 0, h = 0;
  SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
  return {w, h};
}

// Where an edge crosses a line, computed from the edge's endpoints in a fixed order, so that
// two triangles sharing the edge get the very same point and meet without a crack.
SDL_Vertex cut(const SDL_Vertex& a, const SDL_Vertex& b, int axis, float limit) {
  bool swap = a.position.x > b.position.x || (a.position.x == b.position.x && a.position.y > b.position.y);
  const SDL_Vertex& p = swap ? b : a;
  const SDL_Vertex& q = swap ? a : b;
  float cp = axis == 0 ? p.position.x : p.position.y, cq = axis == 0 ? q.position.x : q.position.y;
  SDL_Vertex v = lerpVertex(p, q, (limit - cp) / (cq - cp));
  (axis == 0 ? v.position.x : v.position.y) = limit;
  return v;
}

// Keeps the part of a polygon on the inside of one line (Sutherland-Hodgman).
void clipEdge(std::vector<SDL_Vertex>& poly, std::vector<SDL_Vertex>& out, int axis, float limit, bool keepBelow) {
  out.clear();
  auto inside = [&](const SDL_Vertex& p) {
    float c = axis == 0 ? p.position.x : p.position.y;
    return keepBelow ? c <= limit : c >= limit;
  };
  for (size_t i = 0; i < poly.size(); ++i) {
    const SDL_Vertex& a = poly[i];
    const SDL_Vertex& b = poly[(i + 1) % poly.size()];
    bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) out.push_back(cut(a, b, axis, limit));
  }
  poly.swap(out);
}

void clipToBox(std::vector<SDL_Vertex>& poly, std::vector<SDL_Vertex>& scratch, float x0, float y0, float x1, float y1) {
  clipEdge(poly, scratch, 0, x0, false);
  if (poly.size() >= 3) clipEdge(poly, scratch, 0, x1, true);
  if (poly.size() >= 3) clipEdge(poly, scratch, 1, y0, false);
  if (poly.size() >= 3) clipEdge(poly, scratch, 1, y1, true);
}

void appendFan(const std::vector<SDL_Vertex>& poly, std::vector<SDL_Vertex>& out) {
  for (size_t k = 1; k + 1 < poly.size(); ++k) {
    out.push_back(poly[0]);
    out.push_back(poly[k]);
    out.push_back(poly[k + 1]);
  }
}

// The rectangle of fully opaque pixels left when rows and columns with a see-through pixel are
// peeled off the edges (art with soft edges around a solid picture); empty when that leaves
// less than half the picture or a see-through pixel inside.
SDL_Rect opaqueInterior(const SDL_Surface* s) {
  auto at = [s](int x, int y) { return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x]; };
  auto solid = [&](int x0, int y0, int x1, int y1) {  // half open
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((at(x, y) >> 24) != 0xFF) return false;
    return true;
  };
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(s)) return {};
  int x0 = 0, y0 = 0, x1 = s->w, y1 = s->h;
  for (bool peeled = true; peeled;) {
    if (x1 - x0 < s->w / 2 || y1 - y0 < s->h / 2 || x1 <= x0 || y1 <= y0) return {};
    peeled = false;
    if (!solid(x0, y0, x1, y0 + 1)) ++y0, peeled = true;
    if (!solid(x0, y1 - 1, x1, y1)) --y1, peeled = true;
    if (!solid(x0, y0, x0 + 1, y1)) ++x0, peeled = true;
    if (!solid(x1 - 1, y0, x1, y1)) --x1, peeled = true;
  }
  return solid(x0, y0, x1, y1) ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{};
}

bool empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }
// The part of r inside `within` (empty when none).
void clipTo(SDL_Rect& r, const SDL_Rect& within) {
  SDL_Rect both{};
  if (!SDL_IntersectRect(&r, &within, &both)) both = {};
  r = both;
}
bool contains(const SDL_Rect& outer, const SDL_Rect& r) {
  return r.x >= outer.x && r.y >= outer.y && r.x + r.w <= outer.x + outer.w && r.y + r.h <= outer.y + outer.h;
}

}  // namespace

TexturePtr makeTexture(SDL_Renderer* r, SDL_Surface* s, bool readable) {
  if (!s) return nullptr;
  // In the target's own format the software renderer copies with its fast blitters; a picture
  // with no transparent pixel needs no blending at all.
  SurfacePtr converted;
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
    converted.reset(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
    if (converted) s = converted.get();
  }
  bool opaque = s->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(s);
  for (int y = 0; opaque && y < s->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] >> 24) != 0xFF) {
        opaque = false;
        break;
      }
  }
  TexturePtr t;
  if (readable && s->format->format == SDL_PIXELFORMAT_ARGB8888) {
    t.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s->w, s->h));
    if (t && SDL_UpdateTexture(t.get(), nullptr, s->pixels, s->pitch) != 0) t.reset();
  }
  if (!t) t.reset(SDL_CreateTextureFromSurface(r, s));
  if (t) {
    SDL_SetTextureBlendMode(t.get(), opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
    if (s->w * s->h >= kMinCoverPixels) {
      SDL_Rect in = opaque ? SDL_Rect{0, 0, s->w, s->h} : opaqueInterior(s);
      if (in.w > 0 && in.h > 0) {
        // The insets from the four edges, in 7 bits each, with a marker bit: it fits the user
        // data pointer on 32-bit targets too and goes with the texture.
        uintptr_t inset[4] = {static_cast<uintptr_t>(in.x), static_cast<uintptr_t>(in.y),
                              static_cast<uintptr_t>(s->w - in.x - in.w), static_cast<uintptr_t>(s->h - in.y - in.h)};
        if (std::all_of(inset, inset + 4, [](uintptr_t i) { return i < 128; }))
          SDL_SetTextureUserData(t.get(), reinterpret_cast<void*>(uintptr_t{1} << 28 | inset[0] | inset[1] << 7 |
                                                                 inset[2] << 14 | inset[3] << 21));
      }
    }
  }
  return t;
}

SDL_Rect opaqueRect(SDL_Texture* t) {
  auto v = reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(t));
  if (!(v >> 28 & 1)) return {};
  auto [w, h] = sizeOf(t);
  int l = static_cast<int>(v & 127), top = static_cast<int>(v >> 7 & 127);
  int r = static_cast<int>(v >> 14 & 127), b = static_cast<int>(v >> 21 & 127);
  return {l, top, w - l - r, h - top - b};
}

Painter::Painter(SDL_Renderer* renderer, bool stillPicture, SDL_Surface* target)
    : r_(renderer),
      stillPicture_(stillPicture),
      straight_(std::make_unique<StraightCopier>(renderer, target)),
      turner_(std::make_unique<TurnedCopier>(renderer, straight_.get())),
      readable_(straight_->active()) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(r_, &info) == 0) {
    if (info.max_texture_width > 0) maxExactW_ = std::min(maxExactW_, info.max_texture_width);
    if (info.max_texture_height > 0) maxExactH_ = std::min(maxExactH_, info.max_texture_height);
  }
}

// The textures go before the renderer (owned by the caller) does.
Painter::~Painter() = default;

const Painter::ArtFile* Painter::artFile(AssetHandle art) {
  if (art == 0) return nullptr;
  if (files_.size() <= art) files_.resize(art + 1);
  ArtFile& f = files_[art];
  if (!f.looked) {
    f.looked = true;
    const std::string& id = assetIdOf(art);
    if (auto path = resolveAsset(id)) {
      f.found = true;
      f.path = *path;
      f.svg = path->extension() == ".svg";
      if (f.svg) {
        f.natural = spriteNaturalSize(id);
        if (f.natural.x <= 0 || f.natural.y <= 0) f.natural = {100, 100};
      }
    } else if (warned_.insert(id).second) {
      Log::warning("Art " + id + ": no such file under the asset roots");
    }
  }
  return f.found ? &f : nullptr;
}

// The art's pixels at about w x h (SVG; other pictures at their own size), in the format its
// texture is made in.
SurfacePtr Painter::rasterise(AssetHandle art, const ArtFile& f, int w, int h) {
  const std::string& id = assetIdOf(art);
  SurfacePtr s;
  if (f.svg) {
    if (SDL_RWops* rw = SDL_RWFromFile(f.path.c_str(), "rb")) {
      s.reset(IMG_LoadSizedSVG_RW(rw, w, h));
      SDL_RWclose(rw);
    }
  } else {
    s.reset(IMG_Load(f.path.c_str()));
  }
  if (!s && warned_.insert(id).second) Log::warning("Art " + id + ": cannot read " + f.path.string() + ": " + IMG_GetError());
  if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888)
    if (SurfacePtr converted{SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_ARGB8888, 0)}) s = std::move(converted);
  return s;
}

// Art at exactly w x h pixels, stretched as the sprite stretches it: rasterised big enough in
// both directions, then scaled down once.
TexturePtr Painter::rasteriseExact(AssetHandle art, const ArtFile& f, int w, int h) {
  const std::string& id = assetIdOf(art);
  float k = std::max(static_cast<float>(w) / f.natural.x, static_cast<float>(h) / f.natural.y);
  int rw = std::max(w, static_cast<int>(std::ceil(f.natural.x * k))), rh = std::max(h, static_cast<int>(std::ceil(f.natural.y * k)));
  SurfacePtr s;
  if (SDL_RWops* rw_ = SDL_RWFromFile(f.path.c_str(), "rb")) {
    s.reset(IMG_LoadSizedSVG_RW(rw_, rw, rh));
    SDL_RWclose(rw_);
  }
  if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) s.reset(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!s) {
    if (warned_.insert(id).second) Log::warning("Art " + id + ": cannot read " + f.path.string() + ": " + IMG_GetError());
    return nullptr;
  }
  if (s->w != w || s->h != h) {
    SurfacePtr fit(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!fit || SDL_SoftStretchLinear(s.get(), nullptr, fit.get(), nullptr) != 0) return nullptr;
    s = std::move(fit);
  }
  return texture(s.get());
}

SDL_Texture* Painter::art(AssetHandle art, Vec2 pixels) {
  const ArtFile* f = artFile(art);
  if (!f) return nullptr;
  int bucket = INT_MIN;
  int w = 0, h = 0;
  if (f->svg) {
    // Rasterise at a size step of about 1.41x at or above what the screen needs, so that a
    // scaling tween re-rasterises a few times, not every frame.
    Vec2 nat = f->natural;
    float k = std::max({pixels.x / nat.x, pixels.y / nat.y, 1e-3f});
    k = std::min(k, kMaxArtPixels / std::max(nat.x, nat.y));
    bucket = static_cast<int>(std::ceil(2.f * std::log2(k)));
    float kb = std::min(std::pow(2.f, static_cast<float>(bucket) * 0.5f), kMaxArtPixels / std::max(nat.x, nat.y));
    w = std::max(1, static_cast<int>(std::lround(nat.x * kb)));
    h = std::max(1, static_cast<int>(std::lround(nat.y * kb)));
  }
  if (auto it = art_.find({art, bucket}); it != art_.end()) return it->second.texture.get();
  SurfacePtr s = rasterise(art, *f, w, h);
  TexturePtr t = texture(s.get());
  if (const std::string& id = assetIdOf(art); s && !t && warned_.insert(id).second)
    Log::warning("Art " + id + ": the renderer refused it: " + SDL_GetError());
  auto it = art_.emplace(std::pair{art, bucket}, ArtEntry{std::move(t), w, h}).first;
  if (SDL_Texture* tex = it->second.texture.get()) artOf_.emplace(tex, it);
  return it->second.texture.get();
}

// The pixels of art drawn turned, rasterised again the first time (the same pixels as its
// texture's); null for textures that are not art.
const SDL_Surface* Painter::pixelsOf(SDL_Texture* texture) {
  auto found = artOf_.find(texture);
  if (found == artOf_.end()) return nullptr;
  ArtEntry& e = found->second->second;
  if (!e.pixelsTried) {
    e.pixelsTried = true;
    const AssetHandle art = found->second->first.first;
    if (const ArtFile* f = artFile(art)) e.pixels = rasterise(art, *f, e.w, e.h);
    if (e.pixels && sizeOf(texture) != std::pair{e.pixels->w, e.pixels->h}) e.pixels.reset();
  }
  return e.pixels.get();
}

// Art drawn straight at a size it keeps is rasterised at exactly that size, so that the copy
// is one to one: the software renderer scales and blends several times slower than it copies.
// A size seen for the first time waits a frame (a scaling tween would rasterise every frame).
SDL_Texture* Painter::exactArt(AssetHandle art, int w, int h) {
  if (w <= 0 || h <= 0 || w > maxExactW_ || h > maxExactH_) return nullptr;
  const ArtFile* f = artFile(art);
  if (!f || !f->svg) return nullptr;
  auto it = exact_.find(ExactKey{art, w, h});
  const bool fresh = it == exact_.end();
  if (fresh) it = exact_.try_emplace(ExactKey{art, w, h}).first;
  ExactEntry& e = it->second;
  // Due when asked in the frame before as well (or at once for a still picture); tried once,
  // so art the renderer refuses is not rasterised again every frame.
  bool due = stillPicture_ || (!fresh && e.lastUsed + 1 == frame_);
  if (!e.texture && !e.tried && due) {
    e.texture = rasteriseExact(art, *f, w, h);
    e.tried = true;
  }
  e.lastUsed = frame_;
  return e.texture.get();
}

SDL_Texture* Painter::text(const UiDrawItem& item, float sx, float sy) {
  char digits[24];
  textKey_.assign(item.texture).append("#");
  textKey_.append(digits, std::to_chars(digits, digits + sizeof digits, std::lround(sx * 1000.f)).ptr).append("x");
  textKey_.append(digits, std::to_chars(digits, digits + sizeof digits, std::lround(sy * 1000.f)).ptr);
  const std::string& key = textKey_;
  auto it = text_.find(key);
  if (it == text_.end()) {
    SurfacePtr s(FontSet::instance().renderBlock(item.text, sx, sy));
    if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) s.reset(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    TextEntry e;
    e.texture = texture(s.get());
    e.surface = std::move(s);
    e.lastUsed = frame_;
    it = text_.emplace(key, std::move(e)).first;
  }
  it->second.lastUsed = frame_;
  curText_ = &it->second;
  return it->second.texture.get();
}

// Text is rendered white and tinted by its vertex colour; the software renderer's tinted copy
// is several times slower than a plain one, so each colour in use is baked into its own copy.
SDL_Texture* Painter::tintedText(TextEntry& e, SDL_Color c) {
  if (!e.surface) return nullptr;
  uint32_t key = (uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
  for (auto& [k, t] : e.tints)
    if (k == key) return t.get();
  if (e.tints.size() >= 4) return nullptr;  // a colour tween: tint on the fly instead
  SurfacePtr tinted(SDL_CreateRGBSurfaceWithFormat(0, e.surface->w, e.surface->h, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!tinted) return nullptr;
  for (int y = 0; y < tinted->h; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(e.surface->pixels) + y * e.surface->pitch);
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(tinted->pixels) + y * tinted->pitch);
    for (int x = 0; x < tinted->w; ++x) {
      uint32_t p = in[x];
      auto mul = [](uint32_t v, uint32_t k) { return (v * k + 127) / 255; };
      out[x] = (mul(p >> 24, c.a) << 24) | (mul((p >> 16) & 0xFF, c.r) << 16) | (mul((p >> 8) & 0xFF, c.g) << 8) |
               mul(p & 0xFF, c.b);
    }
  }
  e.tints.emplace_back(key, texture(tinted.get()));
  return e.tints.back().second.get();
}

// Two triangles that make a rectangle with an axis-aligned piece of the texture on it, in one
// colour, are copied as that rectangle (rotated and flipped as the corners say). False leaves
// them to the triangle path.
bool Painter::drawQuad(SDL_Texture* tex, const SDL_Vertex* v) {
  QuadCopy q;
  if (!planQuad(tex, v, q)) return false;
  drawCopy(q);
  return true;
}

// What drawQuad draws, worked out without drawing (the texture caches may fill).
bool Painter::planQuad(SDL_Texture* tex, const SDL_Vertex* v, QuadCopy& q) {
  q = {};
  // The two corners only one triangle has, and the shared diagonal.
  int onlyFirst = -1, onlySecond = -1, sharedA = -1, sharedB = -1;
  for (int i = 0; i < 3; ++i) {
    int match = -1;
    for (int j = 3; j < 6; ++j)
      if (sameVertex(v[i], v[j])) match = j;
    if (match < 0) {
      if (onlyFirst >= 0) return false;
      onlyFirst = i;
    } else if (sharedA < 0) {
      sharedA = i;
    } else {
      sharedB = i;
    }
  }
  if (onlyFirst < 0 || sharedB < 0) return false;
  for (int j = 3; j < 6; ++j)
    if (!sameVertex(v[j], v[sharedA]) && !sameVertex(v[j], v[sharedB])) onlySecond = j;
  if (onlySecond < 0) return false;
  return planCorners(tex, v[onlyFirst], v[onlySecond], v[sharedA], v[sharedB], q);
}

bool Painter::planCorners(SDL_Texture* tex, const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& s1,
                          const SDL_Vertex& s2, QuadCopy& q) {
  q = {};
  if (!sameColor(a.color, b.color) || !sameColor(a.color, s1.color) || !sameColor(a.color, s2.color)) return false;

  auto px = [](const SDL_Vertex& p) { return Vec2{p.position.x, p.position.y}; };
  auto uv = [](const SDL_Vertex& p) { return Vec2{p.tex_coord.x, p.tex_coord.y}; };
  Vec2 e1 = px(s1) - px(a), e2 = px(s2) - px(a);
  float l1 = e1.length(), l2 = e2.length();
  Vec2 off = px(a) + px(b) - px(s1) - px(s2);
  if (std::fabs(off.x) > 0.01f || std::fabs(off.y) > 0.01f) return false;  // not a parallelogram
  if (l1 < 1e-4f || l2 < 1e-4f) return true;                                // nothing to see
  if (std::fabs(e1.x * e2.x + e1.y * e2.y) > 1e-3f * l1 * l2) return false;   // not a rectangle

  // Which edge the texture's u runs along, and which way.
  Vec2 ex = e1, ey = e2;
  float du = 1.f, dv = 1.f;
  Vec2 uvMin{0, 0}, uvMax{1, 1};
  if (tex) {
    Vec2 d1 = uv(s1) - uv(a), d2 = uv(s2) - uv(a);
    Vec2 uvOff = uv(a) + uv(b) - uv(s1) - uv(s2);
    constexpr float eps = 1e-5f;
    if (std::fabs(uvOff.x) > eps || std::fabs(uvOff.y) > eps) return false;
    if (std::fabs(d1.y) <= eps && std::fabs(d2.x) <= eps) {
      du = d1.x, dv = d2.y;
    } else if (std::fabs(d1.x) <= eps && std::fabs(d2.y) <= eps) {
      ex = e2, ey = e1, du = d2.x, dv = d1.y;
    } else {
      return false;
    }
    if (std::fabs(du) <= eps || std::fabs(dv) <= eps) return false;
    uvMin = {std::min(uv(a).x, uv(a).x + du), std::min(uv(a).y, uv(a).y + dv)};
    uvMax = {std::max(uv(a).x, uv(a).x + du), std::max(uv(a).y, uv(a).y + dv)};
  }
  float w = ex.length(), h = ey.length();
  Vec2 dirU = ex * ((du > 0 ? 1.f : -1.f) / w), dirV = ey * ((dv > 0 ? 1.f : -1.f) / h);
  double angle = std::atan2(dirU.y, dirU.x) * 180.0 / M_PI;
  bool flipH = false, flipV = (-std::sin(angle * M_PI / 180.0) * dirV.x + std::cos(angle * M_PI / 180.0) * dirV.y) < 0;
  if (std::fabs(angle) > 90.0) {  // half a turn is both flips, which copies without rotating
    angle += angle > 0 ? -180.0 : 180.0;
    flipH = !flipH;
    flipV = !flipV;
  }
  Vec2 c = (px(a) + px(b)) * 0.5f;
  bool straight = std::fabs(angle) < 0.01;
  // Straight: the corners' own coordinates, so a neighbour sharing an edge rounds it the same.
  float left = std::min({a.position.x, b.position.x, s1.position.x, s2.position.x});
  float right = std::max({a.position.x, b.position.x, s1.position.x, s2.position.x});
  float top = std::min({a.position.y, b.position.y, s1.position.y, s2.position.y});
  float bottom = std::max({a.position.y, b.position.y, s1.position.y, s2.position.y});

  // Nothing of it on the target: skip.
  float reach = straight ? 0.f : 0.5f * std::sqrt(w * w + h * h);
  float hw = straight ? 0.5f * w : reach, hh = straight ? 0.5f * h : reach;
  if (c.x + hw < 0 || c.y + hh < 0 || c.x - hw > static_cast<float>(targetW_) || c.y - hh > static_cast<float>(targetH_))
    return true;

  const SDL_Color col = a.color;
  q.col = col;
  if (!tex) {
    if (!straight) return false;
    q.dst = pixelRect(left, top, right, bottom);
    if (q.dst.w > 0 && q.dst.h > 0) q.kind = QuadCopy::Fill;
    return true;
  }
  int tw = 0, th = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  auto texel = [](float f, int n) { return std::clamp(static_cast<int>(std::lround(f * static_cast<float>(n))), 0, n); };
  SDL_Rect src{texel(uvMin.x, tw), texel(uvMin.y, th), 0, 0};
  src.w = std::max(1, texel(uvMax.x, tw) - src.x);
  src.h = std::max(1, texel(uvMax.y, th) - src.y);
  src.x = std::min(src.x, tw - src.w);
  src.y = std::min(src.y, th - src.h);
  q.base = tex;  // its colour is set even when nothing is copied: the triangle path uses it
  q.flip = static_cast<SDL_RendererFlip>((flipH ? SDL_FLIP_HORIZONTAL : 0) | (flipV ? SDL_FLIP_VERTICAL : 0));
  if (straight) {
    // Whole pixels, rounded edge by edge, so neighbouring pieces meet without a gap.
    SDL_Rect dst = pixelRect(left, top, right, bottom);
    if (dst.w <= 0 || dst.h <= 0) return true;
    constexpr float whole = 1e-4f;
    q.tex = tex;
    q.mod = col;
    if (artNow_ && uvMin.x <= whole && uvMin.y <= whole && uvMax.x >= 1 - whole && uvMax.y >= 1 - whole)
      if (SDL_Texture* exact = exactArt(artNow_, dst.w, dst.h); exact && sizeOf(exact) == std::pair{dst.w, dst.h}) {
        q.tex = exact;
        src = {0, 0, dst.w, dst.h};
      }
    if (curText_ && !sameColor(col, {255, 255, 255, 255}))
      if (SDL_Texture* tinted = tintedText(*curText_, col)) {
        q.tex = tinted;
        q.mod = {255, 255, 255, 255};
      }
    q.kind = QuadCopy::Copy;
    q.src = src;
    q.dst = dst;
  } else {
    q.kind = QuadCopy::Rotated;
    q.tex = tex;
    q.mod = col;
    q.src = src;
    q.dstF = {c.x - 0.5f * w, c.y - 0.5f * h, w, h};
    q.angle = angle;
    // Every pixel the turned rectangle may touch.
    q.dst = pixelRect(c.x - reach - 1, c.y - reach - 1, c.x + reach + 1, c.y + reach + 1);
  }
  return true;
}

void Painter::setColours(const QuadCopy& q) {
  if (q.base) {
    SDL_SetTextureColorMod(q.base, q.col.r, q.col.g, q.col.b);
    SDL_SetTextureAlphaMod(q.base, q.col.a);
  }
  if (q.tex && q.tex != q.base) {
    SDL_SetTextureColorMod(q.tex, q.mod.r, q.mod.g, q.mod.b);
    SDL_SetTextureAlphaMod(q.tex, q.mod.a);
  }
}

void Painter::drawCopy(const QuadCopy& q) {
  setColours(q);
  switch (q.kind) {
    case QuadCopy::Nothing:
      break;
    case QuadCopy::Fill:
      SDL_SetRenderDrawColor(r_, q.col.r, q.col.g, q.col.b, q.col.a);
      SDL_RenderFillRect(r_, &q.dst);
      break;
    case QuadCopy::Copy:
      if (q.flip == SDL_FLIP_NONE) {
        if (!copyInsideUnblended(q)) put(q.tex, q.src, q.dst);
      } else
        SDL_RenderCopyEx(r_, q.tex, &q.src, &q.dst, 0.0, nullptr, q.flip);
      break;
    case QuadCopy::Rotated:
      if (!ownCopies_ || !turner_->active() || !turner_->copy(q.tex, pixelsOf(q.tex), q.src, q.dstF, q.angle, q.flip))
        SDL_RenderCopyExF(r_, q.tex, &q.src, &q.dstF, q.angle, nullptr, q.flip);
      break;
  }
}

// A one-to-one copy of art with a big opaque inside: the inside is copied without blending (an
// opaque pixel blended is the pixel itself, several times slower), the rim around it blended.
// False leaves the copy to the caller.
bool Painter::copyInsideUnblended(const QuadCopy& q) {
  if (!useCovers_ || q.src.w != q.dst.w || q.src.h != q.dst.h || q.mod.a != 255) return false;
  SDL_BlendMode mode = SDL_BLENDMODE_NONE;
  if (SDL_GetTextureBlendMode(q.tex, &mode) != 0 || mode != SDL_BLENDMODE_BLEND) return false;
  SDL_Rect o = opaqueRect(q.tex), in{};
  if (!SDL_IntersectRect(&o, &q.src, &in) || in.w * in.h * 4 < q.src.w * q.src.h) return false;
  auto copy = [&](int x, int y, int w, int h) {  // texel rectangle; the target is offset alike
    if (w <= 0 || h <= 0) return;
    put(q.tex, {x, y, w, h}, {q.dst.x + x - q.src.x, q.dst.y + y - q.src.y, w, h});
  };
  SDL_SetTextureBlendMode(q.tex, SDL_BLENDMODE_NONE);
  copy(in.x, in.y, in.w, in.h);
  SDL_SetTextureBlendMode(q.tex, SDL_BLENDMODE_BLEND);
  const int sr = q.src.x + q.src.w, sb = q.src.y + q.src.h, ir = in.x + in.w, ib = in.y + in.h;
  copy(q.src.x, q.src.y, q.src.w, in.y - q.src.y);
  copy(q.src.x, ib, q.src.w, sb - ib);
  copy(q.src.x, in.y, in.x - q.src.x, in.h);
  copy(ir, in.y, sr - ir, in.h);
  return true;
}

void Painter::put(SDL_Texture* tex, const SDL_Rect& src, const SDL_Rect& dst) {
  if (!ownCopies_ || !straight_->copy(tex, src, dst)) SDL_RenderCopy(r_, tex, &src, &dst);
}

// The part of the target a planned copy leaves fully opaque, whatever was under it; empty when
// it blends with what is under it anywhere or is not a straight copy. Scaled art is trusted
// only a little inside its opaque part (the filter mixes in neighbouring texels).
SDL_Rect Painter::coverOf(const QuadCopy& q) const {
  if (q.kind == QuadCopy::Fill) return q.col.a == 255 ? q.dst : SDL_Rect{};
  if (q.kind != QuadCopy::Copy || q.mod.a != 255) return {};
  SDL_Rect o = opaqueRect(q.tex), in{};
  if (!SDL_IntersectRect(&o, &q.src, &in)) return {};
  double kx = static_cast<double>(q.dst.w) / q.src.w, ky = static_cast<double>(q.dst.h) / q.src.h;
  // Texel offsets from the source's left and top edges, mirrored when the copy flips.
  int left = (q.flip & SDL_FLIP_HORIZONTAL) ? q.src.x + q.src.w - in.x - in.w : in.x - q.src.x;
  int top = (q.flip & SDL_FLIP_VERTICAL) ? q.src.y + q.src.h - in.y - in.h : in.y - q.src.y;
  if (q.src.w == q.dst.w && q.src.h == q.dst.h) return {q.dst.x + left, q.dst.y + top, in.w, in.h};
  int mx = static_cast<int>(std::ceil(kx)) + 1, my = static_cast<int>(std::ceil(ky)) + 1;
  int x0 = q.dst.x + static_cast<int>(std::ceil(left * kx)) + mx, y0 = q.dst.y + static_cast<int>(std::ceil(top * ky)) + my;
  int x1 = q.dst.x + static_cast<int>(std::floor((left + in.w) * kx)) - mx;
  int y1 = q.dst.y + static_cast<int>(std::floor((top + in.h) * ky)) - my;
  return x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{};
}

// Whether the covers (in drawing order, all drawn later) leave no pixel of `r` showing what
// was drawn before them: r is cut around each cover it meets, a few levels deep.
bool Painter::covered(const SDL_Rect& r, std::span<const Cover> covers, int depth) {
  if (empty(r)) return true;
  for (size_t k = 0; k < covers.size(); ++k) {
    const SDL_Rect& c = covers[k].rect;
    SDL_Rect both;
    if (!SDL_IntersectRect(&r, &c, &both)) continue;
    if (contains(c, r)) return true;
    if (depth == 0) return false;
    // The parts of r outside c: above, below, and left and right of it in between. The covers
    // before k miss r altogether.
    auto rest = covers.subspan(k + 1);
    int rb = r.y + r.h, cb = both.y + both.h, rr = r.x + r.w, cr = both.x + both.w;
    return covered({r.x, r.y, r.w, both.y - r.y}, rest, depth - 1) && covered({r.x, cb, r.w, rb - cb}, rest, depth - 1) &&
           covered({r.x, both.y, both.x - r.x, both.h}, rest, depth - 1) &&
           covered({cr, both.y, rr - cr, both.h}, rest, depth - 1);
  }
  return false;
}

void Painter::drawTriangles(SDL_Texture* tex, const std::vector<SDL_Vertex>& v) {
  if (targetW_ <= 0 || targetH_ <= 0) {
    SDL_RenderGetLogicalSize(r_, &targetW_, &targetH_);  // drawing coordinates when the window scales them
    if (targetW_ <= 0 || targetH_ <= 0) SDL_GetRendererOutputSize(r_, &targetW_, &targetH_);
    if (targetW_ <= 0 || targetH_ <= 0) return;
  }
  loose_.clear();
  size_t i = 0;
  while (i + 2 < v.size()) {
    if (i + 5 < v.size() && drawQuad(tex, &v[i])) {
      i += 6;
      continue;
    }
    loose_.insert(loose_.end(), v.begin() + static_cast<long>(i), v.begin() + static_cast<long>(i) + 3);
    i += 3;
  }
  if (!loose_.empty()) drawLooseTriangles(tex);
}

void Painter::drawQuads(SDL_Texture* tex, const std::vector<SDL_Vertex>& c) {
  if (targetW_ <= 0 || targetH_ <= 0) return;
  loose_.clear();
  for (size_t i = 0; i + 3 < c.size(); i += 4) {
    // The triangles 0 1 2 and 0 2 3: corners 1 and 3 are each in one, 0 and 2 in both.
    QuadCopy q;
    if (planCorners(tex, c[i + 1], c[i + 3], c[i], c[i + 2], q)) {
      drawCopy(q);
      continue;
    }
    for (size_t k : {0, 1, 2, 0, 2, 3}) loose_.push_back(c[i + k]);
  }
  if (!loose_.empty()) drawLooseTriangles(tex);
}

// Triangles are clipped to the target before drawing: the software renderer can crash on
// triangles that reach far past its edges. Textured ones are also cut along a grid of cells
// small enough for its fixed-point filler (texel coordinate times area must fit an int); the
// same lines cut every triangle, so neighbours still share their edge points.
void Painter::drawLooseTriangles(SDL_Texture* tex) {
  const float fw = static_cast<float>(targetW_), fh = static_cast<float>(targetH_);
  float cell = std::max(fw, fh);
  if (tex) {
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    float fit = static_cast<float>(std::sqrt(kMaxTexelArea / 4.0 / std::max({tw, th, 1})));
    cell = std::clamp(std::floor(fit), 8.f, cell);
  }
  clipped_.clear();
  for (size_t i = 0; i + 2 < loose_.size(); i += 3) {
    SDL_Vertex* tri = &loose_[i];
    float x0 = fw, y0 = fh, x1 = 0, y1 = 0;
    for (int k = 0; k < 3; ++k) {
      const SDL_FPoint& p = tri[k].position;
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      tri[k].tex_coord.x = std::clamp(tri[k].tex_coord.x, 0.f, 1.f);
      tri[k].tex_coord.y = std::clamp(tri[k].tex_coord.y, 0.f, 1.f);
    }
    bool inTarget = x0 >= 0 && y0 >= 0 && x1 <= fw && y1 <= fh;
    x0 = std::max(x0, 0.f), y0 = std::max(y0, 0.f), x1 = std::min(x1, fw), y1 = std::min(y1, fh);
    if (x1 <= x0 || y1 <= y0) continue;
    const int cx0 = static_cast<int>(x0 / cell), cx1 = std::max(cx0 + 1, static_cast<int>(std::ceil(x1 / cell)));
    const int cy0 = static_cast<int>(y0 / cell), cy1 = std::max(cy0 + 1, static_cast<int>(std::ceil(y1 / cell)));
    if (inTarget && cx1 - cx0 == 1 && cy1 - cy0 == 1) {
      clipped_.insert(clipped_.end(), tri, tri + 3);
      continue;
    }
    for (int cx = cx0; cx < cx1; ++cx)
      for (int cy = cy0; cy < cy1; ++cy) {
        float bx0 = static_cast<float>(cx) * cell, by0 = static_cast<float>(cy) * cell;
        poly_.assign(tri, tri + 3);
        clipToBox(poly_, scratch_, bx0, by0, std::min(bx0 + cell, fw), std::min(by0 + cell, fh));
        appendFan(poly_, clipped_);
      }
  }
  if (!clipped_.empty()) SDL_RenderGeometry(r_, tex, clipped_.data(), static_cast<int>(clipped_.size()), nullptr, 0);
}

void Painter::drawFrame(Engine& engine, int w, int h, bool collect) {
  if (w <= 0 || h <= 0) return;
  ++frame_;
  turner_->nextFrame();
  targetW_ = w;
  targetH_ = h;
  // Covers are worked out in target pixels; a renderer that scales them rounds differently.
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(r_, &scaleX, &scaleY);
  useCovers_ = skipHidden_ && scaleX == 1.f && scaleY == 1.f;
  planWorld(engine, w, h, collect);
  // The background shows only where the world leaves pixels uncovered.
  if (!useCovers_ || !covered({0, 0, w, h}, covers_)) {
    Camera* cam = Camera::main(engine);
    Color bg = cam ? cam->backgroundColor : kNoCameraBackground;
    Color32 b = Color32::from(bg);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, b.r, b.g, b.b, 255);
    SDL_RenderClear(r_);
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  drawWorld(engine);
  drawUi(engine, w, h);
  artNow_ = 0;
  curText_ = nullptr;
  SDL_RenderSetClipRect(r_, nullptr);
  for (auto it = text_.begin(); it != text_.end();) {
    if (it->second.lastUsed + kTextKeepFrames < frame_)
      it = text_.erase(it);
    else
      ++it;
  }
  for (auto it = exact_.begin(); it != exact_.end();) {
    if (it->second.lastUsed + kArtKeepFrames < frame_)
      it = exact_.erase(it);
    else
      ++it;
  }
}

void Painter::planWorld(Engine& engine, int w, int h, bool collect) {
  worldOps_.clear();
  covers_.clear();
  Renderer* renderer = engine.subsystem<Renderer>();
  if (!renderer) return;
  if (collect || !renderer->collectsEveryFrame()) renderer->collect(engine);
  Camera* cam = Camera::main(engine);
  viewCenter_ = cam ? cam->transform().position().xy() : Vec2{};
  float halfH = cam && cam->orthographicSize > 0 ? cam->orthographicSize : 5.f;
  float halfW = halfH * static_cast<float>(w) / static_cast<float>(h);
  ppu_ = static_cast<float>(h) / (2.f * halfH);
  viewCx_ = static_cast<float>(w) * 0.5f, viewCy_ = static_cast<float>(h) * 0.5f;
  view_ = {{viewCenter_.x - halfW, viewCenter_.y - halfH}, {viewCenter_.x + halfW, viewCenter_.y + halfH}};
  const SDL_Rect target{0, 0, w, h};

  for (const WorldDrawItem& item : renderer->items()) {
    if (item.vertices.size() < 3) continue;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const WorldVertex& v : item.vertices) {
      x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
      y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    if (!view_.intersects({{x0, y0}, {x1, y1}})) continue;  // off screen: no art needed
    WorldOp& op = worldOps_.emplace_back();
    op.item = &item;
    op.tex = item.texture ? art(item.texture, item.textureSize * ppu_) : nullptr;
    SDL_FPoint a = toPx({x0, y1}), c = toPx({x1, y0});
    op.reach = pixelRect(std::floor(a.x) - 1, std::floor(a.y) - 1, std::ceil(c.x) + 1, std::ceil(c.y) + 1);
    // A lone quad is worked out now (its art chosen, its exact-size copy asked for), so that
    // what it covers is known; masked items and longer lists are drawn as they come. Leaving
    // out a textured one of those would skip asking for its art.
    op.skippable = !op.tex;
    clipTo(op.reach, target);
    if (item.vertices.size() != (item.quads ? 4u : 6u) || item.mask != MaskInteraction::None) continue;
    artNow_ = item.texture;
    verts_.clear();
    for (const WorldVertex& v : item.vertices) verts_.push_back({toPx(v.position), sdlColor(v.color), {v.uv.x, v.uv.y}});
    const SDL_Vertex* q = verts_.data();
    if (item.quads ? !planCorners(op.tex, q[1], q[3], q[0], q[2], op.copy) : !planQuad(op.tex, q, op.copy)) continue;
    op.planned = op.skippable = true;
    op.reach = op.copy.dst;
    clipTo(op.reach, target);
    SDL_Rect cover = coverOf(op.copy), onScreen;
    if (useCovers_ && SDL_IntersectRect(&cover, &target, &onScreen)) covers_.push_back({worldOps_.size() - 1, onScreen});
  }
  artNow_ = 0;
}

SDL_FPoint Painter::toPx(Vec2 p) const {
  return {(p.x - viewCenter_.x) * ppu_ + viewCx_, viewCy_ - (p.y - viewCenter_.y) * ppu_};
}

void Painter::drawWorld(Engine& engine) {
  Renderer* renderer = engine.subsystem<Renderer>();
  if (!renderer) return;
  bool regionsReady = false;
  auto regions = [&](MaskInteraction m) -> const std::vector<SDL_Rect>& {
    if (!regionsReady) {
      regionsReady = true;
      maskInside_.clear();
      maskOutside_.clear();
      for (auto [mode, out] : {std::pair{MaskInteraction::VisibleInsideMask, &maskInside_},
                               std::pair{MaskInteraction::VisibleOutsideMask, &maskOutside_}})
        for (const WorldRect& r : maskClipRegions(renderer->masks(), mode, view_)) {
          SDL_FPoint a = toPx(r.min), c = toPx(r.max);
          SDL_Rect pr = pixelRect(a.x, a.y, c.x, c.y);
          if (pr.w > 0 && pr.h > 0) out->push_back(pr);
        }
    }
    return m == MaskInteraction::VisibleInsideMask ? maskInside_ : maskOutside_;
  };

  std::span<const Cover> later(covers_);
  for (size_t i = 0; i < worldOps_.size(); ++i) {
    while (!later.empty() && later.front().op <= i) later = later.subspan(1);
    const WorldOp& op = worldOps_[i];
    // Hidden under opaque pieces drawn after it.
    if (useCovers_ && op.skippable && covered(op.reach, later)) {
      if (op.planned) setColours(op.copy);  // as drawn: the triangle path reads a texture's colour
      continue;
    }
    if (op.planned) {
      drawCopy(op.copy);
      continue;
    }
    const WorldDrawItem& item = *op.item;
    artNow_ = item.texture;
    verts_.clear();
    for (const WorldVertex& v : item.vertices) verts_.push_back({toPx(v.position), sdlColor(v.color), {v.uv.x, v.uv.y}});
    auto draw = [&] { item.quads ? drawQuads(op.tex, verts_) : drawTriangles(op.tex, verts_); };
    if (item.mask == MaskInteraction::None) {
      draw();
      continue;
    }
    for (const SDL_Rect& clip : regions(item.mask)) {
      SDL_RenderSetClipRect(r_, &clip);
      draw();
    }
    SDL_RenderSetClipRect(r_, nullptr);
  }
}

void Painter::drawUi(Engine& engine, int w, int h) {
  UiSystem* ui = UiSystem::of(engine);
  if (!ui) return;
  Vec2 cs = canvasSize();
  if (cs.x <= 0 || cs.y <= 0) return;
  float sx = static_cast<float>(w) / cs.x, sy = static_cast<float>(h) / cs.y;
  float fw = static_cast<float>(w), fh = static_cast<float>(h);
  for (const UiDrawItem& item : ui->drawList()) {
    if (item.vertices.size() < 3) continue;
    verts_.clear();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f, u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, v1 = -1e30f;
    for (const UIVertex& v : item.vertices) {
      SDL_FPoint p{v.position.x * sx, fh - v.position.y * sy};
      verts_.push_back({p, sdlColor(v.color), {v.uv.x, 1.f - v.uv.y}});
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      u0 = std::min(u0, v.uv.x), u1 = std::max(u1, v.uv.x), v0 = std::min(v0, v.uv.y), v1 = std::max(v1, v.uv.y);
    }
    if (x1 < 0 || y1 < 0 || x0 > fw || y0 > fh) continue;
    SDL_Texture* tex = nullptr;
    artNow_ = 0;
    curText_ = nullptr;
    if (item.texture.rfind("sprite:", 0) == 0) {
      // The whole image's size on screen, from the part the vertices show. The UI system gives
      // the art's handle; an item made another way names it in its key alone.
      float du = std::max(u1 - u0, 0.01f), dv = std::max(v1 - v0, 0.01f);
      artNow_ = item.art ? item.art : assetHandle(std::string_view(item.texture).substr(7));
      tex = art(artNow_, {(x1 - x0) / du, (y1 - y0) / dv});
    } else if (item.texture.rfind("text:", 0) == 0) {
      tex = text(item, sx, sy);
      if (!tex) continue;
    }
    if (item.clip) {
      const Rect& c = *item.clip;
      SDL_Rect clip = pixelRect(c.x * sx, fh - (c.y + c.h) * sy, (c.x + c.w) * sx, fh - c.y * sy);
      if (clip.w <= 0 || clip.h <= 0) continue;
      SDL_RenderSetClipRect(r_, &clip);
      drawTriangles(tex, verts_);
      SDL_RenderSetClipRect(r_, nullptr);
    } else {
      drawTriangles(tex, verts_);
    }
  }
}

}  // namespace eng
