#include "engine/platform/sdl/painter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include <SDL2/SDL_image.h>

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/platform/sdl/fonts.h"
#include "engine/render/assets.h"
#include "engine/render/render.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace eng {

namespace {

constexpr float kMaxArtPixels = 2048.f;
constexpr uint64_t kTextKeepFrames = 300;  // unused text textures go after about 5 s
const Color kNoCameraBackground{0.1f, 0.1f, 0.12f, 1.f};

SDL_Color sdlColor(Color32 c) { return {c.r, c.g, c.b, c.a}; }

SDL_Rect pixelRect(float x0, float y0, float x1, float y1) {
  int ix0 = static_cast<int>(std::lround(std::min(x0, x1))), ix1 = static_cast<int>(std::lround(std::max(x0, x1)));
  int iy0 = static_cast<int>(std::lround(std::min(y0, y1))), iy1 = static_cast<int>(std::lround(std::max(y0, y1)));
  return {ix0, iy0, ix1 - ix0, iy1 - iy0};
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

// Keeps the part of a polygon on the inside of one edge of the target (Sutherland-Hodgman).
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
    if (ia != ib) {
      float ca = axis == 0 ? a.position.x : a.position.y, cb = axis == 0 ? b.position.x : b.position.y;
      out.push_back(lerpVertex(a, b, (limit - ca) / (cb - ca)));
    }
  }
  poly.swap(out);
}

// Triangles are clipped to the target before drawing: the software renderer can crash on
// textured triangles that reach far past its edges.
void geometry(SDL_Renderer* r, SDL_Texture* t, const std::vector<SDL_Vertex>& v) {
  if (v.size() < 3) return;
  int w = 0, h = 0;
  SDL_RenderGetLogicalSize(r, &w, &h);  // drawing coordinates when the window scales them
  if ((w <= 0 || h <= 0) && SDL_GetRendererOutputSize(r, &w, &h) != 0) return;
  if (w <= 0 || h <= 0) return;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  static thread_local std::vector<SDL_Vertex> out, poly, scratch;
  out.clear();
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    const SDL_Vertex* tri = &v[i];
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
      const SDL_FPoint& p = tri[k].position;
      if (p.x < 0.f || p.y < 0.f || p.x > fw || p.y > fh) inside = false;
    }
    if (inside) {
      out.insert(out.end(), tri, tri + 3);
      continue;
    }
    poly.assign(tri, tri + 3);
    clipEdge(poly, scratch, 0, 0.f, false);
    if (poly.size() >= 3) clipEdge(poly, scratch, 0, fw, true);
    if (poly.size() >= 3) clipEdge(poly, scratch, 1, 0.f, false);
    if (poly.size() >= 3) clipEdge(poly, scratch, 1, fh, true);
    for (size_t k = 1; k + 1 < poly.size(); ++k) {
      out.push_back(poly[0]);
      out.push_back(poly[k]);
      out.push_back(poly[k + 1]);
    }
  }
  if (!out.empty()) SDL_RenderGeometry(r, t, out.data(), static_cast<int>(out.size()), nullptr, 0);
}

SDL_Texture* toTexture(SDL_Renderer* r, SDL_Surface* s) {
  if (!s) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

}  // namespace

Painter::Painter(SDL_Renderer* renderer) : r_(renderer) {}

Painter::~Painter() {
  for (auto& [k, t] : art_)
    if (t) SDL_DestroyTexture(t);
  for (auto& [k, e] : text_)
    if (e.texture) SDL_DestroyTexture(e.texture);
}

SDL_Texture* Painter::art(const std::string& id, Vec2 pixels) {
  auto path = resolveAsset(id);
  if (!path) {
    if (warned_.insert(id).second) Log::warning("Art " + id + ": no such file under the asset roots");
    return nullptr;
  }
  bool svg = path->extension() == ".svg";
  int bucket = INT_MIN;
  int w = 0, h = 0;
  if (svg) {
    // Rasterise at a size step of about 1.41x at or above what the screen needs, so that a
    // scaling tween re-rasterises a few times, not every frame.
    Vec2 nat = spriteNaturalSize(id);
    if (nat.x <= 0 || nat.y <= 0) nat = {100, 100};
    float k = std::max({pixels.x / nat.x, pixels.y / nat.y, 1e-3f});
    k = std::min(k, kMaxArtPixels / std::max(nat.x, nat.y));
    bucket = static_cast<int>(std::ceil(2.f * std::log2(k)));
    float kb = std::min(std::pow(2.f, static_cast<float>(bucket) * 0.5f), kMaxArtPixels / std::max(nat.x, nat.y));
    w = std::max(1, static_cast<int>(std::lround(nat.x * kb)));
    h = std::max(1, static_cast<int>(std::lround(nat.y * kb)));
  }
  auto key = std::make_pair(id, bucket);
  if (auto it = art_.find(key); it != art_.end()) return it->second;
  SDL_Surface* s = nullptr;
  if (svg) {
    if (SDL_RWops* rw = SDL_RWFromFile(path->c_str(), "rb")) {
      s = IMG_LoadSizedSVG_RW(rw, w, h);
      SDL_RWclose(rw);
    }
  } else {
    s = IMG_Load(path->c_str());
  }
  if (!s && warned_.insert(id).second) Log::warning("Art " + id + ": cannot read " + path->string() + ": " + IMG_GetError());
  SDL_Texture* t = toTexture(r_, s);
  art_.emplace(key, t);
  return t;
}

SDL_Texture* Painter::text(const UiDrawItem& item, float sx, float sy) {
  std::string key = item.texture + "#" + std::to_string(std::lround(sx * 1000.f)) + "x" +
                    std::to_string(std::lround(sy * 1000.f));
  auto it = text_.find(key);
  if (it == text_.end()) {
    SDL_Texture* t = toTexture(r_, FontSet::instance().renderBlock(item.text, sx, sy));
    it = text_.emplace(key, TextEntry{t, frame_}).first;
  }
  it->second.lastUsed = frame_;
  return it->second.texture;
}

void Painter::drawFrame(Engine& engine, int w, int h, bool collect) {
  if (w <= 0 || h <= 0) return;
  ++frame_;
  Camera* cam = Camera::main(engine);
  Color bg = cam ? cam->backgroundColor : kNoCameraBackground;
  Color32 b = Color32::from(bg);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, b.r, b.g, b.b, 255);
  SDL_RenderClear(r_);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  drawWorld(engine, w, h, collect);
  drawUi(engine, w, h);
  SDL_RenderSetClipRect(r_, nullptr);
  for (auto it = text_.begin(); it != text_.end();) {
    if (it->second.lastUsed + kTextKeepFrames < frame_) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = text_.erase(it);
    } else {
      ++it;
    }
  }
}

void Painter::drawWorld(Engine& engine, int w, int h, bool collect) {
  Renderer* renderer = engine.subsystem<Renderer>();
  if (!renderer) return;
  if (collect || !renderer->collectsEveryFrame()) renderer->collect(engine);
  Camera* cam = Camera::main(engine);
  Vec2 center = cam ? cam->transform().position().xy() : Vec2{};
  float halfH = cam && cam->orthographicSize > 0 ? cam->orthographicSize : 5.f;
  float halfW = halfH * static_cast<float>(w) / static_cast<float>(h);
  float ppu = static_cast<float>(h) / (2.f * halfH);
  float cx = static_cast<float>(w) * 0.5f, cy = static_cast<float>(h) * 0.5f;
  auto toPx = [&](Vec2 p) { return SDL_FPoint{(p.x - center.x) * ppu + cx, cy - (p.y - center.y) * ppu}; };
  WorldRect view{{center.x - halfW, center.y - halfH}, {center.x + halfW, center.y + halfH}};

  std::vector<SDL_Rect> inside, outside;
  bool regionsReady = false;
  auto regions = [&](MaskInteraction m) -> const std::vector<SDL_Rect>& {
    if (!regionsReady) {
      regionsReady = true;
      for (auto [mode, out] : {std::pair{MaskInteraction::VisibleInsideMask, &inside},
                               std::pair{MaskInteraction::VisibleOutsideMask, &outside}})
        for (const WorldRect& r : maskClipRegions(renderer->masks(), mode, view)) {
          SDL_FPoint a = toPx(r.min), c = toPx(r.max);
          SDL_Rect pr = pixelRect(a.x, a.y, c.x, c.y);
          if (pr.w > 0 && pr.h > 0) out->push_back(pr);
        }
    }
    return m == MaskInteraction::VisibleInsideMask ? inside : outside;
  };

  std::vector<SDL_Vertex> verts;
  for (const WorldDrawItem& item : renderer->items()) {
    SDL_Texture* tex = item.texture.empty() ? nullptr : art(item.texture, item.textureSize * ppu);
    verts.clear();
    verts.reserve(item.vertices.size());
    for (const WorldVertex& v : item.vertices) verts.push_back({toPx(v.position), sdlColor(v.color), {v.uv.x, v.uv.y}});
    if (item.mask == MaskInteraction::None) {
      geometry(r_, tex, verts);
      continue;
    }
    for (const SDL_Rect& clip : regions(item.mask)) {
      SDL_RenderSetClipRect(r_, &clip);
      geometry(r_, tex, verts);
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
  float fh = static_cast<float>(h);
  std::vector<SDL_Vertex> verts;
  for (const UiDrawItem& item : ui->drawList()) {
    if (item.vertices.size() < 3) continue;
    verts.clear();
    verts.reserve(item.vertices.size());
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f, u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, v1 = -1e30f;
    for (const UIVertex& v : item.vertices) {
      SDL_FPoint p{v.position.x * sx, fh - v.position.y * sy};
      verts.push_back({p, sdlColor(v.color), {v.uv.x, 1.f - v.uv.y}});
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      u0 = std::min(u0, v.uv.x), u1 = std::max(u1, v.uv.x), v0 = std::min(v0, v.uv.y), v1 = std::max(v1, v.uv.y);
    }
    SDL_Texture* tex = nullptr;
    if (item.texture.rfind("sprite:", 0) == 0) {
      // The whole image's size on screen, from the part the vertices show.
      float du = std::max(u1 - u0, 0.01f), dv = std::max(v1 - v0, 0.01f);
      tex = art(item.texture.substr(7), {(x1 - x0) / du, (y1 - y0) / dv});
    } else if (item.texture.rfind("text:", 0) == 0) {
      tex = text(item, sx, sy);
      if (!tex) continue;
    }
    if (item.clip) {
      const Rect& c = *item.clip;
      SDL_Rect clip = pixelRect(c.x * sx, fh - (c.y + c.h) * sy, (c.x + c.w) * sx, fh - c.y * sy);
      if (clip.w <= 0 || clip.h <= 0) continue;
      SDL_RenderSetClipRect(r_, &clip);
      geometry(r_, tex, verts);
      SDL_RenderSetClipRect(r_, nullptr);
    } else {
      geometry(r_, tex, verts);
    }
  }
}

}  // namespace eng
