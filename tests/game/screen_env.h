#pragma once
// The renderer of the graphics tests on a small hidden window, for the game
// scripts that draw: OpenGL on llvmpipe under the offscreen driver, one
// frame begun, the screen read back.
#include "draw/graphics/surface.h"
#include "draw/graphics/vertex_buffer.h"
#include "draw/sprites/sprite_table.h"
#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/vertex_format.h"
#include "gfx_fixture.h"
#include "world/rooms/surface_targets.h"

class Screen : public gfxtest::GfxTest {
 public:
  void TestBody() override {}
  void Open() {
    GfxTest::SetUp();
    Start();
    GR_D3D_Start_Frame();
    GR_D3D_Clear(gfxtest::Rgba(0, 0, 0), 1.0f, 0, 7);
    GR_Batch_Flush();
    GR_Batch_FrameEnd();
    GR_D3D_Start_Frame();
  }
  void Close() {
    VertexBuffer_FreeAll();  // their GPU copies go before the device
    Shader_FreeAll();
    GfxTest::TearDown();
  }
  uint32_t Pixel(int x, int y) { return ScreenPixel(x, y); }
  static constexpr int kSide = kSize;

 private:
};

// The screen with surfaces and sprites, for scripts that make textures.
class TextureScreen : public Screen {
 public:
  void Open() {
    Screen::Open();
    Sprite_ResetTable();
  }
  void Close() {
    while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
    Sprite_FreeAll();
    GR_Surface_FreeAll();
    Screen::Close();
  }
};
