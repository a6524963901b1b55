#include <cstdio>
#include <cstring>

#include "gfx/pipeline/state_cache.h"
#include "gfx/pipeline/vertex_format.h"
#include "gfx_fixture.h"

namespace gfxtest {
namespace {

class BatchTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    Start();
    GR_D3D_Start_Frame();
    GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, 0, 7);
    GR_Batch_Flush();
    GR_Batch_FrameEnd();  // statistics from zero
    GR_D3D_Start_Frame();
  }
  void TearDown() override {
    VertexFormat_FreeAll();
    GfxTest::TearDown();
  }
  static void Reserve(int kind, D3DTexture* texture, int format, int n) {
    uint8_t* p = GR_Batch_AllocVerts(kind, texture, format, n);
    // Unknown script formats get one byte per vertex.
    size_t stride = (format & kScriptVertexFormatBit) ? 1 : static_cast<size_t>(format);
    std::memset(p, 0, static_cast<size_t>(n) * stride);
  }
};

TEST_F(BatchTest, ListsMergeWhileStripsFansAndChangesDrawFirst) {
  D3DTexture* white = GR_D3D_WhiteTexture();
  struct Step {
    int kind;
    bool textured;
    int format;
    int n;
    bool state_change_before;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int draws;
  };
  const Case cases[] = {
      {"two triangle lists", {{4, true, 24, 6, false}, {4, true, 24, 3, false}}, 1},
      {"two line lists", {{2, false, 16, 2, false}, {2, false, 16, 4, false}}, 1},
      {"strip then list", {{5, true, 24, 4, false}, {4, true, 24, 3, false}}, 2},
      {"two strips", {{5, false, 16, 4, false}, {5, false, 16, 4, false}}, 2},
      {"line strip", {{3, false, 16, 3, false}, {3, false, 16, 3, false}}, 2},
      {"another kind", {{4, false, 16, 3, false}, {2, false, 16, 2, false}}, 2},
      {"another texture", {{4, true, 24, 3, false}, {4, false, 24, 3, false}}, 2},
      {"another format", {{4, false, 16, 3, false}, {4, false, 36, 3, false}}, 2},
      {"a state change", {{4, false, 16, 3, false}, {4, false, 16, 3, true}}, 2},
  };
  int cull = 0;
  for (const Case& c : cases) {
    GR_Batch_FrameEnd();
    for (const Step& s : c.steps) {
      if (s.state_change_before) g_RenderStateManager.SetRenderState(kRS_CullMode, cull ^= 1);
      Reserve(s.kind, s.textured ? white : nullptr, s.format, s.n);
    }
    GR_Batch_Flush();
    EXPECT_EQ(GR_Batch_Stats().draws, c.draws) << c.name;
  }
  g_RenderStateManager.SetRenderState(kRS_CullMode, 0);
}

TEST_F(BatchTest, FanIsExpandedAndUnallocGivesVerticesBack) {
  Reserve(kPrimTriangleFan, nullptr, kVertexColour, 5);
  GR_Batch_Flush();
  EXPECT_EQ(GR_Batch_Stats().vertices, 9);

  GR_Batch_FrameEnd();
  Reserve(kPrimTriangleList, nullptr, kVertexColour, 6);
  Reserve(kPrimTriangleList, nullptr, kVertexColour, 12);
  GR_Batch_UnallocVerts(12);
  GR_Batch_Flush();
  EXPECT_EQ(GR_Batch_Stats().vertices, 6);
  EXPECT_EQ(GR_Batch_Stats().reservations, 2);

  // The staging block sized for small vertices still holds every byte of
  // merged larger ones (each reservation is written in full).
  GR_Batch_FrameEnd();
  Reserve(kPrimTriangleList, nullptr, kVertexColour, 255);
  GR_Batch_Flush();
  Reserve(kPrimTriangleList, nullptr, kVertexNormal, 99);
  Reserve(kPrimTriangleList, nullptr, kVertexNormal, 99);
  GR_Batch_Flush();
  EXPECT_EQ(GR_Batch_Stats().vertices, 255 + 198);
}

TEST_F(BatchTest, RingBuffersGrowToABatchAndAreReusedOnlyInLaterFrames) {
  const int before = GR_Batch_Stats().ring_buffers;
  Reserve(kPrimTriangleList, nullptr, kVertexColour, 3);
  GR_Batch_Flush();
  EXPECT_EQ(GR_Batch_Stats().ring_buffers, before + 1);  // each test starts with an empty ring
  EXPECT_GE(GR_Batch_Stats().last_buffer_size, kDynamicVertexBufferBytes - 16);

  const int big = 30000;  // 720,000 bytes: more than a default ring buffer
  Reserve(kPrimTriangleList, nullptr, kVertexTextured, big);
  GR_Batch_Flush();
  EXPECT_EQ(GR_Batch_Stats().last_buffer_size, static_cast<uint32_t>(big * 24));
  const int made = GR_Batch_Stats().ring_buffers;

  // Within the frame nothing mapped this frame is reused: a second big batch
  // needs a buffer of its own; in the next frame the old one serves.
  Reserve(kPrimTriangleList, nullptr, kVertexTextured, big);
  GR_Batch_Flush();
  EXPECT_EQ(GR_Batch_Stats().ring_buffers, made + 1);
  GR_Batch_FrameEnd();
  Reserve(kPrimTriangleList, nullptr, kVertexTextured, big);
  GR_Batch_Flush();
  EXPECT_EQ(GR_Batch_Stats().ring_buffers, made + 1);
}

TEST_F(BatchTest, QueuedVerticesDrawWithTheStatesTheyWereQueuedUnder) {
  Rect(0, 0, kSize / 2, kSize, Rgba(255, 0, 0));
  g_RenderStateManager.SetRenderState(kRS_ColorWriteEnable, 0);
  Rect(kSize / 2, 0, kSize, kSize, Rgba(0, 255, 0));
  GR_Batch_Flush();
  g_RenderStateManager.SetRenderState(kRS_ColorWriteEnable, 15);
  EXPECT_EQ(ScreenPixel(4, 4), Rgba(255, 0, 0));
  EXPECT_EQ(ScreenPixel(kSize - 4, 4), Rgba(0, 0, 0));
}

TEST_F(BatchTest, BuiltinShadersAlphaTestFogAndLighting) {
  // Alpha test: only alpha above the reference passes.
  g_RenderStateManager.SetRenderState(kRS_BlendEnable, 0);
  g_RenderStateManager.SetRenderState(kRS_AlphaTestEnable, 1);
  g_RenderStateManager.SetRenderState(kRS_AlphaTestRef, 128);
  Rect(0, 0, 8, 8, Rgba(255, 255, 255, 128));
  Rect(8, 0, 16, 8, Rgba(255, 255, 255, 129));
  GR_Batch_Flush();
  EXPECT_EQ(ScreenPixel(4, 4), Rgba(0, 0, 0));
  EXPECT_EQ(ScreenPixel(12, 4), Rgba(255, 255, 255, 129));
  g_RenderStateManager.SetRenderState(kRS_AlphaTestEnable, 0);

  // Fog: the 2D eye is 16000 away, far past a fog end of 1.
  g_RenderStateManager.SetRenderState(kRS_FogEnable, 1);
  g_RenderStateManager.SetRenderState(kRS_FogColor, static_cast<int32_t>(Rgba(0, 0, 255, 0)));
  g_RenderStateManager.SetRenderState(kRS_FogStart, RenderState_FloatBits(0.0f));
  g_RenderStateManager.SetRenderState(kRS_FogEnd, RenderState_FloatBits(1.0f));
  Rect(0, 8, 8, 16, Rgba(0, 255, 0));
  GR_Batch_Flush();
  EXPECT_EQ(ScreenPixel(4, 12), Rgba(0, 0, 255));
  g_RenderStateManager.SetRenderState(kRS_FogEnable, 0);

  // Lighting: a directional light straight onto the face plus ambient.
  CacheLight light;
  light.enabled = true;
  light.type = 0;
  light.z = 1;
  light.colour = Rgba(128, 0, 0, 255);
  D3DStateCache_SetLight(0, light);
  D3DStateCache_SetAmbient(Rgba(0, 64, 0, 255));
  GR_D3D_SetLighting(true);
  auto* v = reinterpret_cast<VertexNormal*>(
      GR_Batch_AllocVerts(kPrimTriangleStrip, GR_D3D_WhiteTexture(), kVertexNormal, 4));
  const float xs[4] = {16, 16, 24, 24}, ys[4] = {8, 16, 8, 16};
  for (int i = 0; i < 4; ++i) v[i] = {xs[i], ys[i], 0, 0, 0, -1, 0xFFFFFFFFu, 0, 0};
  GR_Batch_Flush();
  uint32_t lit = ScreenPixel(20, 12);
  EXPECT_NEAR(static_cast<int>(lit & 0xFF), 128, 1);
  EXPECT_NEAR(static_cast<int>((lit >> 8) & 0xFF), 64, 1);
  EXPECT_EQ((lit >> 16) & 0xFF, 0u);
  GR_D3D_SetLighting(false);
  D3DStateCache_SetLight(0, CacheLight{});
}

// The built-in programs interpolate without perspective only where w is 1
// everywhere. A quad from red (left, w 1) to green (right, w 3) that fills
// the screen: perspective-correct, the middle column is a quarter of the way
// from red; with w 1 at all four corners it is half way.
TEST_F(BatchTest, ColoursFollowPerspectiveOnlyWhereWVaries) {
  g_RenderStateManager.SetRenderState(kRS_BlendEnable, 0);
  g_RenderStateManager.SetRenderState(kRS_CullMode, 0);
  struct Case {
    float right_w;
    int red, green;  // at the middle column, pixel centre at x = 0.03125
  } cases[] = {{3.0f, 188, 67}, {1.0f, 124, 131}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.right_w);
    Matrix44 projection = Matrix44::Identity();
    projection.m[2][2] = 0.5f;  // depth half way between w's 0 and 1
    projection.m[2][3] = 1.0f;  // w = z
    projection.m[3][3] = 0.0f;
    GR_D3D_SetMatrix(kMatrixView, Matrix44::Identity());
    GR_D3D_SetMatrix(kMatrixWorld, Matrix44::Identity());
    GR_D3D_SetMatrix(kMatrixProjection, projection);
    auto* v =
        reinterpret_cast<VertexColour*>(GR_Batch_AllocVerts(kPrimTriangleStrip, nullptr, kVertexColour, 4));
    const float w = c.right_w;
    v[0] = {-1, -1, 1, Rgba(255, 0, 0)};
    v[1] = {-1, 1, 1, Rgba(255, 0, 0)};
    v[2] = {w, -w, w, Rgba(0, 255, 0)};
    v[3] = {w, w, w, Rgba(0, 255, 0)};
    GR_Batch_Flush();
    uint32_t middle = ScreenPixel(kSize / 2, kSize / 2);
    EXPECT_NEAR(static_cast<int>(middle & 0xFF), c.red, 2);
    EXPECT_NEAR(static_cast<int>((middle >> 8) & 0xFF), c.green, 2);
  }
}

// Quads all of colour and alpha 1 are drawn by a program that skips the
// colour; a tinted quad joining their batch, through the quad writer or as
// plain vertices, still shows its tint.
TEST_F(BatchTest, TintedVerticesJoiningWhiteQuadsKeepTheirTint) {
  g_RenderStateManager.SetRenderState(kRS_BlendEnable, 0);
  D3DTexture* white = GR_D3D_WhiteTexture();
  // Makes the texture and grows the batch to hold both quads of a case.
  for (int i = 0; i < 3; ++i) TexturedRect(white, 0, 0, 1, 1);
  for (bool as_quad : {true, false}) {
    SCOPED_TRACE(as_quad);
    GR_Batch_Flush();
    int draws = GR_Batch_Stats().draws;
    TexturedRect(white, 0, 0, 8, 8);
    if (as_quad) {
      TexturedRect(white, 8, 0, 16, 8, Rgba(255, 0, 0));
    } else {
      auto* v = reinterpret_cast<VertexTextured*>(
          GR_Batch_AllocVerts(kPrimTriangleList, white, kVertexTextured, 3));
      v[0] = {0, 0, Rgba(255, 0, 0), 8, 0, 0};
      v[1] = {1, 0, Rgba(255, 0, 0), 24, 0, 0};
      v[2] = {0, 1, Rgba(255, 0, 0), 8, 16, 0};
    }
    GR_Batch_Flush();
    EXPECT_EQ(GR_Batch_Stats().draws - draws, 1);
    EXPECT_EQ(ScreenPixel(4, 4), Rgba(255, 255, 255));
    EXPECT_EQ(ScreenPixel(10, 2), Rgba(255, 0, 0));
  }
}

TEST_F(BatchTest, OlderGameDataTiesDepthWritesToTheDepthTest) {
  struct Case {
    int version;
    uint32_t seen;  // red wins only when it wrote its (nearer) depth
  };
  for (Case c : {Case{1, Rgba(255, 0, 0)}, Case{2, Rgba(0, 255, 0)}}) {
    D3DStateCache_SetHeaderVersion(c.version);
    GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, 0, 7);
    g_RenderStateManager.SetRenderState(kRS_ZWriteEnable, 0);
    g_RenderStateManager.SetRenderState(kRS_ZFunc, 2);  // less
    GR_Batch_Flush();
    g_RenderStateManager.SetRenderState(kRS_ZTestEnable, 1);  // with older data this writes depth again
    Rect(0, 0, 8, 8, Rgba(255, 0, 0));                        // depth 0 is nearer than 100
    auto* v =
        reinterpret_cast<VertexColour*>(GR_Batch_AllocVerts(kPrimTriangleStrip, nullptr, kVertexColour, 4));
    v[0] = {0, 0, 100, Rgba(0, 255, 0)};
    v[1] = {8, 0, 100, Rgba(0, 255, 0)};
    v[2] = {0, 8, 100, Rgba(0, 255, 0)};
    v[3] = {8, 8, 100, Rgba(0, 255, 0)};
    GR_Batch_Flush();
    EXPECT_EQ(ScreenPixel(4, 4), c.seen) << c.version;
    g_RenderStateManager.SetRenderState(kRS_ZTestEnable, 0);
    g_RenderStateManager.SetRenderState(kRS_ZWriteEnable, 1);
    g_RenderStateManager.SetRenderState(kRS_ZFunc, 4);
    GR_Batch_Flush();
  }
  D3DStateCache_SetHeaderVersion(2);
}

TEST_F(BatchTest, UnknownAndEmptyScriptFormatsAreRefusedWithoutDrawing) {
  const int empty = VertexFormat_Create(nullptr, 0);  // registered, but with no bytes
  const int unknown = empty + 0x1000;
  LogCapture log;
  for (int format : {empty, unknown}) {
    Reserve(kPrimTriangleList, nullptr, format, 3);
    GR_Batch_Flush();
  }
  char line[64];
  for (int format : {empty, unknown}) {
    std::snprintf(line, sizeof(line), "Invalid vertex format: 0x%x\n", format);
    EXPECT_TRUE(log.Has(line)) << line;
  }
  EXPECT_TRUE(log.Has("Draw failed due to invalid input layout\n"));
}

TEST_F(BatchTest, ScriptVertexBufferDrawsThroughTheBuiltinPair) {
  // A 3D position and a colour: 16 bytes, drawn by the colour pair.
  const int elements[][2] = {{3, 1}, {5, 2}};
  const int format = VertexFormat_Create(elements, 2);
  VertexBufferGPU vb;
  GR_VertexBuffer_CreateD3D(&vb, format, 6, 0);
  ASSERT_TRUE(vb.buffer.valid());
  EXPECT_EQ(vb.size, 96u);
  const float x0 = 0, y0 = 0, x1 = kSize, y1 = 8;
  const VertexColour verts[6] = {{x0, y0, 0, Rgba(9, 99, 199)}, {x1, y0, 0, Rgba(9, 99, 199)},
                                 {x0, y1, 0, Rgba(9, 99, 199)}, {x1, y0, 0, Rgba(9, 99, 199)},
                                 {x1, y1, 0, Rgba(9, 99, 199)}, {x0, y1, 0, Rgba(9, 99, 199)}};
  GR_VertexBuffer_Update(&vb, verts, sizeof(verts) + 64);  // more than it holds: cut to its size
  GR_VertexBuffer_Submit(kPrimTriangleList, 6, 0, format, nullptr, &vb);
  EXPECT_EQ(ScreenPixel(10, 4), Rgba(9, 99, 199));
  GR_VertexBuffer_ReleaseD3D(&vb);
}

}  // namespace
}  // namespace gfxtest
