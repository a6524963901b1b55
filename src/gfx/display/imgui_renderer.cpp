#include "gfx/display/imgui_renderer.h"

#include <imgui.h>

#include <cstring>
#include <vector>

#include "gfx/images/texture.h"

namespace {

constexpr char kVertexShader[] = R"(#version 450 core
layout(std140, binding = 0) uniform Projection { vec4 scale_offset; };
in vec2 in_POSITION;
in vec2 in_TEXCOORD;
in vec4 in_COLOR;
out vec2 uv;
out vec4 colour;
void main() {
  uv = in_TEXCOORD;
  colour = in_COLOR;
  gl_Position = vec4(in_POSITION * scale_offset.xy + scale_offset.zw, 0.0, 1.0);
}
)";

constexpr char kPixelShader[] = R"(#version 450 core
layout(binding = 0) uniform sampler2D atlas;
in vec2 uv;
in vec4 colour;
out vec4 result;
void main() { result = colour * texture(atlas, uv); }
)";

const gpu::InputElement kLayout[] = {
    {"POSITION", 0, gpu::ElementFormat::kFloat2, offsetof(ImDrawVert, pos)},
    {"TEXCOORD", 0, gpu::ElementFormat::kFloat2, offsetof(ImDrawVert, uv)},
    {"COLOR", 0, gpu::ElementFormat::kUByte4Norm, offsetof(ImDrawVert, col)},
};

bool Ok(gpu::Result r) {
  return gpu::Succeeded(r);
}

}  // namespace

ImGuiRenderer::~ImGuiRenderer() {
  Shutdown();
}

bool ImGuiRenderer::Init(gpu::Device* device) {
  Shutdown();
  if (!device) return false;
  device_ = device;
  gpu::BlendDesc blend;
  blend.target[0].enable = true;
  blend.target[0].src = gpu::BlendFactor::kSrcAlpha;
  blend.target[0].dest = gpu::BlendFactor::kInvSrcAlpha;
  blend.target[0].src_alpha = gpu::BlendFactor::kOne;
  blend.target[0].dest_alpha = gpu::BlendFactor::kInvSrcAlpha;
  gpu::RasterizerDesc rasterizer;
  rasterizer.cull = gpu::CullMode::kNone;
  rasterizer.scissor_enable = true;
  gpu::DepthStencilDesc depth;
  depth.depth_enable = false;
  depth.depth_write = false;
  gpu::BufferDesc constants;
  constants.size = 16;
  constants.bind = gpu::kBindConstantBuffer;
  const bool made = Ok(device->CreateVertexShader(kVertexShader, &vs_, nullptr)) &&
                    Ok(device->CreatePixelShader(kPixelShader, &ps_, nullptr)) &&
                    Ok(device->CreateProgram(vs_, ps_, &program_, nullptr)) &&
                    Ok(device->CreateInputLayout(kLayout, 3, vs_, &layout_, nullptr)) &&
                    Ok(device->CreateBlendState(blend, &blend_)) &&
                    Ok(device->CreateRasterizerState(rasterizer, &rasterizer_)) &&
                    Ok(device->CreateDepthStencilState(depth, &depth_)) &&
                    Ok(device->CreateSamplerState(gpu::SamplerDesc{}, &sampler_)) &&
                    Ok(device->CreateBuffer(constants, nullptr, &constants_)) && MakeFontTexture();
  if (!made) Shutdown();
  return made;
}

bool ImGuiRenderer::MakeFontTexture() {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  gpu::TextureDesc desc;
  desc.width = width;
  desc.height = height;
  if (!Ok(device_->CreateTexture(desc, &font_)) ||
      !Ok(device_->UpdateTexture(font_, 0, gpu::Rect{0, 0, width, height}, pixels,
                                 static_cast<uint32_t>(width) * 4)) ||
      !Ok(device_->CreateShaderResourceView(font_, &fontView_))) {
    return false;
  }
  ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(fontView_.value)));
  return true;
}

bool ImGuiRenderer::ReserveVertices(uint32_t bytes) {
  if (bytes <= vertexCapacity_) return true;
  if (vertices_) device_->DestroyBuffer(vertices_);
  vertices_ = {};
  vertexCapacity_ = 0;
  gpu::BufferDesc desc;
  desc.size = bytes + bytes / 2;
  desc.usage = gpu::BufferUsage::kDynamic;
  if (!Ok(device_->CreateBuffer(desc, nullptr, &vertices_))) return false;
  vertexCapacity_ = desc.size;
  return true;
}

void ImGuiRenderer::Render(const ImDrawData* data, gpu::RenderTargetViewHandle target, int width,
                           int height) {
  if (!device_ || !data || width <= 0 || height <= 0) return;
  // Its triangles go over the window, which may hold the application
  // surface's pixels.
  GR_D3D_AppSurfaceToOwn();
  // Every command's triangles, unindexed, one after another.
  std::vector<ImDrawVert> flat;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        flat.push_back(list->VtxBuffer[static_cast<int>(
            cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)])]);
      }
    }
  }
  const auto bytes = static_cast<uint32_t>(flat.size() * sizeof(ImDrawVert));
  if (flat.empty() || !ReserveVertices(bytes)) return;
  void* mapped = nullptr;
  if (!Ok(device_->MapBuffer(vertices_, gpu::MapMode::kWriteDiscard, &mapped))) return;
  std::memcpy(mapped, flat.data(), bytes);
  device_->UnmapBuffer(vertices_);
  const ImVec2 origin = data->DisplayPos;
  const float projection[4] = {2.0f / data->DisplaySize.x, -2.0f / data->DisplaySize.y,
                               -1.0f - origin.x * 2.0f / data->DisplaySize.x,
                               1.0f + origin.y * 2.0f / data->DisplaySize.y};
  device_->UpdateBuffer(constants_, 0, projection, sizeof projection);
  const float factor[4] = {0, 0, 0, 0};
  device_->SetRenderTargets(1, &target, {});
  device_->SetViewport(gpu::Viewport{0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1});
  device_->SetBlendState(blend_, factor, 0xFFFFFFFF);
  device_->SetDepthStencilState(depth_, 0);
  device_->SetRasterizerState(rasterizer_);
  device_->SetProgram(program_);
  device_->SetInputLayout(layout_);
  device_->SetVertexBuffer(vertices_, sizeof(ImDrawVert), 0);
  device_->SetConstantBuffer(gpu::ShaderStage::kVertex, 0, constants_);
  device_->SetSampler(0, sampler_);
  uint32_t first = 0;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    for (const ImDrawCmd& cmd : data->CmdLists[n]->CmdBuffer) {
      gpu::ShaderResourceViewHandle view;
      view.value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cmd.TextureId));
      device_->SetShaderResource(0, view);
      device_->SetScissorRect(gpu::Rect{
          static_cast<int32_t>(cmd.ClipRect.x - origin.x), static_cast<int32_t>(cmd.ClipRect.y - origin.y),
          static_cast<int32_t>(cmd.ClipRect.z - origin.x), static_cast<int32_t>(cmd.ClipRect.w - origin.y)});
      device_->Draw(gpu::Topology::kTriangleList, cmd.ElemCount, first);
      first += cmd.ElemCount;
    }
  }
}

void ImGuiRenderer::Shutdown() {
  if (!device_) return;
  if (vertices_) device_->DestroyBuffer(vertices_);
  if (constants_) device_->DestroyBuffer(constants_);
  if (fontView_) device_->DestroyView(fontView_);
  if (font_) device_->DestroyTexture(font_);
  if (sampler_) device_->DestroyState(sampler_);
  if (depth_) device_->DestroyState(depth_);
  if (rasterizer_) device_->DestroyState(rasterizer_);
  if (blend_) device_->DestroyState(blend_);
  if (layout_) device_->DestroyInputLayout(layout_);
  if (program_) device_->DestroyProgram(program_);
  if (ps_) device_->DestroyShader(ps_);
  if (vs_) device_->DestroyShader(vs_);
  *this = ImGuiRenderer();
}
