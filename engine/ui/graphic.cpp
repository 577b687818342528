/*
 * Turns text and images into triangle meshes and rebuilds them only when something that shapes
 * them has changed. Graphic::rebuildIfNeeded writes the current settings into a byte string and
 * compares it with that of the last build; on a difference populateMesh fills the builder, mesh
 * effects rewrite it, and the result is flattened for vertices(). Text measuring and sprite sizes
 * go through replaceable hooks with built-in fallbacks, and replacing a hook bumps a generation
 * number that is part of every byte string. The lines and size that writeTextureKey reads are left
 * behind by Text::populateMesh, so a rebuild has to come first.
 */
#include "engine/ui/graphic.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/render/assets.h"

namespace eng {

// ---------------------------------------------------------------- UTF-8

std::vector<char32_t> decodeUtf8(const std::string& s) {
  std::vector<char32_t> out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    // The leading bits give the sequence length; 0 marks a byte that cannot start a character.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > n) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the payload bits of the first byte; each later byte adds six. E4 B8 AD starts as 4 and
    // ends as 0x4E2D.
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      if ((p[i + static_cast<size_t>(k)] & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (p[i + static_cast<size_t>(k)] & 0x3F);
    }
    // Only one byte is skipped, so a good character inside the broken sequence is still read: C3
    // 41 gives U+FFFD and then "A".
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

std::string encodeUtf8(const std::vector<char32_t>& cps) {
  std::string out;
  for (char32_t c : cps) {
    // Each range takes the shortest form that holds it; U+00E9 becomes C3 A9.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// ---------------------------------------------------------------- metrics hooks

namespace {

// The measuring hooks the platform installs; an engine made after they were set uses them.
struct MetricsHooks {
  static constexpr bool kInherited = true;
  int generation = 0;  // bumped when a hook changes, so meshes measured with the old one are rebuilt
  TextMeasurer measurer;
  SpriteSizeProvider sprite;
};
MetricsHooks& hooks() { return Context::current().state<MetricsHooks>(); }
int& metricsGeneration() { return hooks().generation; }
TextMeasurer& measurerSlot() { return hooks().measurer; }
SpriteSizeProvider& spriteSlot() { return hooks().sprite; }

// Natural sizes of art files read so far.
struct SpriteSizes {
  std::map<std::string, Vec2, std::less<>> byId;
};

// Accepts a positive number that is bare or in px: "12.5px" gives 12.5, while "50%", "0" and
// "auto" give nothing. stof throws when there is no number, hence the catch.
std::optional<float> parseLength(const std::string& s) {
  try {
    size_t used = 0;
    float v = std::stof(s, &used);
    std::string unit = s.substr(used);
    if (!unit.empty() && unit != "px") return std::nullopt;  // percentages and physical units
    return v > 0 ? std::optional<float>(v) : std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<Vec2> svgSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // Only the first 8192 bytes are searched for the opening tag; the resize drops the unused tail
  // when the file is shorter.
  std::string head(8192, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  size_t at = head.find("<svg");
  if (at == std::string::npos) return std::nullopt;
  size_t end = head.find('>', at);
  std::string tag = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
  auto attr = [&](const char* name) -> std::optional<std::string> {
    std::smatch m;
    // The blank required before the name keeps "width" from matching inside "stroke-width".
    std::regex re(std::string("\\s") + name + "\\s*=\\s*[\"']([^\"']*)[\"']");
    if (std::regex_search(tag, m, re)) return m[1].str();
    return std::nullopt;
  };
  auto w = attr("width"), h = attr("height");
  // Width and height count only as a pair; if either is absent or not a plain length, the viewBox
  // decides.
  if (w && h) {
    auto wv = parseLength(*w), hv = parseLength(*h);
    if (wv && hv) return Vec2{*wv, *hv};
  }
  if (auto vb = attr("viewBox")) {
    float x, y, vw, vh;
    // The starred sets skip separators without being counted, so four numbers give 4; "0 0 64 32"
    // yields 64 x 32.
    if (std::sscanf(vb->c_str(), "%f%*[ ,]%f%*[ ,]%f%*[ ,]%f", &x, &y, &vw, &vh) == 4 && vw > 0 && vh > 0)
      return Vec2{vw, vh};
  }
  return std::nullopt;
}

std::optional<Vec2> pngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char b[24];
  if (!in.read(reinterpret_cast<char*>(b), 24)) return std::nullopt;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(b, sig, 8) != 0) return std::nullopt;
  // PNG stores numbers with the high byte first; width and height follow the signature and the
  // first chunk's length and type. Widening before the shift keeps a high byte out of the sign bit
  // of int.
  auto be = [&](int o) { return (uint32_t(b[o]) << 24) | (uint32_t(b[o + 1]) << 16) | (uint32_t(b[o + 2]) << 8) | b[o + 3]; };
  uint32_t w = be(16), h = be(20);
  if (w == 0 || h == 0) return std::nullopt;
  return Vec2{static_cast<float>(w), static_cast<float>(h)};
}

Vec2 defaultSpriteSize(const std::string& id) {
  auto& cache = Context::current().state<SpriteSizes>().byId;
  if (auto it = cache.find(id); it != cache.end()) return it->second;
  Vec2 size{100, 100};
  if (auto file = resolveAsset(id)) {
    auto ext = file->extension().string();
    std::optional<Vec2> s = ext == ".png" ? pngSize(*file) : svgSize(*file);
    if (s)
      size = *s;
    else
      Log::warning("Sprite " + id + ": no readable size in " + file->string() + "; using 100 x 100");
  } else {
    Log::warning("Sprite " + id + ": no such art file; using 100 x 100");
  }
  // The fallback size is stored as well, so a missing or unreadable file is looked up and warned
  // about once per id while this cache lives.
  cache.emplace(id, size);
  return size;
}

// Appends raw bytes of plain values; used to notice changes that reshape a mesh.
template <class T>
void put(std::string& out, const T& v) {
  // Copies the object's own bytes, so T must be a plain value; a string would contribute its
  // pointer instead of its text, which is why putStr exists.
  out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}
void putStr(std::string& out, const std::string& s) {
  // The length goes first so that neighbouring strings cannot run together: "ab" + "c" and "a" +
  // "bc" give different bytes.
  put(out, s.size());
  out += s;
}

// Writes every registered field of a component into a string, to notice changed settings.
class StateWriter : public FieldVisitor {
 public:
  explicit StateWriter(std::string& out) : out_(out) {}
  void field(std::string_view, bool& v) override { put(out_, v); }
  void field(std::string_view, int& v) override { put(out_, v); }
  void field(std::string_view, float& v) override { put(out_, v); }
  void field(std::string_view, std::string& v) override { putStr(out_, v); }
  void field(std::string_view, Vec2& v) override { put(out_, v); }
  void field(std::string_view, Vec3& v) override { put(out_, v); }
  void field(std::string_view, Color& v) override { put(out_, v); }
  void field(std::string_view, TemplateRef& v) override { putStr(out_, v.id); }
  void field(std::string_view, AssetRef& v) override { putStr(out_, v.id()); }
  void refField(std::string_view, RefBase& r, const RefInfo&) override { put(out_, r.raw()); }
  void listField(std::string_view name, ListAccess& list) override {
    put(out_, list.size());
    for (size_t i = 0; i < list.size(); ++i) list.visitElement(i, *this, name);
  }
  void structField(std::string_view, const std::function<void(FieldVisitor&)>& visit) override { visit(*this); }

 private:
  std::string& out_;
};

}  // namespace

void setTextMeasurer(TextMeasurer m) {
  measurerSlot() = std::move(m);
  // Changes the byte string of every graphic using these hooks, so each one rebuilds at its next
  // check without being marked dirty.
  ++metricsGeneration();
}

TextMetrics measureText(const std::string& fontId, int size, const std::string& utf8Line) {
  if (auto& m = measurerSlot()) return m(fontId, size, utf8Line);
  // Without a measurer, the width is estimated per code point: five characters at size 20 measure
  // 55 wide and 24 high.
  float s = static_cast<float>(size);
  return {0.55f * s * static_cast<float>(decodeUtf8(utf8Line).size()), 1.2f * s};
}

void setSpriteSizeProvider(SpriteSizeProvider p) {
  spriteSlot() = std::move(p);
  ++metricsGeneration();
}

Vec2 spriteNaturalSize(const std::string& spriteId) {
  if (auto& p = spriteSlot()) return p(spriteId);
  return defaultSpriteSize(spriteId);
}

// ---------------------------------------------------------------- MeshEffect, Graphic

void MeshEffect::setGraphicDirty() {
  if (auto* g = object().getComponent<Graphic>()) g->setVerticesDirty();
}

void Graphic::onCreate() {
  if (!object().getComponent<RectTransform>()) object().addComponent<RectTransform>();
}

const std::vector<UIVertex>& Graphic::vertices() {
  rebuildIfNeeded();
  return final_;
}

bool Graphic::rebuildIfNeeded() {
  // The state is written into a buffer kept per thread, so an unchanged graphic allocates nothing.
  static thread_local std::string s;
  // Graphics on one thread share this buffer, so nothing called while it is being filled may
  // rebuild another graphic.
  s.clear();
  put(s, color);
  put(s, tint_);
  put(s, metricsGeneration());
  if (auto* rt = rectTransform()) put(s, rt->rect());
  appendState(s);
  for (auto& c : object().components()) {
    auto* fx = typeMatch<MeshEffect>(c.get());
    if (!fx || fx->destroyMarked()) continue;
    // Address and enabled state go in for each effect, so adding, removing, reordering or toggling
    // one forces a rebuild even if no setting changed.
    put(s, static_cast<const void*>(fx));
    put(s, fx->isActiveAndEnabled());
    if (const ComponentType* t = fx->type(); t && t->visit) {
      StateWriter w(s);
      t->visit(*fx, w);
    }
  }
  // The dirty flag covers changes that the byte string does not show.
  if (!dirty_ && s == state_) return false;
  // Flag and string are settled before building: a dirty mark made during the build lasts until
  // the next check, and a nested rebuild may then overwrite the shared buffer.
  dirty_ = false;
  state_ = s;
  // The builder is kept, so a graphic rebuilt every frame (a filling bar) reuses its room.
  VertexHelper& vh = builder_;
  vh.clear();
  populateMesh(vh);
  // An effect may destroy this graphic while it runs; once the reference reads empty, no member
  // may be touched, so the function leaves without flattening.
  Ref<Graphic> self(this);
  for (auto* fx : object().getComponents<MeshEffect>()) {
    fx->modifyMesh(vh);
    if (!self) return true;
  }
  vh.mesh().triangleList(final_);
  return true;
}

// ---------------------------------------------------------------- Text

namespace {

bool isWide(char32_t c) { return c >= 0x2E80; }

// Greedy wrapping: breaks after blanks and around wide (CJK) characters; a word wider than the
// line stays whole on its own line.
std::vector<std::string> wrapLine(const std::string& line, float width, const std::string& font, int size) {
  std::vector<char32_t> cps = decodeUtf8(line);
  std::vector<std::vector<char32_t>> segs;
  // Cuts the line into runs of blanks, single wide characters and runs of other characters, the
  // pieces between which a break is allowed.
  for (size_t i = 0; i < cps.size();) {
    size_t j = i + 1;
    if (cps[i] == U' ') {
      while (j < cps.size() && cps[j] == U' ') ++j;
    } else if (!isWide(cps[i])) {
      while (j < cps.size() && cps[j] != U' ' && !isWide(cps[j])) ++j;
    }
    segs.emplace_back(cps.begin() + static_cast<long>(i), cps.begin() + static_cast<long>(j));
    i = j;
  }
  std::vector<std::string> out;
  std::vector<char32_t> cur;
  auto trimmed = [](std::vector<char32_t> v) {
    while (!v.empty() && v.back() == U' ') v.pop_back();
    return v;
  };
  for (auto& seg : segs) {
    std::vector<char32_t> cand = cur;
    cand.insert(cand.end(), seg.begin(), seg.end());
    bool curBlank = trimmed(cur).empty();
    // Trailing blanks are not measured, and a piece following nothing but blanks is taken
    // unmeasured, which lets an overlong word through. With room for five equal characters, "aaa
    // bbb" keeps "aaa", fails at seven and breaks there.
    if (curBlank || measureText(font, size, encodeUtf8(trimmed(cand))).width <= width + 1e-3f) {
      cur = std::move(cand);
      continue;
    }
    out.push_back(encodeUtf8(trimmed(cur)));
    // Blanks at the break are dropped, so the next line starts with a word.
    cur = seg.front() == U' ' ? std::vector<char32_t>{} : seg;
  }
  // Added even when empty, so a blank line in the text keeps its place.
  out.push_back(encodeUtf8(cur));
  return out;
}

}  // namespace

const std::string& Text::defaultFontId() {
  static const std::string id = "fonts/default";
  return id;
}

// Colour is left out of the key, since it is carried by the vertices.
void Text::writeTextureKey(std::string& out) const {
  out.assign("text:").append(fontId()).append("|");
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, drawnSize_).ptr);
  for (auto& l : lines_) out.append("|").append(l);
}

void Text::appendState(std::string& out) const {
  // Each setting that populateMesh reads must be written here, or changing it would leave the old
  // mesh in place.
  putStr(out, text);
  putStr(out, font.id());
  put(out, fontSize);
  put(out, lineSpacing);
  put(out, alignment);
  put(out, wrap);
  put(out, shrinkToFit);
}

void Text::populateMesh(VertexHelper& vh) {
  // Cleared before the early return, so a text that cannot be laid out keeps no lines from an
  // earlier build.
  lines_.clear();
  lineHeight_ = 0;
  drawnSize_ = fontSize;
  auto* rt = rectTransform();
  if (!rt || fontSize <= 0) return;
  Rect r = rt->rect();
  std::string font = fontId();
  // Split on line breaks, then wrap to the rectangle's width.
  size_t start = 0;
  // The test includes the end position, so "a\n" gives "a" and an empty line, and an empty text
  // gives one empty line.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (wrap && r.w > 0) {
      // Wrapping uses the full font size; shrinking below does not wrap again.
      for (auto& w : wrapLine(line, r.w, font, fontSize)) lines_.push_back(std::move(w));
    } else {
      lines_.push_back(std::move(line));
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  std::vector<float> widths;
  float maxW = 0;
  auto measure = [&](int size) {
    widths.clear();
    maxW = 0;
    lineHeight_ = 0;
    for (auto& l : lines_) {
      TextMetrics m = measureText(font, size, l);
      widths.push_back(l.empty() ? 0.f : m.width);
      lineHeight_ = std::max(lineHeight_, m.height);
      maxW = std::max(maxW, widths.back());
    }
  };
  drawnSize_ = fontSize;
  measure(drawnSize_);
  // A smaller size until the widest line fits (widths do not scale exactly with the size).
  for (int tries = 0; shrinkToFit && r.w > 0 && maxW > r.w && drawnSize_ > 1 && tries < 8; ++tries) {
    // Scales by the overshoot: size 40 with a widest line of 300 in a width of 200 gives 26. Going
    // down by at least one guarantees progress; after eight tries the text may still be too wide.
    drawnSize_ = std::max(1, std::min(drawnSize_ - 1, static_cast<int>(static_cast<float>(drawnSize_) * r.w / maxW)));
    measure(drawnSize_);
  }
  if (maxW <= 0 || lineHeight_ <= 0) return;
  // Alignment counts along rows of three from the top left, so 5 is column 2, row 1: right,
  // middle.
  int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  float pitch = lineHeight_ * lineSpacing;
  size_t n = lines_.size();
  // The last line adds only its own height: three lines of height 24 at spacing 1.5 take 24 + 2 *
  // 36 = 96. At least one line exists here, because maxW is above zero.
  float blockH = lineHeight_ + pitch * static_cast<float>(n - 1);
  float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + blockH * 0.5f : r.yMin() + blockH;
  Color32 c = vertexColor();
  float fn = static_cast<float>(n);
  for (size_t i = 0; i < n; ++i) {
    float w = widths[i];
    // An empty line gets no quad but still uses up its pitch and its row of the texture.
    if (w <= 0) continue;
    float y1 = top - pitch * static_cast<float>(i), y0 = y1 - lineHeight_;
    float x0 = col == 0 ? r.xMin() : col == 1 ? r.center().x - w * 0.5f : r.xMax() - w;
    float x1 = x0 + w;
    // The texture is taken to be as wide as the widest line, with one equal row per line from the
    // top. For widths 100 and 50, the second line spans u 0 to 0.5 and v 0.5 down to 0.
    float u1 = w / maxW;
    float vTop = 1.f - static_cast<float>(i) / fn, vBot = 1.f - static_cast<float>(i + 1) / fn;
    UIVertex q[4];
    q[0].position = {x0, y0, 0}, q[0].uv = {0, vBot};
    q[1].position = {x0, y1, 0}, q[1].uv = {0, vTop};
    q[2].position = {x1, y1, 0}, q[2].uv = {u1, vTop};
    q[3].position = {x1, y0, 0}, q[3].uv = {u1, vBot};
    for (auto& v : q) v.color = c;
    vh.addUIVertexQuad(q);
  }
}

// ---------------------------------------------------------------- Image

void Image::appendState(std::string& out) const {
  putStr(out, sprite.id());
  put(out, type);
  put(out, fillMethod);
  put(out, fillOrigin);
  put(out, fillAmount);
  put(out, preserveAspect);
}

void Image::setNativeSize() {
  auto* rt = rectTransform();
  if (!sprite || !rt) return;
  Vec2 s = spriteNaturalSize(sprite.id());
  rt->setSizeWithCurrentAnchors(Axis::Horizontal, s.x);
  rt->setSizeWithCurrentAnchors(Axis::Vertical, s.y);
  setVerticesDirty();
}

void Image::populateMesh(VertexHelper& vh) {
  auto* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  if (preserveAspect && sprite) {
    Vec2 s = spriteNaturalSize(sprite.id());
    if (s.x > 0 && s.y > 0 && r.w > 0 && r.h > 0) {
      float ratio = s.x / s.y;
      // Fits the sprite inside the rectangle and shares out the spare room by the pivot: a 200 x
      // 100 sprite in a 100 x 100 square becomes 50 high and, with pivot y at 0.5, moves up by 25.
      if (ratio > r.w / r.h) {
        float h = r.w / ratio;
        r.y += (r.h - h) * rt->pivot().y;
        r.h = h;
      } else {
        float w = r.h * ratio;
        r.x += (r.w - w) * rt->pivot().x;
        r.w = w;
      }
    }
  }
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  if (type == Type::Filled) {
    float f = clamp01(fillAmount);
    if (f <= 0) return;
    if (fillMethod == FillMethod::Horizontal) {
      float w = r.w * f;
      if (fillOrigin == 1) {
        // Must run before r.w is replaced, as xMax() depends on it. Filling a quarter of a width
        // of 200 moves x by 150 and starts u at 0.75, so the picture is cropped, not squeezed.
        r.x = r.xMax() - w;
        u0 = 1 - f;
      } else {
        u1 = f;
      }
      r.w = w;
    } else {
      // Every fill method other than Horizontal ends up here, and any origin other than 1 fills
      // from the bottom.
      float h = r.h * f;
      if (fillOrigin == 1) {
        r.y = r.yMax() - h;
        v0 = 1 - f;
      } else {
        v1 = f;
      }
      r.h = h;
    }
  }
  Color32 c = vertexColor();
  UIVertex q[4];
  q[0].position = {r.xMin(), r.yMin(), 0}, q[0].uv = {u0, v0};
  q[1].position = {r.xMin(), r.yMax(), 0}, q[1].uv = {u0, v1};
  q[2].position = {r.xMax(), r.yMax(), 0}, q[2].uv = {u1, v1};
  q[3].position = {r.xMax(), r.yMin(), 0}, q[3].uv = {u1, v0};
  for (auto& v : q) v.color = c;
  vh.addUIVertexQuad(q);
}

}  // namespace eng
