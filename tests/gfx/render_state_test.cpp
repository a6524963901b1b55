#include "gfx/pipeline/render_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/buffers/value_buffer.h"
#include "gfx/pipeline/state_cache.h"
#include "gfx_fixture.h"

namespace gfxtest {
namespace {

class RenderStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rsm_.Reset();
    rsm_.ApplyDirty();  // as after start-up: nothing pending
  }
  RenderStateManager rsm_;
};

TEST_F(RenderStateTest, DirtyOnlyWhileTheRequestDiffersFromTheApplied) {
  EXPECT_FALSE(rsm_.AnyDirty());
  rsm_.SetRenderState(kRS_BlendEnable, 1);  // the default: nothing
  EXPECT_FALSE(rsm_.AnyDirty());
  rsm_.SetRenderState(kRS_BlendEnable, 0);
  EXPECT_EQ(rsm_.RenderDirtyMask(), uint64_t{1} << kRS_BlendEnable);
  rsm_.SetRenderState(kRS_BlendEnable, 1);  // back before a flush: costs nothing
  EXPECT_FALSE(rsm_.AnyDirty());

  rsm_.SetSamplerState(3, kSS_AddressV, 0);
  EXPECT_EQ(rsm_.SamplerDirtyMask(0), uint64_t{1} << 33);
  EXPECT_EQ(rsm_.SamplerDirtyMask(1), 0u);
  rsm_.SetSamplerState(3, kSS_AddressV, 1);
  EXPECT_EQ(rsm_.SamplerDirtyMask(0), 0u);
  EXPECT_FALSE(rsm_.AnyDirty());

  rsm_.SetSamplerState(7, kSS_MipEnable, 0);  // index 79 lies in the second word
  EXPECT_EQ(rsm_.SamplerDirtyMask(1), uint64_t{1} << 15);
  rsm_.ApplyDirty();
  EXPECT_FALSE(rsm_.AnyDirty());
  EXPECT_EQ(rsm_.GetAppliedSamplerState(7, kSS_MipEnable), 0);
}

TEST_F(RenderStateTest, DefaultsAndOutOfRangeQueries) {
  struct Case {
    int kind;
    int32_t value;
  };
  const Case defaults[] = {{kRS_FillMode, 3},
                           {3, 2},
                           {kRS_ZWriteEnable, 1},
                           {kRS_SrcBlend, 5},
                           {kRS_DestBlend, 6},
                           {kRS_ZFunc, 4},
                           {kRS_AlphaTestFunc, 5},
                           {kRS_BlendEnable, 1},
                           {16, 1},
                           {23, 3},
                           {kRS_ColorWriteEnable, 15},
                           {kRS_StencilFunc, 8},
                           {kRS_StencilMask, -1},
                           {kRS_StencilWriteMask, -1},
                           {kRS_SrcBlendAlpha, 5},
                           {kRS_DestBlendAlpha, 6}};
  for (const Case& c : defaults) EXPECT_EQ(rsm_.GetRenderState(c.kind), c.value) << c.kind;
  EXPECT_EQ(RenderState_BitsFloat(rsm_.GetRenderState(kRS_FogEnd)), 1.0f);
  EXPECT_EQ(RenderState_BitsFloat(rsm_.GetSamplerState(5, kSS_MaxMip)), 16.0f);
  EXPECT_EQ(rsm_.GetSamplerState(0, kSS_MaxAniso), 16);
  EXPECT_EQ(rsm_.GetSamplerState(0, kSS_MipEnable), 2);
  EXPECT_EQ(rsm_.GetRenderState(36), 0);
  EXPECT_EQ(rsm_.GetSamplerState(8, 0), 0);
  EXPECT_EQ(rsm_.GetSamplerState(0, 10), 0);
  rsm_.SetSamplerState(8, 0, 5);  // ignored
  EXPECT_FALSE(rsm_.AnyDirty());
}

TEST_F(RenderStateTest, StackOverflowUnderflowAndPeek) {
  LogCapture log;
  EXPECT_EQ(rsm_.PeekPrevState(kRS_CullMode), 0);
  EXPECT_TRUE(log.Has("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n"));
  for (int i = 1; i <= 32; ++i) {
    rsm_.SetRenderState(kRS_CullMode, i);
    rsm_.PushStates();
  }
  EXPECT_EQ(log.Count("GPU state stack has run out of space\n"), 1u);
  // The 32nd push went into entry 31, which nothing reads.
  EXPECT_EQ(rsm_.PeekPrevState(kRS_CullMode), 31);
  EXPECT_EQ(rsm_.PeekPrevState(99), 0);
  for (int i = 31; i >= 1; --i) {
    rsm_.PopStates(false);
    EXPECT_EQ(rsm_.GetRenderState(kRS_CullMode), i);
  }
  EXPECT_EQ(rsm_.Depth(), 0);
  rsm_.PopStates(false);  // below the bottom: entry 0 again
  EXPECT_TRUE(log.Has("Attempting to drop below bottom of GPU state stack\n"));
  EXPECT_EQ(rsm_.GetRenderState(kRS_CullMode), 1);
}

TEST_F(RenderStateTest, ForgetTextureClearsStagesAndStackedEntries) {
  auto* texture = reinterpret_cast<D3DTexture*>(0x1000);
  auto* other = reinterpret_cast<D3DTexture*>(0x2000);
  rsm_.SetTexture(2, texture);
  rsm_.PushStates();
  rsm_.SetTexture(2, other);
  rsm_.SetTexture(5, texture);
  rsm_.ForgetTexture(texture);
  EXPECT_EQ(rsm_.GetTexture(5), nullptr);
  EXPECT_EQ(rsm_.GetTexture(2), other);
  rsm_.PopStates(false);  // textures are not restored by this pop
  EXPECT_EQ(rsm_.GetTexture(2), other);
}

TEST_F(RenderStateTest, WriteStatesAndBlendModes) {
  struct Case {
    int mode;
    int32_t src, dest;
  };
  const Case modes[] = {{1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {0, 5, 6}, {9, 5, 6}};
  for (const Case& c : modes) {
    GR_D3D_SetBlendMode(c.mode);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_SrcBlend), c.src) << c.mode;
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_DestBlend), c.dest) << c.mode;
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_SrcBlendAlpha), c.src) << c.mode;
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_DestBlendAlpha), c.dest) << c.mode;
  }
  IBuffer buffer(200, buffer_fixed, 1);
  EXPECT_EQ(g_RenderStateManager.WriteStates(&buffer), 35);
  EXPECT_EQ(buffer.BytesLeft(), 200 - 140);
  buffer.Seek(0, 0);
  int32_t values[35];
  ASSERT_EQ(buffer.Read(values, 4, 35), 140);
  EXPECT_EQ(values[kRS_SrcBlend - 1], 5);
  EXPECT_EQ(values[kRS_ColorWriteEnable - 1], 15);
  EXPECT_EQ(values[kRS_StencilMask - 1], -1);
}

TEST(StateCacheTables, Translations) {
  struct Case {
    int value;
    gpu::BlendFactor colour, alpha;
  };
  using F = gpu::BlendFactor;
  const Case factors[] = {{1, F::kZero, F::kZero},
                          {2, F::kOne, F::kOne},
                          {3, F::kSrcColor, F::kSrcAlpha},
                          {4, F::kInvSrcColor, F::kInvSrcAlpha},
                          {9, F::kDestColor, F::kDestAlpha},
                          {10, F::kInvDestColor, F::kInvDestAlpha},
                          {11, F::kSrcAlphaSat, F::kSrcAlphaSat},
                          {12, F::kZero, F::kZero},
                          {14, F::kBlendFactor, F::kBlendFactor},
                          {0, F::kZero, F::kZero}};
  for (const Case& c : factors) {
    EXPECT_EQ(D3DStateCache_ColourFactor(c.value), c.colour) << c.value;
    EXPECT_EQ(D3DStateCache_AlphaFactor(c.value), c.alpha) << c.value;
  }
  EXPECT_EQ(D3DStateCache_Comparison(0), gpu::Comparison::kAlways);
  EXPECT_EQ(D3DStateCache_Comparison(7), gpu::Comparison::kGreaterEqual);
  EXPECT_EQ(D3DStateCache_StencilOp(1), gpu::StencilOp::kKeep);
  EXPECT_EQ(D3DStateCache_StencilOp(8), gpu::StencilOp::kDecr);
  EXPECT_EQ(D3DStateCache_StencilOp(9), gpu::StencilOp::kKeep);
  EXPECT_EQ(D3DStateCache_CullMode(0), gpu::CullMode::kNone);
  EXPECT_EQ(D3DStateCache_CullMode(2), gpu::CullMode::kBack);
  EXPECT_EQ(D3DStateCache_FillMode(2), gpu::FillMode::kWireframe);
  EXPECT_EQ(D3DStateCache_FillMode(3), gpu::FillMode::kSolid);
}

using StateCacheTest = GfxTest;

TEST_F(StateCacheTest, ValuesMarkOnlyTheirGroups) {
  backend_ = gpu::Backend::kNoop;
  Start();
  struct Case {
    int kind;
    uint32_t groups;
  };
  const Case cases[] = {{kRS_ZTestEnable, kCacheDepthStencil},
                        {kRS_StencilRef, kCacheDepthStencil},
                        {kRS_CullMode, kCacheRasterizer},
                        {kRS_FillMode, kCacheRasterizer},
                        {kRS_ColorWriteEnable, kCacheBlend},
                        {kRS_DestBlendAlpha, kCacheBlend},
                        {kRS_AlphaTestRef, kCachePixelMaterial},
                        {kRS_FogColor, kCachePixelMaterial},
                        {kRS_FogEnd, kCacheVertexMaterial},
                        {kRS_LightingEnable, kCacheVertexMaterial},
                        {kRS_FogEnable, kCachePixelMaterial | kCacheVertexMaterial},
                        {kRS_AlphaTestFunc, 0},
                        {kRS_SepAlphaEnable, 0},
                        {0, 0}};
  for (const Case& c : cases) {
    D3DStateCache_Flush(true);
    ASSERT_EQ(D3DStateCache_DirtyGroups(), 0u);
    D3DStateCache_SetRenderValue(c.kind, 1);
    EXPECT_EQ(D3DStateCache_DirtyGroups(), c.groups) << c.kind;
  }
  // After a user-shader draw the built-in constants stay dirty for the next
  // fixed-function one.
  D3DStateCache_MarkDirty(kCacheBuiltinConstants | kCacheBlend);
  D3DStateCache_Flush(false);
  EXPECT_EQ(D3DStateCache_DirtyGroups(), static_cast<uint32_t>(kCacheBuiltinConstants));
  D3DStateCache_Flush(true);

  // A sampler value marks its stage only while a texture is bound there.
  GR_D3D_SetTexture(1, nullptr);
  D3DStateCache_SetSamplerValue(1, kSS_MagFilter, 0);
  EXPECT_EQ(D3DStateCache_DirtyGroups(), 0u);
  GR_D3D_SetTexture(1, GR_D3D_WhiteTexture());  // binding on the empty stage marks it
  EXPECT_EQ(D3DStateCache_DirtyGroups(), kCacheSampler0 << 1);
  D3DStateCache_Flush(true);
  D3DStateCache_SetSamplerValue(1, kSS_AddressU, 0);
  EXPECT_EQ(D3DStateCache_DirtyGroups(), kCacheSampler0 << 1);
  D3DStateCache_SetSamplerValue(9, 0, 0);
  D3DStateCache_SetSamplerValue(1, kSS_MipEnable, 0);  // not the cache's
  D3DStateCache_Flush(true);
  D3DStateCache_SetSamplerValue(1, kSS_MipEnable, 0);
  EXPECT_EQ(D3DStateCache_DirtyGroups(), 0u);
}

}  // namespace
}  // namespace gfxtest
