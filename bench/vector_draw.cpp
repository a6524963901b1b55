// Vector sprite drawing: 200 instances a frame of a 512-triangle disc with
// an anti-aliased rim (512 fringe quads), at scattered positions, scales and
// angles, in real frames on an 800 x 600 window (llvmpipe under
// SDL_VIDEODRIVER=offscreen). The baseline writes the same number of
// triangles, already transformed and coloured, straight into the vertex
// batch, so the two figures side by side show what the vector draw adds
// (vertex transforms, fringe widening, colour transforms, states).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite.h"
#include "draw/textures/texture_table.h"
#include "gfx/pipeline/batch.h"
#include "renderer_bench.h"
#include "shell/writer/assets/vector_data.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kInstances = 200, kRim = 512;

std::vector<uint8_t> DiscData() {
  datafile::VectorSubshapeDef disc;
  disc.fillStyle = 0;
  disc.v.push_back({0, 0});
  for (int i = 0; i < kRim; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kRim;
    disc.v.push_back({640 * std::cos(a), 640 * std::sin(a)});
    disc.av.push_back({std::cos(a), std::sin(a)});
  }
  disc.av.insert(disc.av.begin(), datafile::VectorXY{0, 0});
  for (int i = 0; i < kRim; ++i) {
    const int a = 1 + i, b = 1 + (i + 1) % kRim;
    disc.t.insert(disc.t.end(), {0, a, b});
    disc.ae.insert(disc.ae.end(), {a, b});
  }
  datafile::VectorObjectDef shape;
  datafile::VectorFillDef fill;
  fill.colour = 0xFF3080E0u;
  shape.groups.push_back({{fill}, {}, {disc}});
  datafile::VectorShapeDef d;
  d.objects = {shape};
  d.bounds = {-32, 32, -32, 32};
  datafile::VectorInstanceDef in;
  d.frames = {{{-32, 32, -32, 32}, {in}}};
  return datafile::VectorShapeBytes(d);
}

struct Placement {
  float x, y, scale, angle;
};

std::vector<Placement> Scattered() {
  std::vector<Placement> out(kInstances);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (Placement& p : out) {
    p.x = static_cast<float>(next() % kWidth);
    p.y = static_cast<float>(next() % kHeight);
    p.scale = 0.5f + static_cast<float>(next() % 100) / 50.0f;
    p.angle = static_cast<float>(next() % 360);
  }
  return out;
}

void Rates(benchmark::State& state) {
  const double triangles = static_cast<double>(kInstances) * kRim * 3;  // fill plus two per fringe quad
  state.counters["triangles_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * triangles, benchmark::Counter::kIsRate);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_VectorDiscFrame(benchmark::State& state) {
  auto window = bench::StartRenderer(state, kWidth, kHeight);
  if (!window) return;
  const std::vector<uint8_t> data = DiscData();
  CSprite sprite;
  if (!sprite.LoadVectorShapes(data.data(), data.size(), 0, 0)) {
    state.SkipWithError("the disc did not load");
    return;
  }
  SwfAntiAliasEnabled = true;
  const std::vector<Placement> places = Scattered();
  for (auto _ : state) {
    GR_D3D_Start_Frame();
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    for (const Placement& p : places)
      sprite.DrawVector(0, 0, 0, p.x, p.y, p.scale, p.scale, p.angle, 0xFFFFFF, 1);
    GR_D3D_End_Frame(true);
  }
  Rates(state);
  sprite.Free();
  GR_D3D_Finish();
}
BENCHMARK(BM_VectorDiscFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_BaselinePretransformedTriangles(benchmark::State& state) {
  auto window = bench::StartRenderer(state, kWidth, kHeight);
  if (!window) return;
  // The discs' triangles, fringes as plain triangles, laid out once.
  std::vector<VertexColour> frame;
  for (const Placement& p : Scattered()) {
    const float r = 32 * p.scale;
    for (int i = 0; i < kRim; ++i) {
      const float a0 = 6.2831853f * static_cast<float>(i) / kRim,
                  a1 = 6.2831853f * static_cast<float>(i + 1) / kRim;
      const VertexColour c{p.x, p.y, 0, 0xFFE08030u};
      const VertexColour v0{p.x + r * std::cos(a0), p.y + r * std::sin(a0), 0, 0xFFE08030u};
      const VertexColour v1{p.x + r * std::cos(a1), p.y + r * std::sin(a1), 0, 0xFFE08030u};
      const VertexColour o0{v0.x + std::cos(a0), v0.y + std::sin(a0), 0, 0x00E08030u};
      const VertexColour o1{v1.x + std::cos(a1), v1.y + std::sin(a1), 0, 0x00E08030u};
      frame.insert(frame.end(), {v0, v1, o0, o0, v1, o1, c, v0, v1});
    }
  }
  for (auto _ : state) {
    GR_D3D_Start_Frame();
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    for (size_t at = 0; at < frame.size(); at += kRim * 9) {
      // Written in the chunks the vector draw uses.
      for (size_t k = at; k < at + kRim * 9; k += 2730 * 3) {
        const size_t n = std::min<size_t>(2730 * 3, at + kRim * 9 - k);
        auto* v = reinterpret_cast<VertexColour*>(
            GR_Batch_AllocVerts(kPrimTriangleList, nullptr, kVertexColour, static_cast<int>(n)));
        for (size_t i = 0; i < n; ++i) v[i] = frame[k + i];
      }
    }
    GR_D3D_End_Frame(true);
  }
  Rates(state);
  GR_D3D_Finish();
}
BENCHMARK(BM_BaselinePretransformedTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
