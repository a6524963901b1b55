// Primitives in the draw colour and the user primitive, drawn through the
// batch with the white texture.
#include "draw/graphics/primitives.h"

#include <functional>

#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "gfx/pipeline/draw_state.h"
#include "reference_image.h"
#include "texture_test_fixture.h"

namespace gfxtest {
namespace {

class Primitives : public TextureTest {
 protected:
  void TearDown() override {
    GR_Draw_SetAlpha(1);
    GR_Draw_SetColour(0);
    GR_Draw_InitCirclePrecision();
    TextureTest::TearDown();
  }
};

TEST_F(Primitives, RectanglesCoverTheirCornersAndWidenWholeEdges) {
  GR_Draw_SetColour(0xFFFFFF);
  // (0, 0)-(9, 9) covers 0 .. 10.01: pixels 0 to 9 both ways.
  GR_Draw_Rectangle(0, 0, 9, 9, false);
  ExpectSamples({{0, 0, kWhite}, {9, 9, kWhite}, {10, 9, kBlack}, {9, 10, kBlack}});
  // A first corner right of the second (which alone is offset): 11 .. 20.01.
  Wipe();
  GR_Draw_Rectangle(20, 0, 10, 4, false);
  ExpectSamples({{10, 2, kBlack}, {11, 2, kWhite}, {19, 2, kWhite}, {20, 2, kBlack}});
  // An outline is a 5-vertex line strip and four corner points.
  EXPECT_EQ(VerticesDrawn([] { GR_Draw_Rectangle(2, 2, 12, 12, true); }), 5 + 4);
  Wipe();
  GR_Draw_RectangleColour(2, 2, 12, 12, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, true);
  // Its sides on the outermost pixels that the filled rectangle covers.
  ExpectSamples({{2, 2, kRed},
                 {12, 12, kRed},
                 {2, 7, kRed},
                 {12, 7, kRed},
                 {7, 12, kRed},
                 {1, 7, kBlack},
                 {13, 7, kBlack},
                 {7, 13, kBlack},
                 {13, 13, kBlack},
                 {7, 7, kBlack}});
}

TEST_F(Primitives, EllipseVertexCountsFollowThePrecision) {
  EXPECT_EQ(VerticesDrawn([] { GR_Draw_Ellipse(2, 2, 20, 12, false); }), 72);
  EXPECT_EQ(VerticesDrawn([] { GR_Draw_Ellipse(2, 2, 20, 12, true); }), 25);
  GR_Draw_SetCirclePrecision(8);
  EXPECT_EQ(VerticesDrawn([] { GR_Draw_Circle(10, 10, 5, false); }), 24);
  // A rounded rectangle: the centre, n + 4 arc points and the closing point
  // (a fan of 14 vertices is drawn as 12 triangles).
  EXPECT_EQ(VerticesDrawn([] { GR_Draw_RoundRectExt(2, 2, 20, 20, 6, 6, true); }), 8 + 6);
  EXPECT_EQ(VerticesDrawn([] { GR_Draw_RoundRectExt(2, 2, 20, 20, 6, 6, false); }), (8 + 6 - 2) * 3);
}

TEST_F(Primitives, ShapesMatchTheirReferenceImages) {
  struct Case {
    const char* name;
    std::function<void()> draw;
  } cases[] = {
      {"circle_filled", [] { GR_Draw_CircleColour(15, 15, 12, 0xFFFFFF, 0x0000FF, false); }},
      {"circle_outline", [] { GR_Draw_Circle(15, 15, 12, true); }},
      {"circle_outline_coarse",
       [] {
         GR_Draw_SetCirclePrecision(8);
         GR_Draw_Circle(15, 15, 12, true);
       }},
      {"ellipse_outline", [] { GR_Draw_Ellipse(2, 8, 28, 22, true); }},
      {"round_rect_filled",
       [] { GR_Draw_RoundRectColourExt(3, 3, 27, 20, 12, 8, 0x00FF00, 0xFF0000, false); }},
      {"round_rect_outline", [] { GR_Draw_RoundRectExt(3, 3, 27, 20, 12, 8, true); }},
      {"triangles",
       [] {
         GR_Draw_Triangle(2, 2, 20, 4, 6, 18, false);
         GR_Draw_TriangleColour(12, 14, 29, 20, 16, 29, 0x0000FF, 0x00FF00, 0xFF0000, true);
       }},
      {"lines",
       [] {
         GR_Draw_Line(1, 1, 29, 8);
         GR_Draw_LineColour(2, 28, 28, 12, 0x0000FF, 0xFF0000);
         GR_Draw_LineWidth(4, 14, 20, 22, 4);
         GR_Draw_Point(30, 30);
       }},
      {"arrow",
       [] {
         GR_Draw_Arrow(2, 16, 12, 16, 30);
         GR_Draw_Arrow(4, 4, 28, 28, 8);
       }},
      {"button",
       [] {
         GR_Draw_SetColour(0x404040);
         GR_Draw_Button(2, 2, 29, 20, true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wipe();
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_InitCirclePrecision();
    c.draw();
    EXPECT_TRUE(MatchesReference(c.name, Screen(), kSize, kSize));
  }
}

TEST_F(Primitives, HealthBarFillsFromTheChosenSideInTheBlendedColour) {
  // Amount 75, direction 1: three quarters of the width from x2 leftwards,
  // halfway between the mid colour (green) and the max colour (blue).
  GR_Draw_Healthbar(0, 0, 31, 7, 75, 0x202020, 0x0000FF, 0x00FF00, 0xFF0000, 1, true, false);
  const uint32_t half = Rgba(0, 128, 128);  // 127.5 rounds to even
  ExpectSamples({{4, 4, Rgba(32, 32, 32)}, {10, 4, half}, {31, 4, half}, {4, 9, kBlack}});
  Wipe();
  GR_Draw_Healthbar(0, 0, 31, 7, 0, 0x202020, 0x0000FF, 0x00FF00, 0xFF0000, 0, false, true);
  ExpectSamples({{4, 4, kBlack}, {20, 4, kBlack}});  // nothing at 0 without a back
  Wipe();
  GR_Draw_Healthbar(0, 0, 7, 31, 25, 0, 0x0000FF, 0x00FF00, 0xFF0000, 2, false, false);  // downwards
  ExpectSamples({{4, 2, Rgba(128, 128, 0)}, {4, 7, Rgba(128, 128, 0)}, {4, 10, kBlack}});
}

TEST_F(Primitives, TheUserPrimitiveSubmitsWholePrimitivesOnly) {
  auto primitive = [](int kind, int vertices) {
    GR_Draw_PrimitiveBegin(kind, -1);
    for (int i = 0; i < vertices; ++i) GR_Draw_Vertex(static_cast<float>(i % 30), static_cast<float>(i % 7));
    GR_Draw_PrimitiveEnd();
  };
  struct Case {
    int kind, vertices, drawn;
  } cases[] = {
      {2, 3, 2},        // a line list leaves its odd vertex out
      {4, 7, 6},        // a triangle list its partial triangle
      {1, 1002, 1001},  // the 1002nd vertex is ignored
      {3, 1, 0},        // too few for a strip
      {7, 9, 0},        // not a primitive kind
      {5, 4, 4},        // a strip of two triangles
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerticesDrawn([&] { primitive(c.kind, c.vertices); }), c.drawn) << c.kind << " " << c.vertices;
  }
  // A second end submits the same vertices again.
  GR_Draw_PrimitiveBegin(2, -1);
  GR_Draw_Vertex(0, 0);
  GR_Draw_Vertex(5, 5);
  GR_Draw_PrimitiveEnd();
  EXPECT_EQ(VerticesDrawn([] { GR_Draw_PrimitiveEnd(); }), 2);
}

TEST_F(Primitives, TheUserPrimitiveMapsTextureCoordinatesIntoItsPageEntry) {
  const int q = Quadrants();
  static TPageEntry green{2, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0};
  green.texture = static_cast<int16_t>(q);
  TPageEntry_Register(&green);
  GR_Draw_SetColour(0xFFFFFF);
  GR_Draw_PrimitiveBegin(5, TextureHandle_FromEntry(&green));
  GR_Draw_VertexTexture(8, 8, 0, 0);
  GR_Draw_VertexTexture(24, 8, 1, 0);
  GR_Draw_VertexTexture(8, 24, 0, 1);
  GR_Draw_VertexTexture(24, 24, 1, 1);
  GR_Draw_PrimitiveEnd();
  ExpectSamples({{10, 10, kGreen}, {21, 21, kGreen}, {4, 4, kBlack}});
  TPageEntry_Unregister(&green);

  // By id the coordinates are used as given.
  Wipe();
  GR_Draw_PrimitiveBegin(5, q);
  GR_Draw_VertexTexture(8, 8, 0.5f, 0.5f);
  GR_Draw_VertexTexture(24, 8, 1, 0.5f);
  GR_Draw_VertexTexture(8, 24, 0.5f, 1);
  GR_Draw_VertexTexture(24, 24, 1, 1);
  GR_Draw_PrimitiveEnd();
  ExpectSamples({{10, 10, kWhite}, {21, 21, kWhite}});
}

TEST_F(Primitives, AnythingButATextureOrAKnownPageEntryIsIllegal) {
  Error_Context().gameDataLoaded = true;
  Error_Context().headless = true;
  TPageEntry stray{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0};
  const int q = Quadrants();
  // A value whose low half is a texture id is not that id.
  const int64_t highBitsAndId = (int64_t{1} << 40) | q;
  for (int64_t bad : {int64_t{5000}, int64_t{-7}, TextureHandle_FromEntry(&stray), highBitsAndId}) {
    EXPECT_THROW(GR_Draw_PrimitiveBegin(4, bad), KKTQLException) << bad;
  }
  Error_Context() = ErrorContext{};
  Error_State().occurred = Error_State().shown = false;
}

TEST_F(Primitives, ColourFormsTakeTheDrawAlphaAndVerticesTheirOwn) {
  const int32_t blending = g_RenderStateManager.GetRenderState(kRS_BlendEnable);
  g_RenderStateManager.SetRenderState(kRS_BlendEnable, 0);  // the target keeps the vertex alpha
  GR_Draw_SetAlpha(0.5f);
  GR_Draw_RectangleColour(0, 0, 9, 9, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, false);
  GR_Draw_PrimitiveBegin(4, -1);
  GR_Draw_VertexColour(16, 16, 0x00FF00, 0.25f);
  GR_Draw_VertexColour(31, 16, 0x00FF00, 0.25f);
  GR_Draw_VertexColour(16, 31, 0x00FF00, 0.25f);
  GR_Draw_PrimitiveEnd();
  ExpectSamples({{4, 4, Rgba(255, 0, 0, 127)}, {18, 18, Rgba(0, 255, 0, 63)}});
  g_RenderStateManager.SetRenderState(kRS_BlendEnable, blending);
}

TEST_F(Primitives, ClearFillsTheTargetWithTheWord) {
  GR_Draw_Rectangle(0, 0, 31, 31, false);
  GR_Draw_ClearAlpha(0x00FF00, 1);
  ExpectSamples({{0, 0, kGreen}, {31, 31, kGreen}});
}

}  // namespace
}  // namespace gfxtest
