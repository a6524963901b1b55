#pragma once
// The renderer started with the texture table connected, a frame begun on a
// black screen, and a 4 x 4 test texture of four 2 x 2 quadrants.
#include <vector>

#include "draw/textures/texture_table.h"
#include "gfx/images/embedded_images.h"
#include "gfx/images/engine_images.h"
#include "gfx_fixture.h"

namespace gfxtest {

constexpr uint32_t kRed = Rgba(255, 0, 0), kGreen = Rgba(0, 255, 0), kBlue = Rgba(0, 0, 255),
                   kWhite = Rgba(255, 255, 255), kBlack = Rgba(0, 0, 0);

struct Sample {
  int x, y;
  uint32_t colour;
  int tolerance = 0;  // per channel, for interpolated colours
};

class TextureTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    GR_Texture_FreeTable();
    size_t engineImagesSize = 0;
    const uint8_t* engineImages = EngineImageTable_Get(&engineImagesSize);
    EmbeddedTextures_Init(engineImages, engineImagesSize);
    Start();
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
  }
  void TearDown() override {
    GR_Batch_Flush();
    GR_Texture_FreeAll();
    EmbeddedImage_Clear();
    TPageEntry_ForgetAll();
    GfxTest::TearDown();
  }
  // Vertices drawn by what `draw` queues.
  template <typename Draw>
  static int VerticesDrawn(Draw draw) {
    GR_Batch_Flush();
    const int before = GR_Batch_Stats().vertices;
    draw();
    GR_Batch_Flush();
    return GR_Batch_Stats().vertices - before;
  }
  // Red, green over blue, white.
  static int Quadrants() {
    const uint32_t r = kRed, g = kGreen, b = kBlue, w = kWhite;
    const uint32_t pixels[16] = {r, r, g, g, r, r, g, g, b, b, w, w, b, b, w, w};
    return GR_Texture_Create(4, 4, pixels, sizeof(pixels), 6);
  }
  std::vector<uint32_t> Screen() {
    GR_Batch_Flush();
    return Read(GR_D3D_ScreenTexture());
  }
  // Clears for the next case.
  void Wipe() {
    GR_Batch_Flush();
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
  }
  void ExpectSamples(const std::vector<Sample>& samples) {
    const std::vector<uint32_t> screen = Screen();
    for (const Sample& s : samples) {
      const uint32_t actual = screen[static_cast<size_t>(s.y) * kSize + s.x];
      bool near = true;
      for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>(actual >> shift & 0xFF),
                  e = static_cast<int>(s.colour >> shift & 0xFF);
        near = near && (a - e <= s.tolerance && e - a <= s.tolerance);
      }
      EXPECT_TRUE(near) << "at " << s.x << ", " << s.y << ": " << std::hex << actual << " for " << s.colour;
    }
  }
};

}  // namespace gfxtest
