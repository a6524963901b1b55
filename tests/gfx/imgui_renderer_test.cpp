// Dear ImGui's draw lists through the GPU layer: a filled rectangle lands
// where ImGui put it, its scissor clips it, and blending keeps what is
// under a translucent one.
#include "gfx/display/imgui_renderer.h"

#include <imgui.h>

#include "gfx_fixture.h"

namespace {

using gfxtest::GfxTest;
using gfxtest::Rgba;

class ImGuiDraw : public GfxTest {
 protected:
  void TearDown() override {
    renderer_.Shutdown();
    if (context_) ImGui::DestroyContext(context_);
    GfxTest::TearDown();
  }

  ImGuiRenderer renderer_;
  ImGuiContext* context_ = nullptr;
};

TEST_F(ImGuiDraw, RectanglesLandWhereImGuiPutThemClippedAndBlended) {
  Start();
  gpu::Device* device = GR_D3D_Device();
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(kSize, kSize);
  io.DeltaTime = 1.0f / 60;
  ASSERT_TRUE(renderer_.Init(device));
  ImGui::NewFrame();
  ImDrawList* list = ImGui::GetForegroundDrawList();
  list->AddRectFilled(ImVec2(0, 0), ImVec2(16, 16), IM_COL32(255, 0, 0, 255));
  list->PushClipRect(ImVec2(16, 16), ImVec2(24, 24));
  list->AddRectFilled(ImVec2(16, 16), ImVec2(32, 32), IM_COL32(0, 0, 255, 128));
  list->PopClipRect();
  ImGui::Render();
  const float green[4] = {0, 1, 0, 1};
  device->ClearRenderTarget(device->GetBackBufferTarget(), green);
  renderer_.Render(ImGui::GetDrawData(), device->GetBackBufferTarget(), kSize, kSize);
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  auto at = [&pixels](int x, int y) { return pixels[static_cast<size_t>(y * kSize + x)]; };
  EXPECT_EQ(at(4, 4), Rgba(255, 0, 0));
  EXPECT_EQ(at(20, 4), Rgba(0, 255, 0));   // beside the rectangle
  EXPECT_EQ(at(28, 28), Rgba(0, 255, 0));  // outside the clip
  const uint32_t mixed = at(20, 20);       // half blue over green
  EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>((mixed >> 8) & 0xFF), 127, 2);
}

}  // namespace
