#pragma once
// A frame of many small textured quads drawn as one triangle list: the test
// and the benchmark share it.
#include <cstdint>
#include <vector>

#include "platform/gpu/device.h"

namespace gputest {

// u, v, colour, x, y, z: the renderer's 24-byte textured vertex.
struct TexturedVertex {
  float u, v;
  uint32_t rgba;
  float x, y, z;
};

class QuadBatch {
 public:
  // Makes the shaders, a 2 x 2 texture (red, green / blue, white), a point
  // sampler and a vertex buffer for `columns` x `rows` quads filling clip space.
  bool Init(gpu::Device* device, int columns, int rows, std::string* error);
  void Release();
  // Rewrites the vertices (as a renderer's batch does every frame) and draws
  // them all with one draw call into the bound targets.
  void Draw();
  uint32_t vertex_count() const { return static_cast<uint32_t>(vertices_.size()); }

 private:
  gpu::Device* device_ = nullptr;
  std::vector<TexturedVertex> vertices_;
  gpu::VertexShaderHandle vs_;
  gpu::PixelShaderHandle ps_;
  gpu::ProgramHandle program_;
  gpu::InputLayoutHandle layout_;
  gpu::TextureHandle texture_;
  gpu::ShaderResourceViewHandle view_;
  gpu::SamplerStateHandle sampler_;
  gpu::BufferHandle buffer_;
};

}  // namespace gputest
