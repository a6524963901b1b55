// Draw throughput of the renderer: 10,000 alpha-blended textured 32 x 32
// quads per frame at scattered positions, reserved through the vertex batch
// into an 800 x 600 frame, inside real frames (start, draw, end and present),
// read back once at the end. Runs on whatever GL driver is present
// (llvmpipe under SDL_VIDEODRIVER=offscreen). The baseline draws the same
// frame straight through the GPU layer (one buffer, one draw, no renderer),
// so the two figures side by side show what the renderer adds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/memory_manager.h"
#include "gfx/display/display.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/render_state.h"
#include "platform/gpu/device.h"
#include "platform/window.h"
#include "renderer_bench.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kQuads = 10000, kQuadSize = 32;

struct Sprite {
  float x, y;
  uint32_t colour;
};

std::vector<Sprite> ScatteredSprites() {
  std::vector<Sprite> sprites(kQuads);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (Sprite& s : sprites) {
    s.x = static_cast<float>(next() % (kWidth - kQuadSize));
    s.y = static_cast<float>(next() % (kHeight - kQuadSize));
    s.colour = (next() & 0x00FFFFFFu) | 0x80000000u;  // half transparent
  }
  return sprites;
}

D3DTexture* SpriteTexture() {
  std::vector<uint32_t> pixels(kQuadSize * kQuadSize);
  for (int y = 0; y < kQuadSize; ++y) {
    for (int x = 0; x < kQuadSize; ++x) {
      uint8_t a = static_cast<uint8_t>(((x ^ y) & 8) ? 255 : 128);
      pixels[y * kQuadSize + x] = 0x00FFFFFFu | (static_cast<uint32_t>(a) << 24);
    }
  }
  return GR_D3D_CreateTextureFromPixels(pixels.data(), pixels.size() * 4, kQuadSize, kQuadSize, nullptr,
                                        kSurfaceRGBA8);
}

void DrawQuads(D3DTexture* texture, const std::vector<Sprite>& sprites) {
  for (const Sprite& s : sprites) {
    auto* v = reinterpret_cast<VertexTextured*>(
        GR_Batch_AllocVerts(kPrimTriangleList, texture, kVertexTextured, 6));
    const float x0 = s.x, y0 = s.y, x1 = s.x + kQuadSize, y1 = s.y + kQuadSize;
    v[0] = {0, 0, s.colour, x0, y0, 0};
    v[1] = {1, 0, s.colour, x1, y0, 0};
    v[2] = {0, 1, s.colour, x0, y1, 0};
    v[3] = {1, 0, s.colour, x1, y0, 0};
    v[4] = {1, 1, s.colour, x1, y1, 0};
    v[5] = {0, 1, s.colour, x0, y1, 0};
  }
}

void BM_AlphaBlendedQuadFrame(benchmark::State& state) {
  auto window = bench::StartRenderer(state, kWidth, kHeight);
  if (!window) return;
  D3DTexture* texture = SpriteTexture();
  const std::vector<Sprite> sprites = ScatteredSprites();
  for (auto _ : state) {
    GR_D3D_Start_Frame();
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    DrawQuads(texture, sprites);
    GR_D3D_End_Frame(true);
  }
  int w = kWidth, h = kHeight, format = 0;
  GR_D3D_Start_Frame();
  uint8_t* pixels = GR_D3D_Screen_ReadPixels(0, 0, &w, &h, &format);
  GR_D3D_End_Frame(false);
  if (pixels == nullptr) state.SkipWithError("read-back failed");
  MemoryManager_Free(pixels);
  state.counters["quads_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kQuads, benchmark::Counter::kIsRate);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  GR_D3D_FreeTexture(texture);
  GR_D3D_Finish();
}
BENCHMARK(BM_AlphaBlendedQuadFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

const char* kBaselineVs = R"(#version 450
layout(location = 0) in vec3 in_POSITION;
layout(location = 1) in vec4 in_COLOR;
layout(location = 3) in vec2 in_TEXCOORD;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  v_colour = in_COLOR;
  v_uv = in_TEXCOORD;
  gl_Position = vec4(in_POSITION.x / 400.0 - 1.0, 1.0 - in_POSITION.y / 300.0, 0.5, 1.0);
}
)";
const char* kBaselinePs = R"(#version 450
layout(binding = 0) uniform sampler2D simpleTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 out_colour;
void main() { out_colour = v_colour * texture(simpleTexture, v_uv); }
)";

void BM_BaselineGpuLayerSameFrame(benchmark::State& state) {
  platform::WindowDesc desc;
  desc.width = kWidth;
  desc.height = kHeight;
  desc.visible = false;
  std::string error;
  auto window = platform::Window::Create(desc, &error);
  gpu::Result result;
  auto device = window ? gpu::CreateDevice(gpu::Backend::kOpenGL, window.get(), &result, &error) : nullptr;
  if (!device || device->CreateSwapChain({kWidth, kHeight, false}) != gpu::Result::kOk) {
    state.SkipWithError(("no GL device: " + error).c_str());
    return;
  }
  gpu::VertexShaderHandle vs;
  gpu::PixelShaderHandle ps;
  gpu::ProgramHandle program;
  device->CreateVertexShader(kBaselineVs, &vs, &error);
  device->CreatePixelShader(kBaselinePs, &ps, &error);
  device->CreateProgram(vs, ps, &program, &error);
  const gpu::InputElement elements[] = {{"TEXCOORD", 0, gpu::ElementFormat::kFloat2, 0},
                                        {"COLOR", 0, gpu::ElementFormat::kUByte4Norm, 8},
                                        {"POSITION", 0, gpu::ElementFormat::kFloat3, 12}};
  gpu::InputLayoutHandle layout;
  device->CreateInputLayout(elements, 3, vs, &layout, &error);
  std::vector<uint32_t> pixels(kQuadSize * kQuadSize, 0x80FFFFFFu);
  gpu::TextureDesc tdesc;
  tdesc.width = tdesc.height = kQuadSize;
  gpu::TextureHandle texture;
  gpu::ShaderResourceViewHandle view;
  device->CreateTexture(tdesc, &texture);
  device->UpdateTexture(texture, 0, {0, 0, kQuadSize, kQuadSize}, pixels.data(), kQuadSize * 4);
  device->CreateShaderResourceView(texture, &view);
  gpu::SamplerDesc sdesc;
  sdesc.filter = gpu::kFilterPoint;
  gpu::SamplerStateHandle sampler;
  device->CreateSamplerState(sdesc, &sampler);
  gpu::BlendDesc bdesc;
  bdesc.target[0] = {true,
                     gpu::BlendFactor::kSrcAlpha,
                     gpu::BlendFactor::kInvSrcAlpha,
                     gpu::BlendOp::kAdd,
                     gpu::BlendFactor::kSrcAlpha,
                     gpu::BlendFactor::kInvSrcAlpha,
                     gpu::BlendOp::kAdd,
                     gpu::kWriteAll};
  gpu::BlendStateHandle blend;
  device->CreateBlendState(bdesc, &blend);
  gpu::DepthStencilDesc ddesc;
  ddesc.depth_enable = false;
  gpu::DepthStencilStateHandle depth;
  device->CreateDepthStencilState(ddesc, &depth);
  gpu::RasterizerDesc rdesc;
  rdesc.cull = gpu::CullMode::kNone;
  gpu::RasterizerStateHandle raster;
  device->CreateRasterizerState(rdesc, &raster);
  gpu::BufferDesc vdesc;
  vdesc.size = kQuads * 6 * sizeof(VertexTextured);
  vdesc.usage = gpu::BufferUsage::kDynamic;
  gpu::BufferHandle buffer;
  device->CreateBuffer(vdesc, nullptr, &buffer);
  const std::vector<Sprite> sprites = ScatteredSprites();
  gpu::RenderTargetViewHandle back = device->GetBackBufferTarget();
  const float grey[4] = {0.125f, 0.125f, 0.125f, 1.0f};
  const float zero[4] = {0, 0, 0, 0};
  for (auto _ : state) {
    device->SetRenderTargets(1, &back, {});
    device->SetViewport({0, 0, kWidth, kHeight, 0, 1});
    device->ClearRenderTarget(back, grey);
    void* mapped = nullptr;
    device->MapBuffer(buffer, gpu::MapMode::kWriteDiscard, &mapped);
    auto* v = static_cast<VertexTextured*>(mapped);
    for (const Sprite& sp : sprites) {
      const float x0 = sp.x, y0 = sp.y, x1 = sp.x + kQuadSize, y1 = sp.y + kQuadSize;
      *v++ = {0, 0, sp.colour, x0, y0, 0};
      *v++ = {1, 0, sp.colour, x1, y0, 0};
      *v++ = {0, 1, sp.colour, x0, y1, 0};
      *v++ = {1, 0, sp.colour, x1, y0, 0};
      *v++ = {1, 1, sp.colour, x1, y1, 0};
      *v++ = {0, 1, sp.colour, x0, y1, 0};
    }
    device->UnmapBuffer(buffer);
    device->SetBlendState(blend, zero, 0xFFFFFFFFu);
    device->SetDepthStencilState(depth, 0);
    device->SetRasterizerState(raster);
    device->SetSampler(0, sampler);
    device->SetShaderResource(0, view);
    device->SetProgram(program);
    device->SetInputLayout(layout);
    device->SetVertexBuffer(buffer, sizeof(VertexTextured), 0);
    device->Draw(gpu::Topology::kTriangleList, kQuads * 6, 0);
    device->Present(0);
  }
  std::vector<uint32_t> readback(kWidth * kHeight);
  device->ReadTexture(device->GetBackBuffer(), 0, {0, 0, kWidth, kHeight}, readback.data(),
                      static_cast<uint32_t>(readback.size() * 4));
  state.counters["quads_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kQuads, benchmark::Counter::kIsRate);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BaselineGpuLayerSameFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
