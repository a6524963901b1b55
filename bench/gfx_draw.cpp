// Draw throughput of the renderer: 10,000 alpha-blended textured 32 x 32
// quads per frame at scattered positions, reserved through the vertex batch
// into an 800 x 600 frame, inside real frames (start, draw, end and present),
// read back once at the end. Runs on whatever GL driver is present
// (llvmpipe under SDL_VIDEODRIVER=offscreen).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "gfx/batch.h"
#include "gfx/display.h"
#include "gfx/render_state.h"
#include "gfx/texture.h"
#include "platform/window.h"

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
    auto* v = reinterpret_cast<VertexTextured*>(GR_Batch_AllocVerts(kPrimTriangleList, texture, kVertexTextured, 6));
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
  platform::WindowDesc desc;
  desc.width = kWidth;
  desc.height = kHeight;
  desc.visible = false;
  std::string error;
  auto window = platform::Window::Create(desc, &error);
  if (!window || !GR_D3D_Init(window.get(), kWidth, kHeight, 0) || GR_D3D_Device() == nullptr) {
    state.SkipWithError(("no GL device: " + error).c_str());
    return;
  }
  g_Display.timing_method = TimingMethod::kSleep;  // no pacing: as fast as it draws
  g_Display.vsync = false;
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
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  GR_D3D_FreeTexture(texture);
  GR_D3D_Finish();
}
BENCHMARK(BM_AlphaBlendedQuadFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
