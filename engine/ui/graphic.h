#pragma once
// Graphics: elements that produce a mesh. A graphic rebuilds its mesh when something that
// shapes it changed (its fields, its layout size, its tint, the set of mesh effects on its
// object) or after setVerticesDirty(), then hands the mesh to every MeshEffect on its object in
// component order. The result is kept and is exactly what gets drawn.
//
// Text and sprite metrics come from hooks the platform installs; headless defaults stand in.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/ui/geometry.h"
#include "engine/ui/layout.h"

namespace eng {

// Size of one line of text, in canvas units at the given font size.
struct TextMetrics {
  float width = 0;
  float height = 0;  // line height at a line spacing of 1
};
using TextMeasurer = std::function<TextMetrics(const std::string& fontId, int size, const std::string& utf8Line)>;
// Installs the measurer (an empty function restores the default: 0.55 x size per code point,
// 1.2 x size per line).
void setTextMeasurer(TextMeasurer m);
TextMetrics measureText(const std::string& fontId, int size, const std::string& utf8Line);

// Natural size of a sprite in canvas units (pixels of the art at reference resolution).
using SpriteSizeProvider = std::function<Vec2(const std::string& spriteId)>;
// Installs the provider (an empty function restores the default: the width and height of the
// SVG file content/<id>.svg, else the size of content/<id>.png, else 100 x 100).
void setSpriteSizeProvider(SpriteSizeProvider p);
Vec2 spriteNaturalSize(const std::string& spriteId);

// Mesh effects rewrite a graphic's mesh at each rebuild. A disabled effect still receives the
// call and is expected to leave the mesh alone (check isActiveAndEnabled()).
class MeshEffect : public Component {
 public:
  virtual void modifyMesh(VertexHelper& vh) = 0;
  // Asks the graphic on the same object to rebuild (after changing the effect's settings).
  void setGraphicDirty();
};

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;  // takes pointers (and blocks those below it)
  void describe(auto& v) {
    v.field("color", color);
    v.field("raycastTarget", raycastTarget);
  }

  void setVerticesDirty() { dirty_ = true; }
  // Final vertices in local units around the pivot, as a triangle list; rebuilt first if needed.
  const std::vector<UIVertex>& vertices();
  // "sprite:<id>", "text:<key>", or "" for untextured.
  std::string textureKey() const {
    std::string key;
    writeTextureKey(key);
    return key;
  }
  // The same into `out`, replacing what it held (its room is reused: a drawn frame allocates nothing).
  virtual void writeTextureKey(std::string& out) const = 0;
  // The art a "sprite:" key names, by handle; 0 for other graphics.
  virtual AssetHandle art() const { return 0; }

  RectTransform* rectTransform() const { return object().getComponent<RectTransform>(); }
  // Multiplies the colour (pressed and disabled looks of buttons).
  void setTint(Color c) {
    if (std::memcmp(&tint_, &c, sizeof c) != 0) tint_ = c;  // written only on a change (forked copies)
  }
  Color tint() const { return tint_; }
  Color32 vertexColor() const { return Color32::from(multiply(color, tint_)); }

  // Every graphic needs a layout rectangle; one is added if the object has none.
  void onCreate() override;

 protected:
  // Fills the mesh from the element's state, in local units around the pivot.
  virtual void populateMesh(VertexHelper& vh) = 0;
  // Appends everything populateMesh depends on beyond colour and rectangle.
  virtual void appendState(std::string& out) const = 0;

 private:
  bool rebuildIfNeeded();
  std::string state_;
  bool dirty_ = true;
  Color tint_{1, 1, 1, 1};
  VertexHelper builder_;
  std::vector<UIVertex> final_;
};

enum class TextAnchor {
  UpperLeft = 0, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

// UTF-8 text, drawn as one quad per line. The texture of a text is a block of its lines
// rendered white, one row per line from the top, each row lineHeight() high and the lines left
// aligned; the block is as wide as the widest line. Each line's quad samples its own row.
class Text : public Graphic {
 public:
  std::string text;
  AssetRef font{"fonts/default"};
  int fontSize = 40;
  float lineSpacing = 1.f;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;  // break lines that do not fit the rectangle's width
  bool shrinkToFit = false;  // scale a line wider than the rectangle down to its width
  void describe(auto& v) {
    Graphic::describe(v);
    v.field("text", text);
    v.field("font", font);
    v.field("fontSize", fontSize);
    v.field("lineSpacing", lineSpacing);
    v.field("alignment", alignment);
    v.field("wrap", wrap);
    v.field("shrinkToFit", shrinkToFit);
  }

  void writeTextureKey(std::string& out) const override;
  // Font id used for measuring and drawing ("fonts/default" when unset).
  const std::string& fontId() const { return font ? font.id() : defaultFontId(); }
  static const std::string& defaultFontId();
  // The lines of the last rebuild (after wrapping) and their row height, in canvas units.
  const std::vector<std::string>& lines() const { return lines_; }
  float lineHeight() const { return lineHeight_; }
  // The size the last rebuild laid the text out at: fontSize, or less when shrunk to fit.
  int drawnSize() const { return drawnSize_; }

 protected:
  void populateMesh(VertexHelper& vh) override;
  void appendState(std::string& out) const override;

 private:
  std::vector<std::string> lines_;
  float lineHeight_ = 0;
  int drawnSize_ = 0;
};

class Image : public Graphic {
 public:
  enum class Type { Simple = 0, Filled = 1 };
  enum class FillMethod { Horizontal = 0, Vertical = 1 };

  AssetRef sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;  // 0: left (or bottom), 1: right (or top)
  float fillAmount = 1.f;
  bool preserveAspect = false;
  void describe(auto& v) {
    Graphic::describe(v);
    v.field("sprite", sprite);
    v.field("type", type);
    v.field("fillMethod", fillMethod);
    v.field("fillOrigin", fillOrigin);
    v.field("fillAmount", fillAmount);
    v.field("preserveAspect", preserveAspect);
  }

  // Resizes the element to the sprite's natural size (nothing without a sprite).
  void setNativeSize();
  void writeTextureKey(std::string& out) const override {
    out.clear();
    if (sprite) out.append("sprite:").append(sprite.id());
  }
  AssetHandle art() const override { return sprite.handle(); }

 protected:
  void populateMesh(VertexHelper& vh) override;
  void appendState(std::string& out) const override;
};

// UTF-8 helpers shared with the platform: code points of a string (bad bytes read as U+FFFD).
std::vector<char32_t> decodeUtf8(const std::string& s);
std::string encodeUtf8(const std::vector<char32_t>& cps);

}  // namespace eng
