// Sprite throughput of the bunny-field kind: 10,000 sprites of a 26 x 37
// frame on a texture page, moved, scaled and rotated every frame, drawn
// through CSprite::Draw into the 800 x 600 screen texture inside real frames
// (start, clear, draw, end and present). The baseline moves the same sprites
// and writes the same rotated quads straight into the vertex batch, so the two
// figures side by side show what the sprite path adds. Runs on whatever GL
// driver is present (llvmpipe under SDL_VIDEODRIVER=offscreen).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "platform/window.h"
#include "renderer_bench.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kSprites = 10000, kFrameW = 26, kFrameH = 37, kPage = 64;

struct Bunny {
  float x, y, dx, dy, scale, angle, spin;
};

std::vector<Bunny> Field() {
  std::vector<Bunny> field(kSprites);
  uint32_t seed = 2024;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (Bunny& b : field) {
    b.x = static_cast<float>(next() % kWidth);
    b.y = static_cast<float>(next() % kHeight);
    b.dx = static_cast<float>(next() % 200) / 50.0f - 2.0f;
    b.dy = static_cast<float>(next() % 200) / 50.0f - 2.0f;
    b.scale = 0.5f + static_cast<float>(next() % 100) / 100.0f;
    b.angle = static_cast<float>(next() % 360);
    b.spin = static_cast<float>(next() % 100) / 20.0f - 2.5f;
  }
  return field;
}

void Step(std::vector<Bunny>& field) {
  for (Bunny& b : field) {
    b.x += b.dx;
    b.y += b.dy;
    if (b.x < 0 || b.x > kWidth) b.dx = -b.dx;
    if (b.y < 0 || b.y > kHeight) b.dy = -b.dy;
    b.angle += b.spin;
    b.scale = 0.5f + std::fabs(std::sin(b.angle * 0.01f));
  }
}

// The frame on a 64 x 64 page at (8, 4), half transparent at its edges.
int MakePage() {
  std::vector<uint32_t> pixels(kPage * kPage, 0);
  for (int y = 4; y < 4 + kFrameH; ++y) {
    for (int x = 8; x < 8 + kFrameW; ++x) {
      const bool edge = x == 8 || y == 4 || x == 7 + kFrameW || y == 3 + kFrameH;
      pixels[static_cast<size_t>(y * kPage + x)] = edge ? 0x80FFFFFFu : 0xFFFFC0C0u;
    }
  }
  return GR_Texture_Create(kPage, kPage, pixels.data(), pixels.size() * 4, kSurfaceRGBA8);
}

struct Scene {
  std::unique_ptr<platform::Window> window;
  int texture = -1;
  TPageEntry page{8, 4, kFrameW, kFrameH, 0, 0, kFrameW, kFrameH, kFrameW, kFrameH, 0};
  bool ok = false;

  explicit Scene(benchmark::State& state) {
    window = bench::StartRenderer(state, kWidth, kHeight);
    if (!window) return;
    texture = MakePage();
    page.texture = static_cast<int16_t>(texture);
    ok = texture >= 0;
    if (!ok) state.SkipWithError("no texture");
  }
  ~Scene() {
    GR_Texture_FreeAll();
    GR_D3D_Finish();
  }
};

void Report(benchmark::State& state) {
  state.counters["sprites_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSprites, benchmark::Counter::kIsRate);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SpriteDrawFrame(benchmark::State& state) {
  Scene scene(state);
  if (!scene.ok) return;
  Sprite_ResetTable();
  CSprite* sprite = Sprite_Get(Sprite_CreateEmpty());
  sprite->tpes.push_back(&scene.page);
  sprite->hasTPEList = true;
  sprite->frameCount = 1;
  sprite->width = kFrameW;
  sprite->height = kFrameH;
  sprite->originX = kFrameW / 2;
  sprite->originY = kFrameH / 2;
  sprite->ComputeCullRadius();
  std::vector<Bunny> field = Field();
  for (auto _ : state) {
    Step(field);
    GR_D3D_Start_Frame();
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    for (const Bunny& b : field) sprite->Draw(0, b.x, b.y, b.scale, b.scale, b.angle, 0xFFFFFF, 1);
    GR_D3D_End_Frame(true);
  }
  Report(state);
  Sprite_FreeAll();
}
BENCHMARK(BM_SpriteDrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The same quads written by hand: no culling, no frame lookup, no drawer.
void BM_BaselinePlainBatchFrame(benchmark::State& state) {
  Scene scene(state);
  if (!scene.ok) return;
  TextureEntry* e = GR_Texture_Get(scene.texture, false, false, false, true);
  const float u0 = 8.0f / kPage, v0 = 4.0f / kPage, u1 = (8.0f + kFrameW) / kPage,
              v1 = (4.0f + kFrameH) / kPage;
  std::vector<Bunny> field = Field();
  for (auto _ : state) {
    Step(field);
    GR_D3D_Start_Frame();
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    for (const Bunny& b : field) {
      const float a = b.angle * 3.1415927f / 180.0f, c = std::cos(a), s = std::sin(a);
      const float l = -kFrameW / 2 * b.scale, t = -kFrameH / 2 * b.scale;
      const float r = l + kFrameW * b.scale, bo = t + kFrameH * b.scale;
      auto px = [&](float x, float y) { return b.x + x * c + y * s; };
      auto py = [&](float x, float y) { return b.y - x * s + y * c; };
      auto* v = reinterpret_cast<VertexTextured*>(
          GR_Batch_AllocVerts(kPrimTriangleList, e->texture, kVertexTextured, 6));
      v[0] = {u0, v0, 0xFFFFFFFFu, px(l, t), py(l, t), 0};
      v[1] = {u1, v0, 0xFFFFFFFFu, px(r, t), py(r, t), 0};
      v[2] = {u1, v1, 0xFFFFFFFFu, px(r, bo), py(r, bo), 0};
      v[3] = v[2];
      v[4] = {u0, v1, 0xFFFFFFFFu, px(l, bo), py(l, bo), 0};
      v[5] = v[0];
    }
    GR_D3D_End_Frame(true);
  }
  Report(state);
}
BENCHMARK(BM_BaselinePlainBatchFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
