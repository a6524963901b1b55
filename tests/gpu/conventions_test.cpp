// The conventions the renderer relies on: clip-space top in row 0 of the
// target, depth 0..1, clockwise front faces, viewport and scissor rows
// counted from the top; alike in a texture and in the window's back buffer.
#include "gpu_fixture.h"

namespace gputest {
namespace {

class ConventionsTest : public GlFixture, public ::testing::WithParamInterface<Target> {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    if (GetParam() == Target::kBackBuffer) TargetTheBackBuffer();
  }
};
INSTANTIATE_TEST_SUITE_P(Targets, ConventionsTest, ::testing::Values(Target::kTexture, Target::kBackBuffer),
                         TargetName);

constexpr uint32_t kRed = Rgba(255, 0, 0);
constexpr uint32_t kBlack = Rgba(0, 0, 0);

TEST_P(ConventionsTest, ClipSpaceTopLeftLandsInRowZero) {
  BindTarget();
  // A triangle in the top-left quadrant of clip space (y = +1 is the top).
  DrawColored({{-1, 1, 0, kRed}, {0, 1, 0, kRed}, {-1, 0, 0, kRed}});
  EXPECT_EQ(Pixel(1, 0), kRed);
  EXPECT_EQ(Pixel(1, 1), kRed);
  EXPECT_EQ(Pixel(1, kSize - 1), kBlack);
  EXPECT_EQ(Pixel(kSize - 2, 0), kBlack);
}

TEST_P(ConventionsTest, ClockwiseOnTheTargetIsFrontFacing) {
  // Clockwise as seen with row 0 at the top: top-left, top-right, bottom-left.
  const std::vector<ColorVertex> clockwise = {{-1, 1, 0, kRed}, {1, 1, 0, kRed}, {-1, -1, 0, kRed}};
  const std::vector<ColorVertex> counter = {clockwise[0], clockwise[2], clockwise[1]};
  struct Case {
    const char* name;
    gpu::CullMode cull;
    bool front_ccw;
    const std::vector<ColorVertex>* triangle;
    bool drawn;
  } cases[] = {
      {"clockwise survives back culling", gpu::CullMode::kBack, false, &clockwise, true},
      {"counter-clockwise is culled as a back face", gpu::CullMode::kBack, false, &counter, false},
      {"clockwise is culled as a front face", gpu::CullMode::kFront, false, &clockwise, false},
      {"front_counter_clockwise turns it round", gpu::CullMode::kBack, true, &counter, true},
      {"no culling draws both", gpu::CullMode::kNone, false, &counter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gpu::RasterizerDesc desc;
    desc.cull = c.cull;
    desc.front_counter_clockwise = c.front_ccw;
    gpu::RasterizerStateHandle state;
    ASSERT_EQ(device_->CreateRasterizerState(desc, &state), gpu::Result::kOk);
    device_->SetRasterizerState(state);
    BindTarget();
    DrawColored(*c.triangle);
    EXPECT_EQ(Pixel(4, 4), c.drawn ? kRed : kBlack);
    device_->DestroyState(state);
  }
}

// The back buffer has no depth buffer: a depth test on it passes, as on a
// texture bound without one.
TEST_P(ConventionsTest, DepthRunsFromZeroToOne) {
  // Behind the near plane only under 0..1 clip depth; a far triangle is kept.
  struct Case {
    float z;
    bool drawn;
  } cases[] = {{-0.5f, false}, {0.0f, true}, {0.5f, true}, {1.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    BindTarget();
    DrawColored({{-1, 1, c.z, kRed}, {3, 1, c.z, kRed}, {-1, -3, c.z, kRed}});
    EXPECT_EQ(Pixel(8, 8), c.drawn ? kRed : kBlack);
  }
}

TEST_P(ConventionsTest, ViewportAndScissorCountRowsFromTheTop) {
  BindTarget();
  device_->SetViewport({0, 0, 32, 16, 0, 1});
  DrawColored({{-1, 1, 0, kRed}, {3, 1, 0, kRed}, {-1, -3, 0, kRed}});
  EXPECT_EQ(Pixel(31, 0), kRed);
  EXPECT_EQ(Pixel(0, 15), kRed);
  EXPECT_EQ(Pixel(0, 16), kBlack);
  EXPECT_EQ(Pixel(32, 0), kBlack);

  gpu::RasterizerDesc desc;
  desc.cull = gpu::CullMode::kNone;
  desc.scissor_enable = true;
  gpu::RasterizerStateHandle scissored;
  ASSERT_EQ(device_->CreateRasterizerState(desc, &scissored), gpu::Result::kOk);
  device_->SetRasterizerState(scissored);
  BindTarget();
  device_->SetScissorRect({8, 4, 12, 6});
  DrawColored({{-1, 1, 0, kRed}, {3, 1, 0, kRed}, {-1, -3, 0, kRed}});
  EXPECT_EQ(Pixel(8, 4), kRed);
  EXPECT_EQ(Pixel(11, 5), kRed);
  EXPECT_EQ(Pixel(8, 6), kBlack);
  EXPECT_EQ(Pixel(12, 4), kBlack);
  EXPECT_EQ(Pixel(8, 3), kBlack);
}

}  // namespace
}  // namespace gputest
