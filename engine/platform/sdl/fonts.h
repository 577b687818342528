#pragma once
// Text through SDL_ttf with fonts found by fontconfig: DejaVu Sans for Latin, Droid Sans
// Fallback for Japanese and Chinese. A text is drawn with the first font of the chain that has
// all its glyphs, else run by run with the first font that has each glyph.
//
// Font ids are asset ids: a content file "fonts/<name>.ttf" (or .otf) leads the chain when it
// exists; an id containing "bold" prefers the bold Latin face. Sizes are pixels at the 1080x1920
// reference, which is what the UI calls canvas units.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include "engine/core/context.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace eng {

class FontSet {
 public:
  // The fonts of the current engine context (opened on first use, closed with the context).
  static FontSet& instance();
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // False when no font file could be opened at all (text then draws nothing).
  bool ok();
  // One line at `size` pixels: width and line height, in those pixels.
  TextMetrics measure(const std::string& fontId, int size, const std::string& utf8Line);
  // The block of a UI text item (lines in rows, white on transparent), scaled from canvas units
  // by (sx, sy) pixels. Null when there is nothing to draw. The caller frees it.
  SDL_Surface* renderBlock(const TextRenderInfo& info, float sx, float sy);
  // Files of the chain for a font id, in order (for tests and diagnostics).
  const std::vector<std::string>& chain(const std::string& fontId);

 private:
  friend class eng::Context;
  FontSet() = default;
  struct Run {
    TTF_Font* font;
    std::string text;
  };
  TTF_Font* open(const std::string& file, int px);
  std::vector<Run> runs(const std::string& fontId, int px, const std::string& utf8);
  int lineHeight(const std::string& fontId, int px);
  SDL_Surface* renderLine(const std::string& fontId, int px, const std::string& utf8);

  bool initTried_ = false, ttfUp_ = false;
  std::map<std::string, std::vector<std::string>> chains_;
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
};

// Makes the UI measure text with these fonts (the window and screenshots call it).
void installFontMeasurer();

}  // namespace eng
