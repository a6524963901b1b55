// Distance-field text through the content build's three SDF shaders: the
// plain pass, and the effect and shadow passes with an outline and a drop
// shadow, checked on the pixels around a full-block glyph.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "draw/text/font.h"
#include "draw/text/text.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/shader_select.h"
#include "reference_image.h"
#include "shader_fixture.h"
#include "shell/writer/assets/shader_reflect.h"
#include "texture_test_fixture.h"

namespace gfxtest {
namespace {

constexpr uint32_t kBlock = 0x2588;  // a full block: its edges are straight

class SdfTextTest : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    std::vector<datafile::ShaderDef> defs;
    for (const char* name : {"__kk_sdf_shader", "__kk_sdf_effect_shader", "__kk_sdf_blur_shader"}) {
      datafile::ShaderDef def;
      def.name = name;
      ASSERT_TRUE(datafile::ReflectShaderPair(*GR_D3D_Device(), Read(name, ".vsh"), Read(name, ".fsh"), &def))
          << name << ": " << def.error;
      defs.push_back(def);
    }
    LoadShaderChunk(defs, &image_);
    Font_InitSDFShaders();
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1);
    font_ = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_GE(font_, 0);
    CFontTQ* f = Font_Get(font_);
    f->SetSpread(4);
    f->SetSDF(true);
    GR_Text_SetFont(font_);
  }
  void TearDown() override {
    GR_Batch_Flush();
    Font_EndSDF();
    GR_Text_Shutdown();
    Font_Shutdown();
    Shader_FreeAll();
    TextureTest::TearDown();
  }
  static std::string Read(const char* name, const char* extension) {
    std::ifstream in(std::string(KK_CONTENT_DIR) + "/shaders/" + name + extension);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The screen's pixel as 0xRRGGBB.
  static uint32_t Rgb(const std::vector<uint32_t>& screen, int x, int y) {
    const uint32_t p = screen[static_cast<size_t>(y) * kSize + x];
    return (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
  }
  // The block's lit box (pixels whose red, green and blue are all above 200).
  static void WhiteBox(const std::vector<uint32_t>& screen, int* left, int* top, int* right, int* bottom) {
    *left = *top = kSize, *right = *bottom = -1;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const uint32_t c = Rgb(screen, x, y);
        if ((c >> 16) < 200 || (c >> 8 & 0xFF) < 200 || (c & 0xFF) < 200) continue;
        *left = std::min(*left, x), *right = std::max(*right, x);
        *top = std::min(*top, y), *bottom = std::max(*bottom, y);
      }
  }

  std::vector<uint8_t> image_;
  int font_ = -1;
};

const char* Utf8Block() {
  return "\xE2\x96\x88";
}

TEST_F(SdfTextTest, ThePlainPassDrawsTheGlyphWithAHardEdge) {
  ASSERT_NE(Font_Get(font_)->FindGlyph(kBlock), nullptr);
  GR_Text_Draw(8, 6, Utf8Block(), -1, -1);
  const std::vector<uint32_t> screen = Screen();
  int left, top, right, bottom;
  WhiteBox(screen, &left, &top, &right, &bottom);
  ASSERT_GE(right, left) << "nothing drawn";
  EXPECT_GE(right - left + 1, 5);
  EXPECT_GE(bottom - top + 1, 10);
  // Just outside the edge the field is below the threshold: black.
  EXPECT_EQ(Rgb(screen, left - 2, (top + bottom) / 2), 0u);
  EXPECT_EQ(Rgb(screen, right + 2, (top + bottom) / 2), 0u);
  EXPECT_TRUE(MatchesReference("sdf_plain", screen, kSize, kSize));
}

TEST_F(SdfTextTest, TheEffectPassesAddAnOutlineAndADropShadow) {
  FontEffectSettings& e = Font_Get(font_)->effects;
  e.enabled = true;
  e.outlineEnable = true;
  e.outlineDistance = 2;
  e.outlineColour = 0x0000FF;  // red, as colours are BGR words
  e.dropShadowEnable = true;
  e.dropShadowOffsetX = 4;
  e.dropShadowOffsetY = 4;
  e.dropShadowColour = 0xFF0000;  // blue
  GR_Text_Draw(6, 4, Utf8Block(), -1, -1);
  const std::vector<uint32_t> screen = Screen();
  int left, top, right, bottom;
  WhiteBox(screen, &left, &top, &right, &bottom);
  ASSERT_GE(right, left) << "nothing drawn";
  const int midY = (top + bottom) / 2;
  // The outline rings the core two texels wide; the shadow, offset by four,
  // shows beyond it on the right; far away the screen stays black.
  for (int x : {left - 2, right + 2}) {
    const uint32_t c = Rgb(screen, x, midY);
    EXPECT_TRUE((c >> 16) > 150 && (c & 0xFFFF) == 0) << x << ": " << std::hex << c;
  }
  const uint32_t shadow = Rgb(screen, right + 4, midY);
  EXPECT_TRUE((shadow & 0xFF) > 150 && (shadow >> 8) == 0) << std::hex << shadow;
  EXPECT_EQ(Rgb(screen, kSize - 1, 0), 0u);
  EXPECT_TRUE(MatchesReference("sdf_outline_shadow", screen, kSize, kSize));
}

}  // namespace
}  // namespace gfxtest
