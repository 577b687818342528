#pragma once
// Turns a frame into pixels on an SDL renderer: the world draw items through the main camera,
// then the UI draw list on top. Art is rasterised once per (asset handle, pixel size step), and
// again at exactly its on-screen size once that size holds for a frame (so copies are one to
// one); text once per (text, scale), with each colour in use baked in. All are textures of this
// renderer, owned by the painter.
//
// Textured quads (sprites, image slices, text) are copied as whole rectangles, rotated where
// needed, so no triangle edge ever shows; other geometry goes through the triangle path.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/render/render.h"

namespace eng {

class StraightCopier;
class TurnedCopier;

struct UiDrawItem;
struct WorldDrawItem;

struct SdlDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter>;

// A texture made from the surface (the surface stays the caller's); null when the renderer
// refuses it. `readable`: a streaming texture, whose pixels SDL_LockTexture hands out (on the
// software renderer its own, without a copy).
TexturePtr makeTexture(SDL_Renderer* renderer, SDL_Surface* surface, bool readable = false);
// The part of a texture made by makeTexture whose pixels are all fully opaque (empty when
// unknown: small textures are not looked at).
SDL_Rect opaqueRect(SDL_Texture* texture);

class Painter {
 public:
  // The renderer must outlive the painter. `stillPicture`: one frame only (a screenshot), so
  // art is rasterised for its final size at once. `target`: the surface a software renderer
  // draws into, when the caller made it (SDL_CreateSoftwareRenderer): copies SDL makes slowly
  // are then written there directly (the same pixels).
  explicit Painter(SDL_Renderer* renderer, bool stillPicture = false, SDL_Surface* target = nullptr);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Draws into a target of w x h (logical) pixels. `collect`: gather the world items now instead
  // of using those of the last frame's drawing point.
  void drawFrame(Engine& engine, int w, int h, bool collect = false);

  // On (the default), pieces that later opaque pieces hide are left out and opaque insides are
  // copied without blending, on a target the renderer does not scale; the picture is the same
  // to the bit either way (tests draw both and compare).
  void setSkipHidden(bool on) { skipHidden_ = on; }
  // On (the default), turned copies on the software renderer are worked out by a TurnedCopier
  // instead of SDL (the same pixels, only the part on the target, the scaled art kept), and
  // straight ones SDL makes slowly by a StraightCopier into the target given.
  void setOwnCopies(bool on) { ownCopies_ = on; }

  // A texture of the art, rasterised for about `pixels` on screen; null (with a warning once)
  // when the file is missing or unreadable. Owned by the painter.
  SDL_Texture* art(AssetHandle art, Vec2 pixels);

  // Draws a triangle list (pixel positions, uv 0..1 with v down): quads as rectangle copies,
  // the rest as triangles. Exposed for tests.
  void drawTriangles(SDL_Texture* texture, const std::vector<SDL_Vertex>& vertices);

 private:
  // A quad worked out as one rectangle copy or fill. `base` is the texture the quad named,
  // whose colour is set to the quad's even when another texture (exact-size art, tinted text)
  // is copied; `dst` holds every pixel it touches.
  struct QuadCopy {
    enum Kind { Nothing, Fill, Copy, Rotated } kind = Nothing;
    SDL_Texture* base = nullptr;
    SDL_Texture* tex = nullptr;
    SDL_Color col{}, mod{};
    SDL_Rect src{}, dst{};
    SDL_FRect dstF{};
    double angle = 0;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
  };
  // A world item on screen this frame, worked out before anything is drawn so that what a later
  // opaque piece hides can be left out.
  struct WorldOp {
    const WorldDrawItem* item = nullptr;
    SDL_Texture* tex = nullptr;
    SDL_Rect reach{};          // every pixel it may touch
    bool planned = false;      // a single quad, drawn as `copy`
    bool skippable = false;    // leaving it out changes nothing but its pixels
    QuadCopy copy;
  };
  struct Cover {
    size_t op;  // the item drawing it
    SDL_Rect rect;
  };
  void planWorld(Engine& engine, int w, int h, bool collect);
  void drawWorld(Engine& engine);
  SDL_FPoint toPx(Vec2 world) const;
  bool planQuad(SDL_Texture* texture, const SDL_Vertex* six, QuadCopy& out);
  // The same for a rectangle given by its corners: two opposite ones, then the other two.
  bool planCorners(SDL_Texture* texture, const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& s1,
                   const SDL_Vertex& s2, QuadCopy& out);
  void drawCopy(const QuadCopy& q);
  void setColours(const QuadCopy& q);
  bool copyInsideUnblended(const QuadCopy& q);
  SDL_Rect coverOf(const QuadCopy& q) const;
  static bool covered(const SDL_Rect& r, std::span<const Cover> covers, int depth = 4);
  void drawUi(Engine& engine, int w, int h);
  SDL_Texture* text(const UiDrawItem& item, float sx, float sy);
  struct ArtFile {
    bool looked = false;
    bool found = false;
    bool svg = false;
    std::filesystem::path path;
    Vec2 natural;
  };
  const ArtFile* artFile(AssetHandle art);
  SurfacePtr rasterise(AssetHandle art, const ArtFile& file, int w, int h);
  SDL_Texture* exactArt(AssetHandle art, int w, int h);
  TexturePtr rasteriseExact(AssetHandle art, const ArtFile& file, int w, int h);
  bool drawQuad(SDL_Texture* texture, const SDL_Vertex* six);
  // Quads of four corners each (WorldDrawItem::quads); those not copied as rectangles go
  // through the triangle path after the rest, as drawTriangles does with triangle pairs.
  void drawQuads(SDL_Texture* texture, const std::vector<SDL_Vertex>& corners);
  void drawLooseTriangles(SDL_Texture* texture);

  SDL_Renderer* r_;
  bool stillPicture_ = false;
  AssetHandle artNow_ = 0;  // the art of the item being drawn, if any
  std::deque<ArtFile> files_;  // by handle; `looked` once its file was looked for
  using ExactKey = std::tuple<AssetHandle, int, int>;
  struct ExactEntry {
    TexturePtr texture;
    uint64_t lastUsed = 0;
    bool tried = false;
  };
  int maxExactW_ = 4096, maxExactH_ = 4096;  // exact-size art at most, and what the renderer holds
  std::map<ExactKey, ExactEntry> exact_;
  int targetW_ = 0, targetH_ = 0;
  struct ArtEntry {
    TexturePtr texture;
    int w = 0, h = 0;   // the size it was rasterised for
    SurfacePtr pixels;  // kept once it is drawn turned by the TurnedCopier
    bool pixelsTried = false;
  };
  using ArtMap = std::map<std::pair<AssetHandle, int>, ArtEntry>;  // by handle and size step
  ArtMap art_;
  std::map<SDL_Texture*, ArtMap::iterator> artOf_;
  const SDL_Surface* pixelsOf(SDL_Texture* texture);
  std::unique_ptr<StraightCopier> straight_;
  std::unique_ptr<TurnedCopier> turner_;
  bool ownCopies_ = true;
  bool readable_ = false;  // textures made streaming, for the straight copier to read
  TexturePtr texture(SDL_Surface* s) { return makeTexture(r_, s, readable_); }
  // SDL_RenderCopy, or the straight copier's copy of it.
  void put(SDL_Texture* texture, const SDL_Rect& src, const SDL_Rect& dst);
  std::set<std::string> warned_;
  struct TextEntry {
    TexturePtr texture;
    SurfacePtr surface;  // white text, for baking tints
    std::vector<std::pair<uint32_t, TexturePtr>> tints;
    uint64_t lastUsed = 0;
  };
  SDL_Texture* tintedText(TextEntry& e, SDL_Color c);
  TextEntry* curText_ = nullptr;  // the text item being drawn, if any
  std::map<std::string, TextEntry, std::less<>> text_;
  std::string textKey_;  // the text texture's name being looked up
  uint64_t frame_ = 0;
  std::vector<SDL_Vertex> verts_, loose_, clipped_, poly_, scratch_;
  // This frame's world: items on screen, the opaque rectangles they leave, and how world
  // points map to pixels.
  std::vector<WorldOp> worldOps_;
  std::vector<Cover> covers_;
  std::vector<SDL_Rect> maskInside_, maskOutside_;
  bool skipHidden_ = true;
  bool useCovers_ = false;  // this frame
  Vec2 viewCenter_;
  float ppu_ = 1, viewCx_ = 0, viewCy_ = 0;
  WorldRect view_;
};

}  // namespace eng
