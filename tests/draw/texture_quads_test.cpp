// Every textured-quad drawer on the 4 x 4 quadrant texture (red, green over
// blue, white): where its quad lands, which texels it shows, and its repairs.
#include "draw/textures/texture_quads.h"

#include <cmath>
#include <functional>

#include "gfx/pipeline/draw_state.h"
#include "reference_image.h"
#include "texture_test_fixture.h"

namespace gfxtest {
namespace {

using TextureQuads = TextureTest;

// The quadrants shown unrotated over (8, 8)-(24, 24).
const std::vector<Sample> kUpright = {{11, 11, kRed},   {20, 11, kGreen}, {11, 20, kBlue},
                                      {20, 20, kWhite}, {4, 4, kBlack},   {26, 26, kBlack}};

TEST_F(TextureQuads, EachDrawerPlacesItsQuadAndTexels) {
  const int q = Quadrants();
  // An 8 x 4 frame whose trimmed 4 x 4 image starts at column 2.
  TPageEntry trimmed{0, 0, 4, 4, 2, 0, 4, 4, 8, 4, static_cast<int16_t>(q)};
  // A page stored at half size: its 4 x 4 crop is the 2 x 2 white quadrant.
  TPageEntry halved{2, 2, 2, 2, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(q)};
  TPageEntry whole{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(q)};
  TPageEntry offsetGreen{2, 0, 2, 2, 1, 1, 2, 2, 4, 4, static_cast<int16_t>(q)};
  const float quarter = 1.5707964f;
  const uint32_t w = 0xFFFFFF;
  struct Case {
    const char* name;
    std::function<bool()> draw;
    std::vector<Sample> samples;
  } cases[] = {
      {"whole, scaled", [&] { return GR_Texture_Draw(q, 0, 0, 8, 8, 4, 4, 0, w, 1); }, kUpright},
      {"whole, about its origin", [&] { return GR_Texture_Draw(q, 2, 2, 16, 16, 4, 4, 0, w, 1); }, kUpright},
      {"below the rotation threshold", [&] { return GR_Texture_Draw(q, 0, 0, 8, 8, 4, 4, 0.0009f, w, 1); },
       kUpright},
      {"a quarter turn about the anchor",
       [&] { return GR_Texture_Draw(q, 0, 0, 8, 24, 4, 4, quarter, w, 1); },
       {{11, 20, kRed}, {11, 11, kGreen}, {20, 20, kBlue}, {20, 11, kWhite}}},
      {"tinted red",
       [&] { return GR_Texture_Draw(q, 0, 0, 8, 8, 4, 4, 0, 0x0000FF, 1); },
       {{11, 11, kRed}, {20, 11, kBlack}, {20, 20, kRed}}},
      {"part",
       [&] { return GR_Texture_Draw_Part(q, 2, 2, 2, 2, 8, 8, 4, 4, 0, w, 1); },
       {{11, 11, kWhite}, {14, 14, kWhite}, {20, 20, kBlack}}},
      {"page entry, trimmed",
       [&] { return GR_Texture_Draw_TPE(&trimmed, 0, 0, 0, 8, 2, 4, 0, w, 1); },
       {{2, 12, kBlack}, {5, 11, kRed}, {10, 11, kGreen}, {10, 20, kWhite}, {14, 11, kBlack}}},
      {"part of a page entry, cut at its trimmed margin",
       [&] { return GR_Texture_Draw_Part_TPE(&trimmed, 0, 0, 4, 4, 8, 8, 4, 4, 0, w, 1); },
       {{11, 11, kBlack}, {17, 11, kRed}, {22, 11, kRed}, {22, 20, kBlue}}},
      {"part of a page entry stored at half size",
       [&] { return GR_Texture_Draw_Part_TPE(&halved, 0, 0, 4, 4, 8, 8, 4, 4, 0, w, 1); },
       {{11, 11, kWhite}, {20, 20, kWhite}, {4, 4, kBlack}}},
      {"general, one colour",
       [&] { return GR_Texture_Draw_General(q, 0, 0, 4, 4, 8, 8, 4, 4, 0, w, w, w, w, 1); }, kUpright},
      {"general, corner colours",
       [&] {
         return GR_Texture_Draw_General(q, 2, 2, 2, 2, 8, 8, 8, 8, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF,
                                        1);
       },
       {{8, 8, kRed, 24}, {23, 8, kGreen, 24}, {23, 23, kBlue, 24}, {8, 23, kWhite, 24}}},
      {"general of a page entry keeps the crop as it is",
       [&] { return GR_Texture_Draw_General_TPE(&trimmed, 0, 0, 4, 4, 8, 8, 4, 4, 0, w, w, w, w, 1); },
       {{11, 11, kBlack}, {17, 11, kRed}, {22, 20, kBlue}, {26, 11, kBlack}}},
      {"four points", [&] { return GR_Texture_Draw_Pos_TPE(&whole, 8, 8, 24, 8, 24, 24, 8, 24, w, 1); },
       kUpright},
      {"simple",
       [&] { return GR_Texture_Draw_Simple(q, 8, 8); },
       {{8, 8, kRed}, {11, 8, kGreen}, {8, 11, kBlue}, {11, 11, kWhite}, {12, 12, kBlack}}},
      {"simple page entry at its offset",
       [&] { return GR_Texture_Draw_Simple_TPE(&offsetGreen, 8, 8); },
       {{8, 8, kBlack}, {9, 9, kGreen}, {10, 10, kGreen}, {11, 11, kBlack}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wipe();
    EXPECT_TRUE(c.draw());
    ExpectSamples(c.samples);
  }
  // The part lying wholly in the trimmed margin draws nothing and succeeds.
  Wipe();
  EXPECT_TRUE(GR_Texture_Draw_Part_TPE(&trimmed, 0, 0, 2, 4, 8, 8, 4, 4, 0, w, 1));
  ExpectSamples({{9, 9, kBlack}, {12, 12, kBlack}});
  // Nothing is drawn for a free slot or a missing entry.
  EXPECT_FALSE(GR_Texture_Draw(GR_Texture_Count(), 0, 0, 0, 0, 1, 1, 0, w, 1));
  EXPECT_FALSE(GR_Texture_Draw_Simple(-1, 0, 0));
  EXPECT_FALSE(GR_Texture_Draw_TPE(nullptr, 0, 0, 0, 0, 1, 1, 0, w, 1));
}

TEST_F(TextureQuads, EmptySizesAreRepairedAndKept) {
  const int q = Quadrants();
  TextureEntry* e = GR_Texture_Lookup(q);
  e->width = 0;
  EXPECT_TRUE(GR_Texture_Draw(q, 0, 0, 4, 4, 1, 1, 0, 0xFFFFFF, 1));
  EXPECT_EQ(e->width, 8);
  EXPECT_EQ(e->height, 8);
  EXPECT_FLOAT_EQ(e->texelWidth, 0.125f);
  ExpectSamples({{11, 11, kWhite}, {12, 12, kBlack}});  // 8 x 8 over the whole 4 x 4 texture

  Wipe();
  TPageEntry thin{0, 0, 1, 4, 0, 0, 0, 4, 4, 4, static_cast<int16_t>(Quadrants())};
  EXPECT_TRUE(GR_Texture_Draw_Simple_TPE(&thin, 8, 8));
  EXPECT_EQ(thin.crop_width, 1);
  ExpectSamples({{8, 8, kRed}, {9, 8, kBlack}});
}

TEST_F(TextureQuads, AlphaBytesAreTruncatedOrRoundedByDrawer) {
  // With blending off the target takes the vertex alpha as it is (the
  // texture is opaque): 0.5 x 255 = 127.5 gives 127 truncated, 128 rounded.
  const int q = Quadrants();
  TPageEntry whole{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(q)};
  const int32_t blending = g_RenderStateManager.GetRenderState(kRS_BlendEnable);
  g_RenderStateManager.SetRenderState(kRS_BlendEnable, 0);
  const uint32_t w = 0xFFFFFF;
  struct Case {
    const char* name;
    std::function<bool()> draw;
    uint32_t alpha;
  } cases[] = {
      {"whole", [&] { return GR_Texture_Draw(q, 0, 0, 8, 8, 4, 4, 0, w, 0.5f); }, 127},
      {"part", [&] { return GR_Texture_Draw_Part(q, 0, 0, 4, 4, 8, 8, 4, 4, 0, w, 0.5f); }, 127},
      {"general", [&] { return GR_Texture_Draw_General(q, 0, 0, 4, 4, 8, 8, 4, 4, 0, w, w, w, w, 0.5f); },
       127},
      {"general page entry",
       [&] { return GR_Texture_Draw_General_TPE(&whole, 0, 0, 4, 4, 8, 8, 4, 4, 0, w, w, w, w, 0.5f); }, 128},
      {"tiled",
       [&] { return GR_Texture_Draw_Tiled(q, 0, 0, 8, 8, 4, 4, false, false, 0, 0, 32, 32, w, 0.5f); }, 128},
      {"over 1", [&] { return GR_Texture_Draw(q, 0, 0, 8, 8, 4, 4, 0, w, 1.2f); }, 255},
      {"below 0",
       [&] { return GR_Texture_Draw_General_TPE(&whole, 0, 0, 4, 4, 8, 8, 4, 4, 0, w, w, w, w, -1); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wipe();
    EXPECT_TRUE(c.draw());
    EXPECT_EQ(Screen()[20 * kSize + 20] >> 24, c.alpha);
  }
  g_RenderStateManager.SetRenderState(kRS_BlendEnable, blending);
}

TEST_F(TextureQuads, CornerIdsRideInTheLowBitsOfRedAndBlue) {
  const int white = GR_Texture_CreateFromAlpha(2, 2, std::vector<uint8_t>(4, 255).data());
  TPageEntry page{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(white)};
  CornerIdMode = true;
  // Grey 0x80 on every channel: the corner bits show as 0x80 or 0x81, and
  // the four corners of the quad keep them exactly at their own pixels.
  const uint32_t grey = 0x808080;
  EXPECT_TRUE(GR_Texture_Draw_General_TPE(&page, 0, 0, 2, 2, 0, 0, 16, 16, 0, grey, grey, grey, grey, 1));
  CornerIdMode = false;
  const std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(screen[0] & 0x010001, 0u);                                    // top-left: 0
  EXPECT_EQ(screen[31] & 0x010001, 0x000001u) << std::hex << screen[31];  // top-right: red bit
  EXPECT_EQ(screen[31 * kSize + 31] & 0x010001, 0x010000u);               // bottom-right: blue bit
  EXPECT_EQ(screen[31 * kSize] & 0x010001, 0x010001u);                    // bottom-left: both
}

TEST_F(TextureQuads, TiledDraws) {
  const int q = Quadrants();
  struct Case {
    const char* name;
    std::function<bool()> draw;
  } cases[] = {
      // A 4-texel tile at x = 5 starts its first column at -3.
      {"tiled_both",
       [&] { return GR_Texture_Draw_Tiled(q, 0, 0, 5, 3, 1, 1, true, true, 0, 0, 32, 32, 0xFFFFFF, 1); }},
      {"tiled_rows_scaled",
       [&] { return GR_Texture_Draw_Tiled(q, 1, 0, 5, 9, 2, 1, true, false, 4, 0, 20, 32, 0x00FFFF, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wipe();
    EXPECT_TRUE(c.draw());
    EXPECT_TRUE(MatchesReference(c.name, Screen(), kSize, kSize));
  }
  // Tiles below one texel, or a start beyond the area, draw nothing.
  EXPECT_FALSE(GR_Texture_Draw_Tiled(q, 0, 0, 0, 0, 0.2f, 1, true, true, 0, 0, 32, 32, 0xFFFFFF, 1));
  Wipe();
  EXPECT_TRUE(GR_Texture_Draw_Tiled(q, 0, 0, 40, 0, 1, 1, false, true, 0, 0, 32, 32, 0xFFFFFF, 1));
  ExpectSamples({{0, 0, kBlack}, {31, 31, kBlack}});
}

TEST_F(TextureQuads, TiledPageEntriesCoverTheViewInRuns) {
  const int q = Quadrants();
  TPageEntry trimmed{0, 0, 4, 4, 1, 1, 4, 4, 6, 6, static_cast<int16_t>(q)};
  Wipe();
  EXPECT_TRUE(GR_Texture_Draw_Tiled_TPE(&trimmed, 3, 3, 2, 1, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
  EXPECT_TRUE(MatchesReference("tiled_page_both", Screen(), kSize, kSize));

  // 65 x 65 tiles of half a texel's pitch: 25,350 vertices in two runs.
  TPageEntry dot{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, static_cast<int16_t>(q)};
  GR_Batch_Flush();
  const int reservations = GR_Batch_Stats().reservations;
  const int drawn = VerticesDrawn(
      [&] { GR_Texture_Draw_Tiled_TPE(&dot, 0, 0, 0, 0, 0.5f, 0.5f, true, true, 0, 0, 0, 0, 0xFFFFFF, 1); });
  EXPECT_EQ(drawn, 65 * 65 * 6);
  EXPECT_EQ(GR_Batch_Stats().reservations - reservations, 2);

  // A pitch below 1e-3, or more than a million tiles, draws nothing.
  EXPECT_EQ(VerticesDrawn([&] {
              EXPECT_FALSE(GR_Texture_Draw_Tiled_TPE(&dot, 0, 0, 0, 0, 0.0005f, 1, true, true, 0, 0, 0, 0,
                                                     0xFFFFFF, 1));
              EXPECT_FALSE(GR_Texture_Draw_Tiled_TPE(&dot, 0, 0, 0, 0, 0.01f, 0.01f, true, true, 0, 0, 0, 0,
                                                     0xFFFFFF, 1));
            }),
            0);

  // Untiled, or under a perspective camera: one image with its origin.
  Wipe();
  GR_Texture_SetPerspectiveCamera(true);
  EXPECT_TRUE(GR_Texture_Draw_Tiled_TPE(&trimmed, 1, 1, 8, 8, 4, 4, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
  GR_Texture_SetPerspectiveCamera(false);
  ExpectSamples(kUpright);
}

}  // namespace
}  // namespace gfxtest
