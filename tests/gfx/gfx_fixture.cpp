#include "gfx_fixture.h"

#include <cstring>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture_page.h"
#include "platform/gpu/device.h"

namespace gfxtest {

namespace {
std::string* g_sink = nullptr;
}

LogCapture::LogCapture() {
  g_sink = &text_;
  Console_SetOutputCallback([](const char* text) {
    if (g_sink) *g_sink += text;
  });
}

LogCapture::~LogCapture() {
  Console_SetOutputCallback(nullptr);
  g_sink = nullptr;
}

size_t LogCapture::Count(const std::string& piece) const {
  size_t n = 0;
  for (size_t at = text_.find(piece); at != std::string::npos; at = text_.find(piece, at + 1)) ++n;
  return n;
}

void GfxTest::SetUp() {
  g_Display = DisplayState{};
}

void GfxTest::PresentUntilTheWindowIsKnown() {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(GR_D3D_Start_Frame());
    ASSERT_TRUE(GR_D3D_End_Frame(true));
  }
}

void GfxTest::Start(int width, int height, uint32_t flags) {
  if (backend_ == gpu::Backend::kOpenGL) {
    platform::WindowDesc desc;
    desc.width = width;
    desc.height = height;
    desc.visible = false;
    std::string error;
    window_ = platform::Window::Create(desc, &error);
    ASSERT_NE(window_, nullptr) << error;
  }
  GR_D3D_SetBackend(backend_);
  ASSERT_TRUE(GR_D3D_Init(window_.get(), width, height, flags));
  ASSERT_NE(GR_D3D_Device(), nullptr);
  GR_Texture_DisplayStarted();
}

void GfxTest::TearDown() {
  GR_Texture_DisplayFinishing();
  GR_D3D_Finish();
  window_.reset();
  GR_D3D_SetBackend(gpu::Backend::kOpenGL);
  g_Display = DisplayState{};
}

void GfxTest::Rect(float x0, float y0, float x1, float y1, uint32_t colour) {
  auto* v =
      reinterpret_cast<VertexColour*>(GR_Batch_AllocVerts(kPrimTriangleList, nullptr, kVertexColour, 6));
  const float xs[6] = {x0, x1, x0, x1, x1, x0}, ys[6] = {y0, y0, y1, y0, y1, y1};
  for (int i = 0; i < 6; ++i) v[i] = {xs[i], ys[i], 0.0f, colour};
}

void GfxTest::TexturedRect(D3DTexture* texture, float x0, float y0, float x1, float y1, uint32_t colour) {
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  const uint32_t colours[4] = {colour, colour, colour, colour};
  GR_Batch_WriteQuad(texture, xs, ys, 0.0f, 0, 0, 1, 1, colours);
}

std::vector<uint32_t> GfxTest::Read(D3DTexture* texture) {
  std::vector<uint32_t> out(static_cast<size_t>(texture->width) * texture->height);
  uint8_t* block = GR_Texture_ReadPixels(texture, 0, 0, texture->width, texture->height);
  EXPECT_NE(block, nullptr);
  if (block) std::memcpy(out.data(), block, out.size() * 4);
  MemoryManager_Free(block);
  return out;
}

uint32_t GfxTest::ScreenPixel(int x, int y) {
  uint32_t value = 0;
  uint8_t* block = GR_Texture_ReadPixels(GR_D3D_ScreenTexture(), x, y, 1, 1);
  EXPECT_NE(block, nullptr);
  if (block) std::memcpy(&value, block, 4);
  MemoryManager_Free(block);
  return value;
}

std::vector<uint32_t> GfxTest::ReadBackBuffer() {
  gpu::Device* device = GR_D3D_Device();
  gpu::TextureHandle back = device->GetBackBuffer();
  const gpu::TextureDesc* desc = device->GetTextureDesc(back);
  std::vector<uint32_t> out(static_cast<size_t>(desc->width) * desc->height);
  EXPECT_EQ(device->ReadTexture(back, 0, {0, 0, desc->width, desc->height}, out.data(),
                                static_cast<uint32_t>(out.size() * 4)),
            gpu::Result::kOk);
  return out;
}

uint8_t* OwnedCopy(const std::vector<uint8_t>& bytes) {
  auto* p = static_cast<uint8_t*>(KK_MALLOC(bytes.size()));
  std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

std::vector<uint8_t> RawBlock(uint32_t width, uint32_t height, uint32_t kind,
                              const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out = {'R', 'A', 'W', ' '};
  for (uint32_t v : {width, height, kind}) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

void ScreenRenderer::Up(int side) {
  GfxTest::SetUp();
  GR_Texture_FreeTable();
  Start(side, side);
  ASSERT_TRUE(GR_D3D_Start_Frame());
  GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, 0, 7);
}

void ScreenRenderer::Down() {
  GR_Batch_Flush();
  GR_Texture_FreeAll();
  TPageEntry_ForgetAll();
  GfxTest::TearDown();
}

std::vector<uint32_t> ScreenRenderer::Screen() {
  GR_Batch_Flush();
  return Read(GR_D3D_ScreenTexture());
}

}  // namespace gfxtest
