#pragma once
// A small hidden window with the renderer started on it (OpenGL on llvmpipe
// under the offscreen driver), frames driven by the test, and read-back of
// the screen texture and of the back buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/display/display.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/transform.h"
#include "platform/gpu/device.h"
#include "platform/window.h"

namespace gfxtest {

constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return r | (g << 8) | (b << 16) | (static_cast<uint32_t>(a) << 24);
}

// Collects what the consoles print while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::string& text() const { return text_; }
  bool Has(const std::string& piece) const { return text_.find(piece) != std::string::npos; }
  size_t Count(const std::string& piece) const;

 private:
  std::string text_;
};

class GfxTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 32;

  void SetUp() override;
  void TearDown() override;
  // Starts the renderer on a window of the given size; the no-op back end
  // needs no window.
  void Start(int width = kSize, int height = kSize, uint32_t flags = 0);
  // Presents empty frames as often as the device looks at whether a window
  // of two buffers keeps its pixels across a swap (only then can the screen
  // be the window).
  static void PresentUntilTheWindowIsKnown();

  // A rectangle of two triangles in 2D view coordinates, untextured.
  static void Rect(float x0, float y0, float x1, float y1, uint32_t colour);
  // The same textured with the whole texture.
  static void TexturedRect(D3DTexture* texture, float x0, float y0, float x1, float y1,
                           uint32_t colour = 0xFFFFFFFFu);

  std::vector<uint32_t> Read(D3DTexture* texture);
  uint32_t ScreenPixel(int x, int y);
  std::vector<uint32_t> ReadBackBuffer();

  std::unique_ptr<platform::Window> window_;
  gpu::Backend backend_ = gpu::Backend::kOpenGL;
};

// The renderer on a square window of `side` pixels whose view maps one
// unit to one pixel, beside another test fixture: Up starts it on a cleared
// screen with an empty texture table, Down lets the textures go, Screen
// reads the screen texture after a flush.
class ScreenRenderer : public GfxTest {
 public:
  void TestBody() override {}
  void Up(int side);
  void Down();
  std::vector<uint32_t> Screen();
};

// A block from the memory manager holding `bytes` (stored data is freed with
// its record).
uint8_t* OwnedCopy(const std::vector<uint8_t>& bytes);
// A "RAW " block: header then the pixel bytes as given.
std::vector<uint8_t> RawBlock(uint32_t width, uint32_t height, uint32_t kind,
                              const std::vector<uint8_t>& pixels);

}  // namespace gfxtest
