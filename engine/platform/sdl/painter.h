#pragma once
// Turns a frame into pixels on an SDL renderer: the world draw items through the main camera,
// then the UI draw list on top. Art is rasterised once per (asset id, pixel size step), and
// again at exactly its on-screen size once that size holds for a frame (so copies are one to
// one); text once per (text, scale), with each colour in use baked in. All are textures of this
// renderer, owned by the painter.
//
// Textured quads (sprites, image slices, text) are copied as whole rectangles, rotated where
// needed, so no triangle edge ever shows; other geometry goes through the triangle path.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace eng {

struct UiDrawItem;

struct SdlDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter>;

// A texture made from the surface (the surface stays the caller's); null when the renderer
// refuses it.
TexturePtr makeTexture(SDL_Renderer* renderer, SDL_Surface* surface);

class Painter {
 public:
  // The renderer must outlive the painter. `stillPicture`: one frame only (a screenshot), so
  // art is rasterised for its final size at once.
  explicit Painter(SDL_Renderer* renderer, bool stillPicture = false);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Draws into a target of w x h (logical) pixels. `collect`: gather the world items now instead
  // of using those of the last frame's drawing point.
  void drawFrame(Engine& engine, int w, int h, bool collect = false);

  // A texture of the art for an asset id, rasterised for about `pixels` on screen; null (with a
  // warning once) when the file is missing or unreadable. Owned by the painter.
  SDL_Texture* art(const std::string& id, Vec2 pixels);

  // Draws a triangle list (pixel positions, uv 0..1 with v down): quads as rectangle copies,
  // the rest as triangles. Exposed for tests.
  void drawTriangles(SDL_Texture* texture, const std::vector<SDL_Vertex>& vertices);

 private:
  void drawWorld(Engine& engine, int w, int h, bool collect);
  void drawUi(Engine& engine, int w, int h);
  SDL_Texture* text(const UiDrawItem& item, float sx, float sy);
  struct ArtFile {
    bool found = false;
    bool svg = false;
    std::filesystem::path path;
    Vec2 natural;
  };
  const ArtFile* artFile(const std::string& id);
  TexturePtr rasterise(const std::string& id, const ArtFile& file, int w, int h);
  SDL_Texture* exactArt(const std::string& id, int w, int h);
  TexturePtr rasteriseExact(const std::string& id, const ArtFile& file, int w, int h);
  bool drawQuad(SDL_Texture* texture, const SDL_Vertex* six);
  void drawLooseTriangles(SDL_Texture* texture);

  SDL_Renderer* r_;
  bool stillPicture_ = false;
  const std::string* artId_ = nullptr;  // the art of the item being drawn, if any
  std::string uiArtId_;
  std::map<std::string, ArtFile, std::less<>> files_;
  // Art keys: an asset id and sizes. Found by a view of the id, so a lookup makes no string.
  struct KeyLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return view(a) < view(b);
    }
    template <class Id, class... N>
    static std::tuple<std::string_view, N...> view(const std::tuple<Id, N...>& k) {
      return std::apply([](const Id& id, N... n) { return std::tuple<std::string_view, N...>(id, n...); }, k);
    }
  };
  using ExactKey = std::tuple<std::string, int, int>;
  struct ExactEntry {
    TexturePtr texture;
    uint64_t lastUsed = 0;
    bool tried = false;
  };
  int maxExactW_ = 4096, maxExactH_ = 4096;  // exact-size art at most, and what the renderer holds
  std::map<ExactKey, ExactEntry, KeyLess> exact_;
  int targetW_ = 0, targetH_ = 0;
  std::map<std::tuple<std::string, int>, TexturePtr, KeyLess> art_;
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
};

}  // namespace eng
