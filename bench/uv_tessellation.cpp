// UV tessellation of a generated mesh of 20,000 triangles whose texture
// coordinates span 8 x 8 unit cells (a quad is 0.08 of a cell, every row set
// off by a different fraction so that cell lines fall across triangles): the
// library's script on a real buffer, beside a plain C++ loop that clips every
// triangle against the cells it covers (Sutherland-Hodgman on the eleven
// vertex floats) and writes each piece as a fan. `vs_plain` is the script's
// time over the loop's (median of paired batches, vs_plain.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "game/model/model_scripts.h"
#include "io/buffers/buffer_table.h"
#include "vs_plain.h"

namespace {

constexpr int kFloats = 11;
constexpr int kSide = 100;  // 100 x 100 quads, two triangles each

std::vector<float> MakeMesh() {
  std::vector<float> out;
  auto vertex = [&](int i, int j) {
    const float u = 0.013f + i * 8.0f / kSide * 0.99f, v = 0.029f + j * 8.0f / kSide * 0.99f;
    const float f[kFloats] = {i * 0.5f, j * 0.5f, 0, 0, 0, 1, u * 1.0f + 0.17f * (j % 3), v, 0, 0, 0};
    out.insert(out.end(), f, f + kFloats);
  };
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) {
      vertex(i, j), vertex(i + 1, j), vertex(i, j + 1);
      vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1);
    }
  return out;
}

const std::vector<float>& Mesh() {
  static const std::vector<float> mesh = MakeMesh();
  return mesh;
}

// ---- The plain loop -----------------------------------------------------

using Vert = std::array<float, kFloats>;

Vert Lerp(const Vert& a, const Vert& b, float t) {
  Vert r;
  for (int k = 0; k < kFloats; ++k) r[k] = a[k] + (b[k] - a[k]) * t;
  return r;
}

// Keeps the part of the polygon where sign * (vertex[axis] - edge) >= 0.
void Clip(std::vector<Vert>& poly, std::vector<Vert>& scratch, int axis, float edge, float sign) {
  scratch.clear();
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vert& p = poly[i];
    const Vert& q = poly[(i + 1) % poly.size()];
    const float dp = sign * (p[axis] - edge), dq = sign * (q[axis] - edge);
    if (dp >= 0) scratch.push_back(p);
    if ((dp >= 0) != (dq >= 0)) scratch.push_back(Lerp(p, q, dp / (dp - dq)));
  }
  poly.swap(scratch);
}

void PlainTessellate(const std::vector<float>& in, std::vector<float>* out) {
  out->clear();
  std::vector<Vert> poly, scratch;
  for (size_t t = 0; t + 3 * kFloats <= in.size(); t += 3 * kFloats) {
    Vert c[3];
    for (int k = 0; k < 3; ++k) std::memcpy(c[k].data(), &in[t + k * kFloats], sizeof(Vert));
    const float minU = std::floor(std::min({c[0][6], c[1][6], c[2][6]}));
    const float minV = std::floor(std::min({c[0][7], c[1][7], c[2][7]}));
    const float maxU = std::ceil(std::max({c[0][6], c[1][6], c[2][6]}));
    const float maxV = std::ceil(std::max({c[0][7], c[1][7], c[2][7]}));
    for (float x = minU; x < maxU; x += 1) {
      for (float y = minV; y < maxV; y += 1) {
        poly.assign(c, c + 3);
        Clip(poly, scratch, 6, x, 1);
        Clip(poly, scratch, 6, x + 1, -1);
        Clip(poly, scratch, 7, y, 1);
        Clip(poly, scratch, 7, y + 1, -1);
        for (size_t k = 2; k < poly.size(); ++k) {
          for (const Vert* v : {&poly[0], &poly[k - 1], &poly[k]}) {
            Vert w = *v;
            w[6] -= x;
            w[7] -= y;
            out->insert(out->end(), w.begin(), w.end());
          }
        }
      }
    }
  }
}

// ---- The library ----------------------------------------------------------

struct Library {
  int32_t part = Buffer_Create(static_cast<int32_t>(Mesh().size() * sizeof(float)), buffer_grow, 1);
  void Reset() const {
    IBuffer* b = Buffer_Get(part);
    const auto bytes = static_cast<int32_t>(Mesh().size() * sizeof(float));
    b->Resize(bytes);
    std::memcpy(b->data, Mesh().data(), static_cast<size_t>(bytes));
    b->usedSize = bytes;
  }
  void Tessellate() const {
    RValue arg(static_cast<double>(part));
    RValue* args[1] = {&arg};
    RValue result;
    tql_Script_mbuff_tesselate_uvs(nullptr, nullptr, result, 1, args);
  }
};

void BM_TessellateScript(benchmark::State& state) {
  static Library library;
  // Each round starts from the generated mesh again: the copy back (about
  // 0.5 ms) is timed with the cut, as in the paired batches.
  for (auto _ : state) {
    library.Reset();
    library.Tessellate();
  }
  state.counters["triangles_out"] = Buffer_Get(library.part)->size / (3.0 * kFloats * 4);
  std::vector<float> plain;
  state.counters["vs_plain"] = bench::MedianRatio(
      [&] {
        library.Reset();
        library.Tessellate();
      },
      [&] { PlainTessellate(Mesh(), &plain); });
}
BENCHMARK(BM_TessellateScript)->Unit(benchmark::kMillisecond);

void BM_PlainClipLoop(benchmark::State& state) {
  std::vector<float> out;
  for (auto _ : state) {
    PlainTessellate(Mesh(), &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["triangles_out"] = static_cast<double>(out.size()) / (3 * kFloats);
}
BENCHMARK(BM_PlainClipLoop)->Unit(benchmark::kMillisecond);

}  // namespace
