#pragma once
// The renderer of the graphics tests for game scripts that draw: a small
// hidden window, the texture table, surfaces, sprites and the buffer
// builtins' surface access, opened and closed inside a game test.
#include "draw/sprite_table.h"
#include "draw/surface.h"
#include "draw/vertex_buffer.h"
#include "draw/vertex_format.h"
#include "gfx/shader.h"
#include "gfx/shader_select.h"
#include "io/buffer_files.h"
#include "shell/graphics_links.h"
#include "texture_test_fixture.h"

class GameScreen : public gfxtest::TextureTest {
 public:
  void TestBody() override {}
  // A frame begun on a black screen.
  void Open() {
    hooks_ = GR_D3D_GetHooks();
    TextureTest::SetUp();
    GR_Surface_Init();
    Sprite_ResetTable();
    VertexFormat_InstallBatchHooks();
    Shader_InstallHooks();
    Graphics_InstallBufferSurfaceLinks();
  }
  void Close() {
    while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
    Sprite_FreeAll();
    GR_Surface_FreeAll();
    GR_Surface_SetHooks({});
    VertexBuffer_FreeAll();  // their GPU copies go before the device
    Shader_FreeAll();
    BufferIO_SurfaceHooks() = {};
    TextureTest::TearDown();
    GR_Batch_SetHooks({});
    GR_D3D_SetHooks(hooks_);
  }
  // Draws what is queued and reads the screen.
  uint32_t Pixel(int x, int y) { return ScreenPixel(x, y); }
  static constexpr int kSide = kSize;

 private:
  DisplayHooks hooks_;
};
