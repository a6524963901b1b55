// The mesh tools on a generated mesh of 100,000 triangles (a wavy grid with
// fractional coordinates, so most positions have two-decimal keys): smooth
// normals, smooth tangents and one frozen vertex buffer, through the model
// library's compiled scripts on a real buffer, beside a plain C++ loop over
// a std::vector<float> doing the same work (the same position keys, the
// same sums, a copy for the vertex buffer). `vs_plain` is the library's time
// over the loop's.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/script.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "game/game_code_env.h"
#include "game/import/import_scripts.h"
#include "game/model/model_scripts.h"
#include "io/buffers/buffer_table.h"

namespace {

// 250 x 200 quads, two triangles each: 100,000.
constexpr int kColumns = 250;
constexpr int kRows = 200;
constexpr int kFloats = 11;  // 44 bytes a vertex

// The mesh as 44-byte vertices: position, normal, uv, 12 zero bytes.
std::vector<float> MakeMesh() {
  std::vector<float> out;
  auto vertex = [&](int i, int j) {
    const float x = i * 0.37f, y = j * 0.41f, z = std::sin(i * 0.1f) * std::cos(j * 0.13f);
    const float v[kFloats] = {x, y, z, 0, 0, 1, i / float(kColumns), j / float(kRows), 0, 0, 0};
    out.insert(out.end(), v, v + kFloats);
  };
  for (int i = 0; i < kColumns; ++i) {
    for (int j = 0; j < kRows; ++j) {
      vertex(i, j), vertex(i + 1, j), vertex(i, j + 1);
      vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1);
    }
  }
  return out;
}

const std::vector<float>& Mesh() {
  static const std::vector<float> mesh = MakeMesh();
  return mesh;
}

// ---- The library path ---------------------------------------------------

struct Library {
  GameCodeImage code;
  int32_t part = -1;
  Library() {
    GC_Init();
    GC_SetLoading(true);
    ObjectContainer_Create();
    RValue holder;
    Object_GlobalObject() = Struct_New(&holder);
    GC_SetLoading(false);
    GameCode_RegisterBuiltins();
    if (!GameCode_Load(code, {})) std::abort();
    Call(tql_Script__mbuff_init, {});
    const auto bytes = static_cast<int32_t>(Mesh().size() * sizeof(float));
    part = Buffer_Create(bytes, buffer_grow, 1);
  }
  static RValue Call(TQL_CompiledFunction script, std::vector<RValue> values) {
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    CInstance* global = AsInstance(Object_GlobalObject());
    script(global, global, result, static_cast<int>(pointers.size()), pointers.data());
    return result;
  }
  void Reset() {
    IBuffer* b = Buffer_Get(part);
    std::memcpy(b->data, Mesh().data(), Mesh().size() * sizeof(float));
    b->usedSize = b->size;
  }
};

void BM_ScriptLibrary(benchmark::State& state) {
  static Library library;
  for (auto _ : state) {
    state.PauseTiming();
    library.Reset();
    state.ResumeTiming();
    const RValue part(static_cast<double>(library.part));
    Library::Call(tql_Script_mbuff_create_smooth_normals, {part});
    Library::Call(tql_Script_mbuff_create_smooth_tangents, {part});
    const RValue vbuff = Library::Call(tql_Script_vbuff_create_from_mbuff, {part});
    state.PauseTiming();
    Library::Call(tql_Script_vbuff_delete, {vbuff});
    state.ResumeTiming();
  }
  state.counters["triangles"] = static_cast<double>(Mesh().size() / kFloats / 3);
}
BENCHMARK(BM_ScriptLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The plain loop -----------------------------------------------------

// A whole value as an integer, any other with two decimals ("%.2f").
void RealText(double d, std::string* out) {
  char text[64];
  const std::to_chars_result r =
      d == static_cast<double>(static_cast<int64_t>(d))
          ? std::to_chars(text, text + sizeof text, static_cast<int64_t>(d))
          : std::to_chars(text, text + sizeof text, d, std::chars_format::fixed, 2);
  out->append(text, r.ptr);
}

std::string Key(const float* p) {
  std::string key;
  RealText(p[0], &key);
  key += ',';
  RealText(p[1], &key);
  key += ',';
  RealText(p[2], &key);
  return key;
}

using Sums = std::unordered_map<std::string, std::array<double, 3>>;

void PlainSmoothNormals(std::vector<float>& m) {
  Sums sums;
  for (size_t t = 0; t < m.size(); t += 3 * kFloats) {
    const float *a = &m[t], *b = &m[t + kFloats], *c = &m[t + 2 * kFloats];
    const double e1[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]},
                 e2[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (l <= 0.00001) continue;
    for (const float* corner : {a, b, c}) {
      std::array<double, 3>& s = sums[Key(corner)];
      for (int k = 0; k < 3; ++k) s[k] += n[k] / l;
    }
  }
  for (size_t v = 0; v < m.size(); v += kFloats) {
    const auto found = sums.find(Key(&m[v]));
    if (found == sums.end()) continue;
    const std::array<double, 3>& s = found->second;
    const double q = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
    if (q <= 0.00001) continue;
    for (int k = 0; k < 3; ++k) m[v + 3 + k] = static_cast<float>(s[k] / std::sqrt(q));
  }
}

void Perpendicular(const double* a, const float* n, double* t) {
  const double d = n[0] * a[0] + n[1] * a[1] + n[2] * a[2];
  for (int k = 0; k < 3; ++k) t[k] = a[k] - n[k] * d;
  const double l = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  if (std::fabs(l) > 0.00001)
    for (int k = 0; k < 3; ++k) t[k] /= l;
}

void PlainSmoothTangents(std::vector<float>& m) {
  Sums sums;
  std::vector<std::array<double, 3>> bitangents;
  for (size_t t = 0; t < m.size(); t += 3 * kFloats) {
    const float *a = &m[t], *b = &m[t + kFloats], *c = &m[t + 2 * kFloats];
    const double du1 = b[6] - a[6], du2 = c[6] - a[6], dv1 = b[7] - a[7], dv2 = c[7] - a[7];
    const double r = 1 / std::max(0.00001, du1 * dv2 - du2 * dv1);
    double tan[3], bit[3];
    for (int k = 0; k < 3; ++k) {
      const double e1 = b[k] - a[k], e2 = c[k] - a[k];
      tan[k] = (e1 * dv2 - e2 * dv1) * r;
      bit[k] = (e2 * du1 - e1 * du2) * r;
    }
    bitangents.push_back({bit[0], bit[1], bit[2]});
    for (const float* corner : {a, b, c}) {
      double p[3];
      Perpendicular(tan, corner + 3, p);
      std::array<double, 3>& s = sums[Key(corner)];
      for (int k = 0; k < 3; ++k) s[k] += p[k];
    }
  }
  for (size_t v = 0; v < m.size(); v += kFloats) {
    const float* n = &m[v + 3];
    double t[3];
    Perpendicular(sums[Key(&m[v])].data(), n, t);
    const std::array<double, 3>& b = bitangents[v / (3 * kFloats)];
    const double s = b[0] * (t[1] * n[2] - t[2] * n[1]) + b[1] * (t[2] * n[0] - t[0] * n[2]) +
                     b[2] * (t[0] * n[1] - t[1] * n[0]);
    const uint8_t packed[4] = {uint8_t(int32_t((t[0] + 1) * 127)), uint8_t(int32_t((t[1] + 1) * 127)),
                               uint8_t(int32_t((t[2] + 1) * 127)),
                               uint8_t(int32_t(((s > 0) - (s < 0) + 1) * 127))};
    std::memcpy(&m[v + 8], packed, 4);
  }
}

void BM_PlainLoop(benchmark::State& state) {
  std::vector<float> m;
  std::vector<uint8_t> vertexBuffer;
  for (auto _ : state) {
    state.PauseTiming();
    m = Mesh();
    state.ResumeTiming();
    PlainSmoothNormals(m);
    PlainSmoothTangents(m);
    vertexBuffer.assign(reinterpret_cast<const uint8_t*>(m.data()),
                        reinterpret_cast<const uint8_t*>(m.data() + m.size()));
    benchmark::DoNotOptimize(vertexBuffer.data());
  }
  state.counters["triangles"] = static_cast<double>(m.size() / kFloats / 3);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
