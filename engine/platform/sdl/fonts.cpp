/*
 * Measures text and draws it into white SDL surfaces, falling back from font to font where glyphs
 * are missing. A font id leads to a cached chain of font files, a file and pixel size lead to a
 * cached TTF_Font, and runs() cuts a line into stretches that one font draws. measure() and
 * renderLine() both go through runs(), so they choose fonts by the same rules. renderBlock() then
 * fits each drawn line to its measured width, because the two may work at different pixel sizes.
 * SDL_ttf is started by the first call to ok().
 */
#include "engine/platform/sdl/fonts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#ifdef VEGGO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/render/assets.h"

namespace eng {

namespace {

// The file fontconfig picks for a pattern such as "DejaVu Sans:bold"; "" if none.
std::string fontconfigMatch([[maybe_unused]] const char* pattern) {
  // Stays empty in a build without fontconfig, and chain() skips empty names.
  std::string out;
#ifdef VEGGO_FONTCONFIG
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return out;
  // Fontconfig expects both substitutions before a match. The match is the nearest font, so a
  // family that is not installed can still yield another family's file.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  if (match) {
    FcChar8* file = nullptr;
    // The string belongs to match, so it is copied before the pattern is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) out = reinterpret_cast<char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
#endif
  return out;
}

// 0x3000 is the ideographic space. Spaces count as present in every font, so they never cause a
// change of font.
bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

constexpr int kMaxPixelSize = 512;

}  // namespace

FontSet& FontSet::instance() { return Context::current().state<FontSet>(); }

FontSet::~FontSet() {
  // Fonts have to be closed while SDL_ttf is still up. Null entries are files that failed to open.
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
  fonts_.clear();
  if (ttfUp_) TTF_Quit();
}

// Start-up is tried once; after a failure later calls return false without a second attempt or
// message. True means that SDL_ttf runs and the default chain names at least one existing file,
// though no font is opened here.
bool FontSet::ok() {
  if (!initTried_) {
    initTried_ = true;
    if (TTF_Init() != 0) {
      Log::error(std::string("Text: SDL_ttf did not start: ") + TTF_GetError());
      return false;
    }
    ttfUp_ = true;
#ifdef VEGGO_FONTCONFIG
    FcInit();
#endif
  }
  return ttfUp_ && !chain("fonts/default").empty();
}

// The returned reference survives later calls, because map entries do not move when others are
// added. An empty chain is cached too, so its error is logged once per id.
const std::vector<std::string>& FontSet::chain(const std::string& fontId) {
  auto it = chains_.find(fontId);
  if (it != chains_.end()) return it->second;
  std::vector<std::string> files;
  if (auto own = resolveAsset(fontId)) {
    auto ext = own->extension().string();
    if (ext == ".ttf" || ext == ".otf") files.push_back(own->string());
  }
  std::string lower = fontId;
  // The lambda takes unsigned char because std::tolower is undefined for negative char values.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  bool bold = lower.find("bold") != std::string::npos;
  for (const char* pattern : {bold ? "DejaVu Sans:bold" : "DejaVu Sans", "Droid Sans Fallback", "sans-serif:lang=ja",
                              "sans-serif:lang=zh-cn"})
    files.push_back(fontconfigMatch(pattern));
  // Where fontconfig is missing or misconfigured, the Debian paths of the same fonts.
  files.push_back(bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                       : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  files.push_back("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");
  // The web build packs the same fonts, cut down to the characters the game writes.
  const std::filesystem::path packed = generatedDir() / "fonts";
  files.push_back((packed / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf")).string());
  files.push_back((packed / "DroidSansFallbackFull.ttf").string());
  // Keeps the first mention of each existing file, so the order above is the order of preference.
  // The error_code form makes an unreadable path count as absent instead of throwing.
  std::vector<std::string> kept;
  std::error_code ec;
  for (auto& f : files)
    if (!f.empty() && std::find(kept.begin(), kept.end(), f) == kept.end() && std::filesystem::is_regular_file(f, ec))
      kept.push_back(f);
  if (kept.empty()) Log::error("Text: no font file found for " + fontId + " (install fonts-dejavu-core)");
  return chains_.emplace(fontId, std::move(kept)).first->second;
}

// The size is clamped before the lookup, so 600 and 700 share the entry for 512. A failed open is
// cached as null and warns once per file and size.
TTF_Font* FontSet::open(const std::string& file, int px) {
  px = std::clamp(px, 1, kMaxPixelSize);
  auto key = std::make_pair(file, px);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(file.c_str(), px);
  if (!f) Log::warning("Text: cannot open " + file + ": " + TTF_GetError());
  fonts_.emplace(key, f);
  return f;
}

std::vector<FontSet::Run> FontSet::runs(const std::string& fontId, int px, const std::string& utf8) {
  std::vector<Run> out;
  if (!ok()) return out;
  std::vector<TTF_Font*> fonts;
  for (const auto& file : chain(fontId))
    if (TTF_Font* f = open(file, px)) fonts.push_back(f);
  if (fonts.empty() || utf8.empty()) return out;
  std::vector<char32_t> cps = decodeUtf8(utf8);
  auto has = [](TTF_Font* f, char32_t c) { return TTF_GlyphIsProvided32(f, static_cast<Uint32>(c)) != 0; };
  // One font for the whole line is preferred, even a later one in the chain, so a mixed line does
  // not change face midway if some font covers it all.
  for (TTF_Font* f : fonts)
    if (std::all_of(cps.begin(), cps.end(), [&](char32_t c) { return isSpace(c) || has(f, c); }))
      return {{f, utf8}};
  std::vector<char32_t> cur;
  TTF_Font* curFont = nullptr;
  for (char32_t c : cps) {
    TTF_Font* want = curFont;
    // The current font is kept for as long as it has the glyphs, even if an earlier font in the
    // chain has them too.
    if (!curFont || (!isSpace(c) && !has(curFont, c))) {
      // A character that no font provides goes to the first font.
      want = fonts.front();
      for (TTF_Font* f : fonts)
        if (has(f, c)) {
          want = f;
          break;
        }
    }
    if (want != curFont && !cur.empty()) {
      out.push_back({curFont, encodeUtf8(cur)});
      cur.clear();
    }
    curFont = want;
    cur.push_back(c);
  }
  if (!cur.empty()) out.push_back({curFont, encodeUtf8(cur)});
  return out;
}

// Takes the tallest font of the whole chain and not just those a text uses, so row height does not
// change with the characters. Without a usable font it is the pixel size itself.
int FontSet::lineHeight(const std::string& fontId, int px) {
  int h = 0;
  if (!ok()) return px;
  for (const auto& file : chain(fontId))
    if (TTF_Font* f = open(file, px)) h = std::max(h, TTF_FontHeight(f));
  return h > 0 ? h : px;
}

TextMetrics FontSet::measure(const std::string& fontId, int size, const std::string& utf8Line) {
  TextMetrics m;
  if (size <= 0) return m;
  int px = std::min(size, kMaxPixelSize);
  // Sizes above the limit are measured at the limit and scaled up: 1024 is measured at 512 and
  // doubled.
  float k = static_cast<float>(size) / static_cast<float>(px);
  int w = 0;
  for (const Run& r : runs(fontId, px, utf8Line)) {
    int rw = 0, rh = 0;
    if (TTF_SizeUTF8(r.font, r.text.c_str(), &rw, &rh) == 0) w += rw;
  }
  m.width = static_cast<float>(w) * k;
  m.height = static_cast<float>(lineHeight(fontId, px)) * k;
  return m;
}

SDL_Surface* FontSet::renderLine(const std::string& fontId, int px, const std::string& utf8) {
  auto rs = runs(fontId, px, utf8);
  if (rs.empty()) return nullptr;
  std::vector<SDL_Surface*> parts;
  int w = 0, ascent = 0, below = 0;
  for (const Run& r : rs) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(r.font, r.text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) continue;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) continue;
    parts.push_back(c);
    w += c->w;
    // Runs share a baseline, so the line needs the greatest ascent plus the greatest depth below
    // it. With ascents of 20 and 24 the runs start at y 4 and y 0.
    ascent = std::max(ascent, TTF_FontAscent(r.font));
    below = std::max(below, c->h - TTF_FontAscent(r.font));
  }
  SDL_Surface* line = nullptr;
  if (w > 0 && ascent + below > 0) {
    line = SDL_CreateRGBSurfaceWithFormat(0, w, ascent + below, 32, SDL_PIXELFORMAT_ARGB8888);
    if (line) {
      // Transparent white and not transparent black, so filtering that mixes neighbouring pixels
      // brings no dark fringe to the glyph edges.
      SDL_FillRect(line, nullptr, SDL_MapRGBA(line->format, 255, 255, 255, 0));
      int x = 0;
      size_t i = 0;
      for (const Run& r : rs) {
        if (i >= parts.size()) break;
        SDL_Surface* p = parts[i++];
        // Copies the glyphs' alpha as it is instead of blending them onto the transparent
        // background.
        SDL_SetSurfaceBlendMode(p, SDL_BLENDMODE_NONE);
        SDL_Rect dst{x, ascent - TTF_FontAscent(r.font), p->w, p->h};
        SDL_BlitSurface(p, nullptr, line, &dst);
        x += p->w;
      }
    }
  }
  for (SDL_Surface* p : parts) SDL_FreeSurface(p);
  return line;
}

SDL_Surface* FontSet::renderBlock(const TextRenderInfo& info, float sx, float sy) {
  if (info.lines.empty() || info.lineHeight <= 0 || info.size <= 0 || !ok()) return nullptr;
  // The font size follows sy alone; a different sx is made up for by stretching each line below.
  int px = std::clamp(static_cast<int>(std::lround(static_cast<float>(info.size) * sy)), 1, kMaxPixelSize);
  std::vector<float> widths;
  float maxW = 0;
  for (const auto& l : info.lines) {
    // Measured at the unscaled size, in canvas units, and brought to pixels by sx afterwards.
    widths.push_back(l.empty() ? 0.f : measureText(info.font, info.size, l).width);
    maxW = std::max(maxW, widths.back());
  }
  if (maxW <= 0) return nullptr;
  int n = static_cast<int>(info.lines.size());
  int rowPx = std::max(1, static_cast<int>(std::lround(info.lineHeight * sy)));
  int W = std::max(1, static_cast<int>(std::ceil(maxW * sx)));
  if (W > 8192 || rowPx * n > 8192) return nullptr;
  SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, W, rowPx * n, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!block) return nullptr;
  SDL_FillRect(block, nullptr, SDL_MapRGBA(block->format, 255, 255, 255, 0));
  for (int i = 0; i < n; ++i) {
    if (widths[static_cast<size_t>(i)] <= 0) continue;
    SDL_Surface* line = renderLine(info.font, px, info.lines[static_cast<size_t>(i)]);
    if (!line) continue;
    SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_NONE);
    // Each line fills the width the layout measured for it, centred in its row.
    int want = std::max(1, static_cast<int>(std::lround(widths[static_cast<size_t>(i)] * sx)));
    SDL_Rect row{0, i * rowPx, W, rowPx};
    // A line taller than its row is centred with a negative offset and must not spill into its
    // neighbours. With a row of 30 and a line of 36 the offset is -3, and 3 pixels are cut at top
    // and bottom.
    SDL_SetClipRect(block, &row);
    SDL_Rect dst{0, i * rowPx + (rowPx - line->h) / 2, want, line->h};
    if (want == line->w)
      SDL_BlitSurface(line, nullptr, block, &dst);
    else
      SDL_BlitScaled(line, nullptr, block, &dst);
    SDL_FreeSurface(line);
  }
  SDL_SetClipRect(block, nullptr);
  return block;
}

// If no font is available the previous measurer stays in place. The callback looks up instance()
// on each call, so it follows whichever engine context is current.
void installFontMeasurer() {
  if (!FontSet::instance().ok()) return;
  setTextMeasurer([](const std::string& fontId, int size, const std::string& line) {
    return FontSet::instance().measure(fontId, size, line);
  });
}

}  // namespace eng
