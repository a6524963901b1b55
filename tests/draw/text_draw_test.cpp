// Text drawing with the built-in font on the renderer: alignment, gradient
// colours and rotation, checked on the pixels of the 32 x 32 screen.
#include <algorithm>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/text/builtin_font.h"
#include "draw/text/font.h"
#include "draw/text/text.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/state_cache.h"
#include "reference_image.h"
#include "tests/core/error_env.h"
#include "texture_test_fixture.h"

namespace {

using namespace gfxtest;

// The box around every pixel with some light in it; empty when none.
struct Box {
  int left = 1000, top = 1000, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

int Light(uint32_t p) {
  return static_cast<int>((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF));
}

Box Lit(const std::vector<uint32_t>& screen, int size) {
  Box b;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (Light(screen[static_cast<size_t>(y) * size + x]) < 192) continue;
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

class TextDrawTest : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1);
  }
  void TearDown() override {
    GR_Text_Shutdown();
    TextureTest::TearDown();
  }
  Box Drawn() { return Lit(Screen(), kSize); }
};

TEST_F(TextDrawTest, TheBuiltinFontDrawsWhereTheAlignmentSays) {
  CFontTQ* f = GR_Text_MakeDefaultFont();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->glyphCount, 96);
  const uint32_t hh[] = {'H', 'H', 0};
  const int w = f->GetTextWidth(hh, 0);
  const int h = f->GetLineHeight();
  ASSERT_GT(w, 10);
  ASSERT_LT(w, 24);
  struct Case {
    int halign, valign;
    float x, y;
  };
  const Case cases[] = {{0, 0, 4, 4}, {1, 1, 16, 16}, {2, 2, 28, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.halign);
    Wipe();
    GR_Text_SetHAlign(c.halign);
    GR_Text_SetVAlign(c.valign);
    GR_Text_Draw(c.x, c.y, "HH", -1, -1);
    const Box b = Drawn();
    ASSERT_FALSE(b.Empty());
    const float left = c.x - (c.halign == 1 ? w / 2 : c.halign == 2 ? w : 0);
    const float top = c.y - (c.valign == 1 ? h / 2 : c.valign == 2 ? h : 0);
    // The ink lies inside the text's box, and the two glyphs span most of it.
    EXPECT_GE(b.left, left);
    EXPECT_LE(b.right, left + w);
    EXPECT_GE(b.top, top);
    EXPECT_LE(b.bottom, top + h);
    EXPECT_GT(b.right - b.left, w / 2);
    EXPECT_TRUE(MatchesReference("text_align_" + std::to_string(c.halign), Screen(), kSize, kSize));
  }
}

// Data older than the newer format (header version 1) draws with the legacy
// font, newer data with the built-in one.
TEST_F(TextDrawTest, TheLegacyFontDrawsFromTheOverlayImage) {
  D3DStateCache_SetHeaderVersion(1);
  CFontTQ* f = GR_Text_MakeDefaultFont();
  D3DStateCache_SetHeaderVersion(2);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->glyphCount, 105);
  EXPECT_EQ(f->last, 136);
  EXPECT_FLOAT_EQ(f->texelInset, 0.5f);
  EXPECT_EQ(f->GetLineHeight(), 15);  // the tallest row of the overlay's page
  GR_Text_Draw(4, 4, "HH", -1, -1);
  const Box b = Drawn();
  ASSERT_FALSE(b.Empty());
  EXPECT_GE(b.left, 4);
  EXPECT_LE(b.bottom, 4 + 15);
  GR_Text_Shutdown();
  CFontTQ* builtin = GR_Text_MakeDefaultFont();
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin->glyphCount, 96);
}

TEST_F(TextDrawTest, GradientColoursRunAcrossTheLine) {
  GR_Text_SetFont(-1);
  GR_Text_DrawColour(2, 4, "HHH", -1, -1, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1);
  const std::vector<uint32_t> screen = Screen();
  const Box b = Lit(screen, kSize);
  ASSERT_FALSE(b.Empty());
  auto redness = [&](int x0, int x1) {
    int red = 0, blue = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t p = screen[static_cast<size_t>(y) * kSize + x];
        red += p & 0xFF;
        blue += p >> 16 & 0xFF;
      }
    return red - blue;
  };
  const int mid = (b.left + b.right) / 2;
  EXPECT_GT(redness(b.left, mid - 2), 0);
  EXPECT_LT(redness(mid + 2, b.right + 1), 0);
  EXPECT_TRUE(MatchesReference("text_gradient", screen, kSize, kSize));
}

TEST_F(TextDrawTest, RotatedTextRunsDownTheScreen) {
  GR_Text_DrawTransformed(4, 2, "HH", -1, -1, 1, 1, 0);
  const Box flat = Drawn();
  Wipe();
  // 90 degrees counter-clockwise: the line runs upwards from its start.
  GR_Text_DrawTransformed(4, 30, "HH", -1, -1, 1, 1, 90);
  const Box turned = Drawn();
  ASSERT_FALSE(flat.Empty());
  ASSERT_FALSE(turned.Empty());
  EXPECT_GT(flat.right - flat.left, flat.bottom - flat.top);
  EXPECT_GT(turned.bottom - turned.top, turned.right - turned.left);
  EXPECT_LE(turned.bottom, 30);
  EXPECT_TRUE(MatchesReference("text_rotated", Screen(), kSize, kSize));
  // Scaled twice as wide, the line is about twice as long.
  Wipe();
  GR_Text_DrawTransformed(0, 2, "HH", -1, -1, 2, 1, 0);
  const Box wide = Drawn();
  EXPECT_GE(wide.right - wide.left, 2 * (flat.right - flat.left) - 2);
}

TEST_F(TextDrawTest, MissingFontDrawsNothingAndResetRestoresTheDrawColour) {
  GR_Text_Shutdown();
  GR_Text_Draw(4, 4, "HH", -1, -1);
  EXPECT_TRUE(Drawn().Empty());
  GR_Draw_SetColour(0x123456);
  GR_Text_SetHAlign(2);
  GR_Text_Reset();
  EXPECT_EQ(GR_Text_GetHAlign(), 0);
  EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 0u);
  EXPECT_FLOAT_EQ(GR_Draw_GetAlpha(), 1);
}

}  // namespace

namespace {

class FreeTypeFontTest : public TextDrawTest {
 protected:
  void TearDown() override {
    Font_Shutdown();
    Font_SetAddAntialias(true);
    Font_SetTexturePageSize(1024);
    TextDrawTest::TearDown();
  }
  // The page pixel alphas of a cached glyph's rectangle.
  static std::vector<uint8_t> Alphas(const CFontTQ* f, const FontGlyph* g) {
    std::vector<uint8_t> out;
    const auto* pixels =
        reinterpret_cast<const uint32_t*>(f->cache == nullptr ? nullptr : CacheTexturePixels(f));
    for (int y = g->y; y < g->y + g->h; ++y)
      for (int x = g->x; x < g->x + g->w; ++x)
        out.push_back(pixels[static_cast<size_t>(y) * PageWidth(f) + x] >> 24);
    return out;
  }
  static const uint8_t* CacheTexturePixels(const CFontTQ* f) {
    return GR_Texture_Lookup(f->cacheTexture)->texture->pixels;
  }
  static int PageWidth(const CFontTQ* f) { return GR_Texture_Lookup(f->cacheTexture)->width; }
};

TEST_F(FreeTypeFontTest, MissingFilesAreLoggedAndLeaveTheTableAlone) {
  LogCapture log;
  EXPECT_EQ(Font_Add("no-such-face.ttf", 12, false, false, 32, 127), -1);
  EXPECT_TRUE(log.Has("FreeType :: unable to find font file no-such-face.ttf"));
  EXPECT_EQ(Font_Number(), 0);
}

TEST_F(FreeTypeFontTest, GlyphsRenderIntoTheCacheOnFirstLookup) {
  // A bare name is found among the system fonts with ".ttf" appended.
  const int index = Font_Add("DejaVuSans", 12, false, false, -5, 1000);
  ASSERT_EQ(index, 0);
  const CFontTQ* f = Font_Get(index);
  EXPECT_STREQ(Font_GetName(index), "__newfont0");
  EXPECT_TRUE(f->IsFreeType());
  EXPECT_EQ(f->first, 0);
  EXPECT_EQ(f->last, 255);
  EXPECT_GT(f->glyphCount, 1000);  // every character of the face, not just the range
  EXPECT_GT(f->lineHeight, 12);
  const FontGlyph* a = f->FindGlyph('A');
  ASSERT_NE(a, nullptr);
  ASSERT_GE(a->x, 0);
  ASSERT_GT(a->w, 4);
  const std::vector<uint8_t> alphas = Alphas(f, a);
  EXPECT_GT(*std::max_element(alphas.begin(), alphas.end()), 200);
  // Drawn through the cache texture.
  GR_Text_SetFont(index);
  GR_Text_Draw(2, 2, "AV", -1, -1);
  EXPECT_FALSE(Drawn().Empty());
}

TEST_F(FreeTypeFontTest, ALargerGlyphResetsTheCacheAndFullCellsAreReused) {
  Font_SetTexturePageSize(64);
  const int index = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
  ASSERT_GE(index, 0);
  CFontTQ* f = Font_Get(index);
  const FontGlyph* dot = f->FindGlyph('.');
  ASSERT_GE(dot->x, 0);
  const FontGlyph* block = f->FindGlyph(0x2588);  // taller and wider than the dot
  ASSERT_EQ(block->ch, 0x2588);
  EXPECT_EQ(dot->x, -1) << "the reset emptied every cell";
  EXPECT_GE(block->x, 0);
  EXPECT_GE(f->FindGlyph('.')->x, 0) << "rendered again on its next lookup";
  // More glyphs than cells: the least recently used go first.
  const FontGlyph* first = f->FindGlyph('a');
  for (uint32_t c = 'b'; c <= 'z'; ++c) f->FindGlyph(c);
  EXPECT_EQ(first->x, -1);
  EXPECT_GE(f->FindGlyph('z')->x, 0);
}

TEST_F(FreeTypeFontTest, APageSmallerThanOneCellGrowsToHoldIt) {
  Font_SetTexturePageSize(16);
  const int index = Font_Add("DejaVuSans.ttf", 40, false, false, 32, 127);
  ASSERT_GE(index, 0);
  const CFontTQ* f = Font_Get(index);
  const FontGlyph* g = f->FindGlyph('W');
  ASSERT_GE(g->x, 0);
  EXPECT_LE(g->x + g->w, PageWidth(f));
  EXPECT_LE(g->y + g->h, PageWidth(f));
  const std::vector<uint8_t> alphas = Alphas(f, g);
  EXPECT_GT(*std::max_element(alphas.begin(), alphas.end()), 200);
}

TEST_F(FreeTypeFontTest, SdfGlyphsCarryTheSpreadAroundThem) {
  const int index = Font_Add("DejaVuSans.ttf", 20, false, false, 32, 127);
  ASSERT_GE(index, 0);
  CFontTQ* f = Font_Get(index);
  const int plain = f->FindGlyph('W')->w;
  f->SetSpread(6);
  f->SetSDF(true);
  const FontGlyph* g = f->FindGlyph('W');
  ASSERT_GE(g->x, 0) << "cached again after the mode changed";
  EXPECT_GE(g->w, plain + 2 * 6 - 2);
  // A distance field: the edge sits at half coverage, with a ramp around it.
  const std::vector<uint8_t> alphas = Alphas(f, g);
  const auto between =
      std::count_if(alphas.begin(), alphas.end(), [](uint8_t a) { return a > 20 && a < 235; });
  EXPECT_GT(between, static_cast<long>(alphas.size() / 4));
}

TEST_F(FreeTypeFontTest, WithoutAntialiasGlyphsAreMonochrome) {
  Font_SetAddAntialias(false);
  const int index = Font_Add("DejaVuSans.ttf", 14, false, false, 32, 127);
  ASSERT_GE(index, 0);
  const CFontTQ* f = Font_Get(index);
  const std::vector<uint8_t> alphas = Alphas(f, f->FindGlyph('S'));
  for (uint8_t a : alphas) EXPECT_TRUE(a == 0 || a == 255) << int{a};
}

}  // namespace

namespace {

class FontBuiltinTest : public FreeTypeFontTest {
 protected:
  void SetUp() override {
    FreeTypeFontTest::SetUp();
    ObjectContainer_Create();
    Font_RegisterBuiltins();
    Font_RegisterResourceBuiltins();
  }
  void TearDown() override {
    Code_Function_Free();
    FreeTypeFontTest::TearDown();
  }
  static RValue Call(const char* name, std::vector<RValue> values) {
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    const int32_t index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), index, pointers.data());
    return result;
  }
  static std::string ErrorOf(const char* name, std::vector<RValue> values) {
    try {
      Call(name, std::move(values));
    } catch (const KKTQLException& e) {
      const RValue* message = ThrownMember(e, "message");
      return message ? message->Text() : "?";
    }
    return "";
  }
  static RValue Member(const RValue& s, const char* name) {
    return *KKObjectBase_FindVarRefByName(RValue_GetObject(&s), name);
  }
  ErrorEnv errors_;
};

TEST_F(FontBuiltinTest, AddingAskingAndDeleting) {
  LogCapture log;
  const RValue missing = Call("font_add", {RValue("nowhere.ttf"), RValue(12.0), RValue(0.0), RValue(0.0),
                                           RValue(32.0), RValue(127.0)});
  EXPECT_EQ(missing.Kind(), VALUE_REF);
  EXPECT_EQ(static_cast<int32_t>(missing.i64 & 0xFFFFFFFF), -1);
  EXPECT_EQ(Font_Number(), 0);
  const RValue f = Call("font_add", {RValue("DejaVuSans.ttf"), RValue(12.0), RValue(1.0), RValue(0.0),
                                     RValue(32.0), RValue(127.0)});
  EXPECT_EQ(Call("font_get_bold", {f}).real, 1);
  EXPECT_STREQ(Call("font_get_fontname", {f}).Text(), "DejaVuSans.ttf");
  EXPECT_STREQ(Call("font_get_name", {f}).Text(), "__newfont0");
  const RValue uvs = Call("font_get_uvs", {f, RValue(0.0)});
  ASSERT_NE(uvs.array, nullptr);
  const double expected[] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(uvs.array->items[i].real, expected[i]);
  const RValue glyph = Call("font_cache_glyph", {f, RValue(65.0)});
  EXPECT_GE(Member(glyph, "x").real, 0);
  // The spread range is only logged.
  Call("font_sdf_spread", {f, RValue(1.0)});
  EXPECT_TRUE(
      log.Has("font_sdf_spread() - specified spread value 1 out of range (must be between 2 and 32)"));
  EXPECT_EQ(Call("font_get_sdf_spread", {f}).real, Font_Get(0)->sdfSpread);
  // Effect parameters are clamped.
  KKObjectBase* params = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  params->AddReal("glowEnd", 100, 0);
  params->AddReal("coreAlpha", 2, 0);
  RValue p;
  RValue_SetObject(&p, params);
  Call("font_enable_effects", {RValue(0.0), RValue(1.0), p});
  const RValue info = Call("font_get_info", {f});
  const RValue effects = Member(info, "effectParams");
  EXPECT_EQ(Member(effects, "glowEnd").real, 64);
  EXPECT_EQ(Member(effects, "coreAlpha").real, 1);
  EXPECT_EQ(Member(info, "freetype").Kind(), VALUE_BOOL);
  EXPECT_EQ(Call("font_delete", {f}).real, 1);
  EXPECT_EQ(Call("font_get_first", {f}).real, -1);
  EXPECT_EQ(ErrorOf("font_delete", {f}), "Trying to delete non-existing font.");
  EXPECT_EQ(ErrorOf("font_get_sdf_enabled", {f}), "font_get_sdf_enabled() - font not found");
}

}  // namespace

namespace {

TEST_F(TextDrawTest, SpriteFontsMapFramesAndAddASpace) {
  const int sprite = Sprite_CreatePlaceholder(Sprite_CreateEmpty());
  ASSERT_GE(sprite, 0);
  const CSprite* s = Sprite_Get(sprite);
  ASSERT_EQ(s->frameCount, 1);
  // One frame for the two characters: A, and a space made up with A's advance.
  const int index = Font_AddSpriteExt(sprite, "AB", true, 2);
  ASSERT_GE(index, 0);
  const CFontTQ* f = Font_Get(index);
  EXPECT_EQ(f->glyphCount, 2);
  EXPECT_EQ(f->first, 32);
  EXPECT_EQ(f->last, 34);
  EXPECT_EQ(f->FindGlyph('B'), nullptr);
  const FontGlyph* a = f->FindGlyph('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->shift, s->tpes[0]->crop_width + 2);
  EXPECT_EQ(f->FindGlyph(' ')->shift, a->shift);
  EXPECT_EQ(Font_AddSpriteExt(sprite + 100, "A", false, 0), -1);
  // Replacing keeps the asset name.
  EXPECT_TRUE(Font_ReplaceSprite(index, sprite, 'x', false, 0));
  EXPECT_STREQ(Font_GetName(index), "__newfont0");
  EXPECT_EQ(Font_Get(index)->FindGlyph('x')->shift, s->width);
  // Its glyphs are the sprite's frames.
  GR_Text_SetFont(index);
  GR_Text_DrawTransformed(0, 0, "x", -1, -1, 0.25f, 0.25f, 0);
  EXPECT_FALSE(Drawn().Empty());
  Font_Shutdown();
  Sprite_FreeAll();
}

}  // namespace
