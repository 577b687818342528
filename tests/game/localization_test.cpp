// Display language, localised texts and pictures, the safe-area panel and the circle outline.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/ui/ui.h"
#include "game/services/CircleOutline.h"
#include "game/services/DisplayLanguage.h"
#include "game/services/Localization.h"
#include "game/services/LocalizeImg.h"
#include "game/services/LocalizeUGUIText.h"
#include "game/services/SafeArea.h"
#include "support/field_names.h"

namespace veggo {
namespace {

using eng::SystemLanguage;
using eng::Vec2;
using eng::Vec3;

constexpr float kDt = 1.f / 60.f;

// Gives each test an engine with the UI system and one canvas. The expected positions rest on a
// canvas of 1080 x 1920 units, so an element centred on it sits at y = 960.
class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerLocalizationComponents();
    engine.addSubsystem<eng::UiSystem>(engine);
    canvas = engine.createObject("Canvas");
    canvas->addComponent<eng::Canvas>();
  }
  void TearDown() override {
    engine.clear();
  }
  // An element under construction: fields may be set before its creation step runs.
  eng::Object* construct(const std::string& name, Vec2 size) {
    // The caller has to end with finishConstruction; until then the creation steps of the
    // components, including those the test adds later, are still pending.
    eng::Object* o = engine.constructObject(name, canvas);
    auto* rt = o->addComponent<eng::RectTransform>();
    rt->setSizeDelta(size);
    return o;
  }

  eng::Engine engine;
  eng::Object* canvas = nullptr;
};

TEST(DisplayLanguageTest, SystemLanguagesMapToThreeDisplayLanguages) {
  const std::pair<SystemLanguage, DisplayLanguage> cases[] = {
      {SystemLanguage::Japanese, DisplayLanguage::Japanese},
      {SystemLanguage::Chinese, DisplayLanguage::Chinese},
      {SystemLanguage::ChineseSimplified, DisplayLanguage::Chinese},
      {SystemLanguage::ChineseTraditional, DisplayLanguage::Chinese},
      {SystemLanguage::English, DisplayLanguage::English},
      {SystemLanguage::Korean, DisplayLanguage::English},
      {SystemLanguage::French, DisplayLanguage::English},
      {SystemLanguage::Unknown, DisplayLanguage::English},
  };
  for (auto [sys, want] : cases) {
    EXPECT_EQ(displayLanguageFor(sys), want) << eng::systemLanguageName(sys);
    // Checks the same mapping through the device. The setting is not put back, so the tests that
    // depend on a language set it themselves.
    eng::Device::current().setSystemLanguage(sys);
    EXPECT_EQ(currentDisplayLanguage(), want) << eng::systemLanguageName(sys);
  }
}

// ---------------------------------------------------------------- LocalizeUGUIText

struct TextSettings {
  // Serves both as component input and as expected result. The defaults are the neutral values: an
  // empty text or font and a zero size or spacing keep what the element has, and a zero margin
  // leaves it in place.
  std::string text, font;
  int size = 0;
  float spacing = 0, margin = 0;
};

TEST_F(LocalizationTest, TextTakesTheSettingsOfItsLanguageAndKeepsNeutralOnes) {
  const TextSettings authored{"Complete", "fonts/default", 40, 1, 0};
  const TextSettings ja{"コンプリート", "fonts/ja", 36, 1.2f, 15};
  const TextSettings zh{"已完成", "fonts/zh", 30, 1.1f, -5};
  struct Case {
    const char* name;
    SystemLanguage lang;
    TextSettings ja, zh, want;
  };
  // Settings fall back one by one, not as a set. In the negative margin case the words are
  // replaced, the font, size 40 and spacing 1 stay as authored, and the element drops by 12 units.
  // Korean and French change nothing, although both sets are filled in.
  const Case cases[] = {
      {"Japanese takes every setting", SystemLanguage::Japanese, ja, zh, ja},
      {"Chinese", SystemLanguage::Chinese, ja, zh, zh},
      {"Chinese (Simplified)", SystemLanguage::ChineseSimplified, ja, zh, zh},
      {"Chinese (Traditional)", SystemLanguage::ChineseTraditional, ja, zh, zh},
      {"empty text keeps the words only", SystemLanguage::Japanese, {"", "fonts/ja", 36, 1.2f, 15}, zh,
       {"Complete", "fonts/ja", 36, 1.2f, 15}},
      {"neutral values keep everything", SystemLanguage::Japanese, {"", "", 0, 0, 0}, zh, authored},
      {"negative margin moves down", SystemLanguage::Chinese, ja, {"已完成", "", 0, 0, -12},
       {"已完成", "fonts/default", 40, 1, -12}},
      {"Korean stays as authored", SystemLanguage::Korean, ja, zh, authored},
      {"French stays as authored", SystemLanguage::French, ja, zh, authored},
  };
  // Each case needs a new element, because the settings are applied once during creation, inside
  // finishConstruction, and overwrite the authored values. The first checks therefore hold before
  // a frame has run.
  for (const Case& c : cases) {
    eng::Device::current().setSystemLanguage(c.lang);
    eng::Object* o = construct(c.name, {400, 100});
    auto* text = o->addComponent<eng::Text>();
    text->text = authored.text;
    text->font = {authored.font};
    text->fontSize = authored.size;
    text->lineSpacing = authored.spacing;
    auto* loc = o->addComponent<LocalizeUGUIText>();
    loc->japaneseText = c.ja.text;
    loc->japaneseFont = {c.ja.font};
    loc->japaneseFontSize = c.ja.size;
    loc->japaneseLineSpacing = c.ja.spacing;
    loc->japaneseMargin = c.ja.margin;
    loc->chineseText = c.zh.text;
    loc->chineseFont = {c.zh.font};
    loc->chineseFontSize = c.zh.size;
    loc->chineseLineSpacing = c.zh.spacing;
    loc->chineseMargin = c.zh.margin;
    engine.finishConstruction(o);

    EXPECT_EQ(text->text, c.want.text) << c.name;
    EXPECT_EQ(text->font.id(), c.want.font) << c.name;
    EXPECT_EQ(text->fontSize, c.want.size) << c.name;
    EXPECT_FLOAT_EQ(text->lineSpacing, c.want.spacing) << c.name;
    // The element is centred, so its y is half of 1920 plus the margin: 975 for the Japanese
    // margin of 15, 955 for the Chinese -5.
    EXPECT_FLOAT_EQ(o->transform().position().y, 960 + c.want.margin) << c.name;
    // The layout keeps the shift through the next frames.
    engine.frame(kDt);
    EXPECT_FLOAT_EQ(o->transform().position().y, 960 + c.want.margin) << c.name;
    // The margin has to end up in anchoredPosition, from which the layout places the element; a
    // shift of the transform alone would be overwritten.
    EXPECT_FLOAT_EQ(o->getComponent<eng::RectTransform>()->anchoredPosition().y, c.want.margin) << c.name;
    engine.destroy(o);
    engine.frame(kDt);
  }
}

// ---------------------------------------------------------------- LocalizeImg

TEST_F(LocalizationTest, ImageSwapsItsPictureOnTheFirstFrame) {
  // Each size differs from the 120 x 40 the elements are built with, so a resize cannot go
  // unnoticed. The provider is not removed afterwards, but it captures nothing and so refers to
  // nothing that dies with the test.
  eng::setSpriteSizeProvider([](const std::string& id) {
    if (id == "art/ui/title_ja") return Vec2{200, 50};
    if (id == "art/ui/title_zh") return Vec2{180, 60};
    return Vec2{150, 30};  // the authored picture
  });
  const std::string authored = "art/ui/title_en";
  struct Case {
    const char* name;
    SystemLanguage lang;
    std::string jp, zh;
    bool setNS;
    std::string wantSprite;
    Vec2 wantSize;
  };
  // The two languages treat an unset picture differently. Japanese assigns it as it is, which
  // clears the image, and the size stays 120 x 40 even with SetNS. Chinese keeps the authored
  // picture, yet SetNS still resizes the element to that picture's 150 x 30. Korean ignores both
  // pictures and SetNS.
  const Case cases[] = {
      {"Japanese, resized", SystemLanguage::Japanese, "art/ui/title_ja", "art/ui/title_zh", true, "art/ui/title_ja",
       {200, 50}},
      {"Japanese, size kept", SystemLanguage::Japanese, "art/ui/title_ja", "", false, "art/ui/title_ja", {120, 40}},
      {"Japanese, unset picture clears it", SystemLanguage::Japanese, "", "art/ui/title_zh", true, "", {120, 40}},
      {"Chinese, resized", SystemLanguage::Chinese, "art/ui/title_ja", "art/ui/title_zh", true, "art/ui/title_zh",
       {180, 60}},
      {"Chinese (Traditional), unset picture kept but resized", SystemLanguage::ChineseTraditional, "art/ui/title_ja",
       "", true, authored, {150, 30}},
      {"Chinese (Simplified), nothing set", SystemLanguage::ChineseSimplified, "", "", false, authored, {120, 40}},
      {"Korean stays as authored", SystemLanguage::Korean, "art/ui/title_ja", "art/ui/title_zh", true, authored,
       {120, 40}},
  };
  for (const Case& c : cases) {
    eng::Device::current().setSystemLanguage(c.lang);
    eng::Object* o = construct(c.name, {120, 40});
    auto* img = o->addComponent<eng::Image>();
    img->sprite = {authored};
    auto* loc = o->addComponent<LocalizeImg>();
    loc->ImageJP = {c.jp};
    loc->ImageZH = {c.zh};
    loc->SetNS = c.setNS;
    engine.finishConstruction(o);
    // Unlike LocalizeUGUIText, this component acts in its first frame and not in its creation
    // step.
    EXPECT_EQ(img->sprite.id(), authored) << c.name << ": nothing happens before the first frame";
    engine.frame(kDt);
    EXPECT_EQ(img->sprite.id(), c.wantSprite) << c.name;
    EXPECT_EQ(o->getComponent<eng::RectTransform>()->rect().size(), c.wantSize) << c.name;
    engine.destroy(o);
    engine.frame(kDt);
  }
}

// ---------------------------------------------------------------- SafeArea

TEST_F(LocalizationTest, SafeAreaFitsThePanelAnchorsEveryFrame) {
  // An area is given as x, y, width and height from the bottom left, and the anchors are its edges
  // divided by the screen size. For {40, 100, 1000, 1700} the right edge is 40 + 1000 = 1040 and
  // the top edge 100 + 1700 = 1800, hence 1040/1080 and 1800/1920. Without an area the panel spans
  // 0 to 1.
  const float W = 1080, H = 1920;
  const float t = 88;
  struct Case {
    const char* name;
    std::optional<eng::RectPx> area;
    Vec2 wantMin, wantMax;
  };
  const Case cases[] = {
      {"full screen", std::nullopt, {0, 0}, {1, 1}},
      {"strip at the top", eng::RectPx{0, 0, W, H - t}, {0, 0}, {1, (H - t) / H}},
      {"notch and home bar", eng::RectPx{40, 100, 1000, 1700}, {40 / W, 100 / H}, {1040 / W, 1800 / H}},
  };
  // One panel goes through the cases in turn, so each result must overwrite the anchors left by
  // the case before.
  eng::Object* o = construct("SafePanel", {0, 0});
  auto* safe = o->addComponent<SafeArea>();
  engine.finishConstruction(o);
  auto* rt = o->getComponent<eng::RectTransform>();
  EXPECT_EQ(safe->rectTransform.get(), rt);
  for (const Case& c : cases) {
    eng::Device::current().setSafeArea(c.area);
    engine.frame(kDt);  // followed at once, without any other trigger
    EXPECT_FLOAT_EQ(rt->anchorMin().x, c.wantMin.x) << c.name;
    EXPECT_FLOAT_EQ(rt->anchorMin().y, c.wantMin.y) << c.name;
    EXPECT_FLOAT_EQ(rt->anchorMax().x, c.wantMax.x) << c.name;
    EXPECT_FLOAT_EQ(rt->anchorMax().y, c.wantMax.y) << c.name;
  }
  // The laid-out panel ends where the safe area ends (canvas units equal pixels at this size).
  eng::Device::current().setSafeArea(eng::RectPx{0, 0, W, H - t});
  engine.frame(kDt);
  EXPECT_NEAR(rt->worldRect().yMax(), H - t, 1e-2f);
}

// ---------------------------------------------------------------- CircleOutline

// Three vertices of one triangle, with the given alpha.
std::vector<eng::UIVertex> triangle(uint8_t alpha = 255) {
  // The depth of 0.5 and the uneven colour expose a copy that loses its z or keeps the source
  // colour.
  std::vector<eng::UIVertex> v(3);
  v[0].position = {0, 0, 0.5f};
  v[1].position = {0, 10, 0.5f};
  v[2].position = {20, 10, 0.5f};
  for (auto& x : v) x.color = {200, 100, 50, alpha};
  return v;
}

class OutlineTest : public LocalizationTest {
 protected:
  CircleOutline* outline() {
    eng::Object* o = engine.createObject("Outlined", canvas);
    return o->addComponent<CircleOutline>();
  }
};

TEST_F(OutlineTest, CopiesTurnAroundTheCircleUnderTheSource) {
  const float d = 3;
  struct Case {
    int n;
    std::vector<Vec2> explicitOffsets;  // where given, the offsets written out
  };
  // The offsets for 1 and 4 copies are written out, so the angle formula below is not the sole
  // reference; 20 copies rely on it.
  const Case cases[] = {{1, {{d, 0}}}, {4, {{d, 0}, {0, d}, {-d, 0}, {0, -d}}}, {20, {}}};
  CircleOutline* fx = outline();
  fx->m_EffectDistance = d;
  // The test leaves m_EffectColor alone, so this also pins the default: black with alpha 128. The
  // source alpha of 255 keeps the copies at 128 whether or not the graphic's alpha is applied.
  const eng::Color32 effect{0, 0, 0, 128};
  for (const Case& c : cases) {
    fx->m_nEffectNumber = c.n;
    std::vector<eng::UIVertex> src = triangle(), verts = src;
    fx->ModifyVertices(verts);
    // Each copy adds a full set of vertices: 4 copies of 3 plus the source make 15. A wrong count
    // must stop the test here, because the loops below index by it.
    ASSERT_EQ(verts.size(), src.size() * static_cast<size_t>(c.n + 1)) << c.n;
    for (int i = 0; i < c.n; ++i) {
      // Copies are spaced evenly from the positive x axis: with n = 4, copy 1 stands at a quarter
      // turn, offset (0, 3).
      double a = 2 * 3.14159265358979 * i / c.n;
      Vec2 off{static_cast<float>(d * std::cos(a)), static_cast<float>(d * std::sin(a))};
      if (!c.explicitOffsets.empty()) off = c.explicitOffsets[static_cast<size_t>(i)];
      for (size_t k = 0; k < src.size(); ++k) {
        const eng::UIVertex& v = verts[static_cast<size_t>(i) * src.size() + k];
        EXPECT_NEAR(v.position.x, src[k].position.x + off.x, 1e-5f) << "n " << c.n << " copy " << i;
        EXPECT_NEAR(v.position.y, src[k].position.y + off.y, 1e-5f) << "n " << c.n << " copy " << i;
        EXPECT_EQ(v.position.z, src[k].position.z);
        EXPECT_EQ(v.color, effect);
        EXPECT_EQ(v.uv, src[k].uv);
      }
    }
    for (size_t k = 0; k < src.size(); ++k)
      EXPECT_EQ(verts[static_cast<size_t>(c.n) * src.size() + k], src[k]) << "the source comes last, untouched";
  }
}

TEST_F(OutlineTest, ApplyShadowTintsAndMovesOnlyItsRange) {
  CircleOutline* fx = outline();
  std::vector<eng::UIVertex> verts = triangle();
  auto more = triangle(10);
  verts.insert(verts.end(), more.begin(), more.end());
  const auto before = verts;
  // The range is vertices 3 to 5, as the end index is exclusive. The vector grows by the length of
  // the range, from 6 to 9: the moved vertices stay at 3 to 5, their originals are appended as 6
  // to 8, and 0 to 2 are left alone.
  fx->ApplyShadow(verts, 3, 6, 2, -1);
  ASSERT_EQ(verts.size(), 9u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(verts[k], before[k]);
    EXPECT_EQ(verts[6 + k], before[3 + k]);
    EXPECT_EQ(verts[3 + k].position, (before[3 + k].position + Vec3{2, -1, 0}));
  }
}

TEST_F(OutlineTest, CopyAlphaFollowsTheGraphicOnlyWhenAsked) {
  struct Case {
    bool useGraphicAlpha;
    uint8_t sourceAlpha, wantAlpha;
  };
  // Effect alpha 0.5 -> 128; with the graphic's alpha: 128 x a / 255, truncated.
  const Case cases[] = {{true, 0, 0}, {true, 255, 128}, {true, 128, 64}, {true, 2, 1},
                        {false, 0, 128}, {false, 77, 128}};
  CircleOutline* fx = outline();
  // With a single copy, index 0 lies in the copy and index 3 is the first vertex of the source.
  fx->m_nEffectNumber = 1;
  for (const Case& c : cases) {
    fx->m_UseGraphicAlpha = c.useGraphicAlpha;
    auto verts = triangle(c.sourceAlpha);
    fx->ModifyVertices(verts);
    // A source alpha of 128 gives 128 x 128 / 255 = 64.25, cut to 64; an alpha of 2 gives 256 /
    // 255, cut to 1.
    EXPECT_EQ(verts[0].color.a, c.wantAlpha) << c.useGraphicAlpha << " " << int(c.sourceAlpha);
    EXPECT_EQ(verts[3].color.a, c.sourceAlpha);
  }
}

TEST_F(OutlineTest, MeshIsLeftAloneWhenInactiveOrWithoutCopies) {
  eng::VertexHelper quad;
  eng::UIVertex q[4];
  q[0].position = {0, 0, 0}, q[1].position = {0, 5, 0}, q[2].position = {5, 5, 0}, q[3].position = {5, 0, 0};
  quad.addUIVertexQuad(q);
  std::vector<eng::UIVertex> stream;
  quad.getUIVertexStream(stream);

  CircleOutline* fx = outline();
  // Zero or negative counts add no copies but still go through the stream: the shape is the same,
  // yet the mesh comes back with six unshared vertices where the quad had four.
  for (int n : {0, -3}) {
    fx->m_nEffectNumber = n;
    eng::VertexHelper vh = quad;
    fx->ModifyMesh(vh);
    EXPECT_EQ(vh.mesh().vertices, stream) << n << ": rebuilt as a plain triangle list";
    EXPECT_EQ(vh.currentIndexCount(), 6) << n;
  }
  // With 4 copies, an effect that ran would produce 30 vertices, so an untouched mesh shows that
  // ModifyMesh returns early when the effect is off.
  fx->m_nEffectNumber = 4;
  fx->setEnabled(false);
  eng::VertexHelper vh = quad;
  fx->ModifyMesh(vh);
  EXPECT_EQ(vh.mesh().vertices, quad.mesh().vertices) << "disabled effect";
  EXPECT_EQ(vh.mesh().indices, quad.mesh().indices);
  // Enabled again, so the inactive object is now the one reason to skip. vh can be reused because
  // the call above left it unchanged.
  fx->setEnabled(true);
  fx->object().setActive(false);
  fx->ModifyMesh(vh);
  EXPECT_EQ(vh.currentVertCount(), 4) << "effect on an inactive object";
}

TEST_F(OutlineTest, OutlinedTextIsDrawnWithItsCopiesFirst) {
  eng::Object* o = construct("Label", {600, 100});
  auto* text = o->addComponent<eng::Text>();
  text->text = "45% Complete";
  auto* fx = o->addComponent<CircleOutline>();
  engine.finishConstruction(o);
  engine.frame(kDt);
  auto* ui = eng::UiSystem::of(engine);
  ASSERT_EQ(ui->drawList().size(), 1u);
  const auto& item = ui->drawList()[0];
  // The label's own mesh is one quad, six vertices as a triangle list. The default of 20 copies
  // plus the source makes 21 sets, 126 vertices in total.
  ASSERT_EQ(item.vertices.size(), 6u * 21u);
  // Later vertices are painted over earlier ones, so the half-transparent copies must lead and the
  // opaque white text must end the list.
  EXPECT_EQ(item.vertices.front().color, (eng::Color32{0, 0, 0, 128}));
  EXPECT_EQ(item.vertices.back().color, (eng::Color32{255, 255, 255, 255}));
  EXPECT_EQ(item.text.lines, (std::vector<std::string>{"45% Complete"}));
  // A changed setting rebuilds the element from its own mesh.
  fx->m_nEffectNumber = 8;
  engine.frame(kDt);
  // Eight copies plus the source give 54 vertices. Had the effect run on its own earlier output,
  // there would be 126 x 9 = 1134. The list is fetched anew because the frame may have rebuilt it,
  // leaving item dangling.
  EXPECT_EQ(ui->drawList()[0].vertices.size(), 6u * 9u);
}

// ---------------------------------------------------------------- registration


TEST_F(LocalizationTest, ComponentsRegisterTheirSceneFieldsInOrder) {
  registerLocalizationComponents();  // twice is harmless
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"LocalizeUGUIText",
       {"japaneseText", "japaneseFont", "japaneseFontSize", "japaneseLineSpacing", "japaneseMargin", "chineseText",
        "chineseFont", "chineseFontSize", "chineseLineSpacing", "chineseMargin"}},
      {"LocalizeImg", {"ImageJP", "ImageZH", "SetNS"}},
      {"SafeArea", {"rectTransform"}},
      {"CircleOutline", {"m_EffectColor", "m_EffectDistance", "m_nEffectNumber", "m_UseGraphicAlpha"}},
  };
  // The names are read from a live instance, and comparing whole vectors makes the order count as
  // well as the names.
  for (const auto& [type, fields] : cases) {
    const eng::ComponentType* t = eng::ComponentRegistry::global().find(type);
    ASSERT_NE(t, nullptr) << type;
    auto c = t->create();
    EXPECT_EQ(testing_support::fieldNamesOf(*t, *c), fields) << type;
  }
}

}  // namespace
}  // namespace veggo
