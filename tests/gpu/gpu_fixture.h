#pragma once
// A small window with an OpenGL device and a 64 x 64 RGBA8 target, and the
// shaders most GPU tests draw with.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/window.h"

namespace gputest {

// Where a test draws: a texture, or the back buffer of a swap chain of the
// window's size (the window's own framebuffer, whose rows GL counts from the
// bottom).
enum class Target { kTexture, kBackBuffer };
inline const char* TargetName(const ::testing::TestParamInfo<Target>& info) {
  return info.param == Target::kTexture ? "Texture" : "BackBuffer";
}

// Position and colour, the colour as bytes red, green, blue, alpha.
struct ColorVertex {
  float x, y, z;
  uint32_t rgba;
};

constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return r | (g << 8) | (b << 16) | (static_cast<uint32_t>(a) << 24);
}

inline const char* kColorVs = R"(#version 450
in vec3 in_POSITION;
in vec4 in_COLOR;
out vec4 v_color;
void main() { v_color = in_COLOR; gl_Position = vec4(in_POSITION, 1.0); }
)";
inline const char* kColorPs = R"(#version 450
in vec4 v_color;
out vec4 out_color;
void main() { out_color = v_color; }
)";

class GlFixture : public ::testing::Test {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override;
  void TearDown() override;
  // The target, colour program, layout and vertex buffer on device_.
  void MakeDeviceObjects();
  // Makes the window's swap chain and its back buffer the target.
  void TargetTheBackBuffer();
  // Presents as often as the device looks at whether a window of two
  // buffers keeps its pixels across a swap (before that it offers no depth
  // with the back buffer).
  void PresentUntilTheWindowIsKnown();

  // A program from two sources; fails the test when either is refused.
  gpu::ProgramHandle MakeProgram(const char* vs, const char* ps, gpu::VertexShaderHandle* vs_out = nullptr);
  // Draws coloured vertices into the current targets with the colour program.
  // With `program` given (one reading the colour layout), it draws instead of
  // the plain colour program.
  void DrawColored(const std::vector<ColorVertex>& vertices,
                   gpu::Topology topology = gpu::Topology::kTriangleList, gpu::ProgramHandle program = {});
  // Binds `target_` with a full viewport, clears it to `rgba`.
  void BindTarget(uint32_t clear_rgba = Rgba(0, 0, 0, 255));
  uint32_t Pixel(int x, int y) { return PixelOf(target_, x, y); }
  uint32_t PixelOf(gpu::TextureHandle texture, int x, int y);
  std::vector<uint32_t> ReadAll(gpu::TextureHandle texture, int width, int height);

  std::unique_ptr<platform::Window> window_;
  std::unique_ptr<gpu::Device> device_;
  gpu::TextureHandle target_;
  gpu::RenderTargetViewHandle target_view_;
  gpu::VertexShaderHandle color_vs_;
  gpu::ProgramHandle color_program_;
  gpu::InputLayoutHandle color_layout_;
  gpu::BufferHandle scratch_vb_;
};

std::unique_ptr<platform::Window> SmallWindow(int size);

}  // namespace gputest
