#pragma once
// Draws Dear ImGui's draw lists through the GPU layer: one font-atlas
// texture, one growing vertex buffer (indices are expanded, since the layer
// draws unindexed), alpha blending and a scissor rectangle per command. The
// in-window dialogs use it.
#include "platform/gpu/device.h"

struct ImDrawData;

class ImGuiRenderer {
 public:
  ~ImGuiRenderer();
  // Makes the shaders, states and the font texture of the current ImGui
  // context; false (nothing kept) when any of them cannot be made.
  bool Init(gpu::Device* device);
  // Draws onto the target, which is width x height pixels.
  void Render(const ImDrawData* data, gpu::RenderTargetViewHandle target, int width, int height);
  void Shutdown();

 private:
  bool MakeFontTexture();
  bool ReserveVertices(uint32_t bytes);

  gpu::Device* device_ = nullptr;
  gpu::ProgramHandle program_;
  gpu::VertexShaderHandle vs_;
  gpu::PixelShaderHandle ps_;
  gpu::InputLayoutHandle layout_;
  gpu::BlendStateHandle blend_;
  gpu::RasterizerStateHandle rasterizer_;
  gpu::DepthStencilStateHandle depth_;
  gpu::SamplerStateHandle sampler_;
  gpu::TextureHandle font_;
  gpu::ShaderResourceViewHandle fontView_;
  gpu::BufferHandle vertices_, constants_;
  uint32_t vertexCapacity_ = 0;
};
