#pragma once
// A frame of many small textured quads drawn as one triangle list: the test
// and the benchmark share it.
#include <cstdint>
#include <cstring>
#include <string>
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

namespace quad_batch_detail {

inline const char* kTexturedVs = R"(#version 450
in vec2 in_TEXCOORD;
in vec4 in_COLOR;
in vec3 in_POSITION;
out vec2 v_uv;
out vec4 v_color;
void main() { v_uv = in_TEXCOORD; v_color = in_COLOR; gl_Position = vec4(in_POSITION, 1.0); }
)";
inline const char* kTexturedPs = R"(#version 450
layout(binding = 0) uniform sampler2D tq_BaseTexture;
in vec2 v_uv;
in vec4 v_color;
out vec4 out_color;
void main() { out_color = texture(tq_BaseTexture, v_uv) * v_color; }
)";

inline void AddQuad(std::vector<TexturedVertex>* out, float left, float top, float right, float bottom) {
  const uint32_t white = 0xFFFFFFFF;
  const TexturedVertex tl{0, 0, white, left, top, 0}, tr{1, 0, white, right, top, 0};
  const TexturedVertex bl{0, 1, white, left, bottom, 0}, br{1, 1, white, right, bottom, 0};
  for (const TexturedVertex& v : {tl, tr, bl, bl, tr, br}) out->push_back(v);
}

}  // namespace quad_batch_detail

inline bool QuadBatch::Init(gpu::Device* device, int columns, int rows, std::string* error) {
  device_ = device;
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < columns; ++col)
      quad_batch_detail::AddQuad(&vertices_, -1.0f + 2.0f * col / columns, 1.0f - 2.0f * row / rows,
                                 -1.0f + 2.0f * (col + 1) / columns, 1.0f - 2.0f * (row + 1) / rows);
  auto ok = [&](gpu::Result r, const char* what) {
    if (gpu::Succeeded(r)) return true;
    if (error && error->empty()) *error = std::string(what) + ": " + gpu::ResultName(r);
    return false;
  };
  if (!ok(device->CreateVertexShader(quad_batch_detail::kTexturedVs, &vs_, error), "vertex shader") ||
      !ok(device->CreatePixelShader(quad_batch_detail::kTexturedPs, &ps_, error), "pixel shader") ||
      !ok(device->CreateProgram(vs_, ps_, &program_, error), "program"))
    return false;
  const gpu::InputElement elements[] = {
      {"TEXCOORD", 0, gpu::ElementFormat::kFloat2, 0},
      {"COLOR", 0, gpu::ElementFormat::kUByte4Norm, 8},
      {"POSITION", 0, gpu::ElementFormat::kFloat3, 12},
  };
  gpu::TextureDesc desc;
  desc.width = desc.height = 2;
  const uint32_t texels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
  gpu::SamplerDesc point;
  point.filter = gpu::kFilterPoint;
  gpu::BufferDesc vb;
  vb.size = static_cast<uint32_t>(vertices_.size() * sizeof(TexturedVertex));
  vb.usage = gpu::BufferUsage::kDynamic;
  return ok(device->CreateInputLayout(elements, 3, vs_, &layout_, error), "layout") &&
         ok(device->CreateTexture(desc, &texture_), "texture") &&
         ok(device->UpdateTexture(texture_, 0, {0, 0, 2, 2}, texels, 8), "texels") &&
         ok(device->CreateShaderResourceView(texture_, &view_), "view") &&
         ok(device->CreateSamplerState(point, &sampler_), "sampler") &&
         ok(device->CreateBuffer(vb, nullptr, &buffer_), "vertex buffer");
}

inline void QuadBatch::Draw() {
  void* data = nullptr;
  if (device_->MapBuffer(buffer_, gpu::MapMode::kWriteDiscard, &data) != gpu::Result::kOk) return;
  std::memcpy(data, vertices_.data(), vertices_.size() * sizeof(TexturedVertex));
  device_->UnmapBuffer(buffer_);
  device_->SetProgram(program_);
  device_->SetInputLayout(layout_);
  device_->SetShaderResource(0, view_);
  device_->SetSampler(0, sampler_);
  device_->SetVertexBuffer(buffer_, sizeof(TexturedVertex), 0);
  device_->Draw(gpu::Topology::kTriangleList, vertex_count(), 0);
}

inline void QuadBatch::Release() {
  device_->DestroyBuffer(buffer_);
  device_->DestroyState(sampler_);
  device_->DestroyView(view_);
  device_->DestroyTexture(texture_);
  device_->DestroyInputLayout(layout_);
  device_->DestroyProgram(program_);
  device_->DestroyShader(ps_);
  device_->DestroyShader(vs_);
}

}  // namespace gputest
