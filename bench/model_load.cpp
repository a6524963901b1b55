// Loading a generated character model file (version 11): 61 rig nodes (a
// root and 60 bones), 20,001 vertices in four parts, 20 clips of 12
// keyframes, textures named only. pmf_model_load_from_buffer reads it into
// a model struct (part buffers, frozen vertex buffers, rig nodes through
// update_node, clips with their keyframes made relative to the bind pose),
// and the model is destroyed again, untimed. Beside it a plain C++ reader
// takes the same bytes into vectors and makes the same keyframes relative
// in doubles (its vectors are freed untimed too). `vs_plain` is the median
// over 11 pairs of the library's time for five loads over the plain
// reader's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/memory_manager.h"
#include "draw/graphics/vertex_buffer.h"
#include "game/game_runtime_env.h"
#include "game/model/model_scripts.h"
#include "game_bench.h"
#include "gfx/pipeline/vertex_format.h"
#include "io/buffers/buffer_table.h"
#include "models/pmf_file_writer.h"
#include "plain_dq.h"
#include "vs_plain.h"

namespace {

constexpr int kBones = 60;
constexpr int kNodes = kBones + 1;
constexpr int kTriangles = 6667;  // 20,001 vertices
constexpr int kParts = 4;
constexpr int kClips = 20;
constexpr int kKeyframes = 12;

using DQ = std::array<double, 8>;

pmf_file::DQ Pose(float angle, float x, float y, float z) {
  const float s = std::sin(angle / 2), c = std::cos(angle / 2);
  // Rotation about z, then the translation: dual = 1/2 (t, 0) * r.
  return {0, 0, s, c, 0.5f * (x * c + y * s), 0.5f * (y * c - x * s), 0.5f * z * c, -0.5f * z * s};
}

std::vector<uint8_t> MakeFile() {
  pmf_file::Model m;
  m.textures_stored = false;
  m.textures = {{"skin", 0, 0, {}}};
  for (int p = 0; p < kParts; ++p) {
    pmf_file::Part part;
    part.texture = "skin";
    const int count = kTriangles / kParts + (p < kTriangles % kParts ? 1 : 0);
    for (int t = 0; t < count; ++t) {
      pmf_file::Vertex v[3];
      for (int k = 0; k < 3; ++k) {
        v[k].position[0] = 0.01f * t + k;
        v[k].position[1] = 0.02f * p;
        v[k].position[2] = 0.1f * k;
        v[k].bones[0] = static_cast<uint8_t>(1 + (t + k) % kBones);
      }
      part.add_triangle(v[0], v[1], v[2]);
    }
    m.parts.push_back(std::move(part));
  }
  for (int n = 0; n < kNodes; ++n) {
    pmf_file::Node node;
    node.dq = Pose(0.05f * n, 0.1f * n, std::sin(0.3f * n), 0.05f * n);
    node.parent = n == 0 ? 0 : static_cast<uint32_t>((n - 1) / 2);
    node.bone = n > 0;
    m.nodes.push_back(node);
  }
  for (int c = 0; c < kClips; ++c) {
    pmf_file::Clip clip;
    clip.name = "clip" + std::to_string(c);
    clip.loop = 1;
    clip.play_time = 1000;
    clip.interpolation = 2;
    clip.sample_frame_multiplier = 5;
    for (int k = 0; k < kKeyframes; ++k) {
      pmf_file::Keyframe key;
      key.time = pmf_file::keyframe_time(k * 1000 / kKeyframes);
      for (int n = 0; n < kNodes; ++n)
        key.nodes.push_back(
            Pose(0.05f * n + 0.3f * std::sin(0.7f * k + c), 0.1f * n, std::sin(0.3f * n), 0.05f * n));
      clip.keyframes.push_back(std::move(key));
    }
    m.clips.push_back(std::move(clip));
  }
  return pmf_file::write_model(m);
}

// ---- The plain reader --------------------------------------------------------

struct PlainModel {
  struct Texture {
    std::string name;
    uint16_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
  };
  struct Part {
    std::vector<uint8_t> mesh;
    std::string material, texture;
    uint8_t visible = 0;
  };
  struct Node {
    DQ world{}, worldInverse{}, local{}, localInverse{};
    uint32_t parent = 0;
    uint8_t bone = 0, locked = 0;
    std::array<float, 3> vector{};
  };
  struct Clip {
    std::string name;
    uint8_t loop = 0, interpolation = 0, multiplier = 0;
    float playTime = 0;
    std::vector<float> times;
    std::vector<DQ> poses;  // keyframe k, node n at k * nodes + n
  };
  std::vector<Texture> textures;
  std::vector<Part> parts;
  std::vector<Node> nodes;
  std::vector<Clip> clips;
};

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
  void Seek(uint32_t at) { at_ = at; }
  uint8_t U8() { return b_[at_++]; }
  uint16_t U16() {
    uint16_t v;
    std::memcpy(&v, &b_[at_], 2);
    at_ += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t v;
    std::memcpy(&v, &b_[at_], 4);
    at_ += 4;
    return v;
  }
  float F32() {
    float v;
    std::memcpy(&v, &b_[at_], 4);
    at_ += 4;
    return v;
  }
  std::string Text() {
    const char* s = reinterpret_cast<const char*>(&b_[at_]);
    const size_t n = std::strlen(s);
    at_ += n + 1;
    return std::string(s, n);
  }
  std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> out(b_.begin() + static_cast<long>(at_), b_.begin() + static_cast<long>(at_ + n));
    at_ += n;
    return out;
  }
  DQ ReadDQ() {
    DQ q;
    for (double& v : q) v = F32();
    return q;
  }

 private:
  const std::vector<uint8_t>& b_;
  size_t at_ = 0;
};

DQ Mul(const DQ& a, const DQ& b) {
  return bench::PlainDQMul(a, b);
}

DQ Conj(const DQ& q) {
  return {-q[0], -q[1], -q[2], q[3], -q[4], -q[5], -q[6], q[7]};
}

void PlainRead(const std::vector<uint8_t>& bytes, PlainModel* m) {
  Reader r(bytes);
  r.Seek(26);
  uint32_t at[4];
  for (uint32_t& o : at) o = r.U32();
  r.Seek(at[0]);
  m->textures.resize(r.U8());
  for (auto& t : m->textures) {
    t.name = r.Text();
    t.width = r.U16();
    t.height = r.U16();
    t.pixels = r.Bytes(size_t{t.width} * t.height * 4);
  }
  r.Seek(at[1]);
  m->parts.resize(r.U8());
  for (auto& p : m->parts) {
    p.mesh = r.Bytes(r.U32());
    p.material = r.Text();
    p.texture = r.Text();
    p.visible = r.U8();
  }
  r.Seek(at[2]);
  m->nodes.resize(r.U32());
  for (auto& n : m->nodes) {
    n.world = r.ReadDQ();
    n.parent = r.U32();
    n.bone = r.U8();
    n.locked = r.U8();
    for (float& v : n.vector) v = r.F32();
    n.worldInverse = Conj(n.world);
    n.local = Mul(m->nodes[n.parent].worldInverse, n.world);
    n.localInverse = Conj(n.local);
  }
  r.Seek(at[3]);
  m->clips.resize(r.U8());
  const size_t nodes = m->nodes.size();
  std::vector<DQ> stored(nodes);
  for (auto& c : m->clips) {
    c.name = r.Text();
    c.loop = r.U8();
    c.playTime = r.F32();
    c.interpolation = r.U8();
    c.multiplier = r.U8();
    const uint32_t keys = r.U32();
    c.times.reserve(keys);
    c.poses.reserve(keys * nodes);
    for (uint32_t k = 0; k < keys; ++k) {
      c.times.push_back(r.F32());
      for (size_t n = 0; n < nodes; ++n) {
        stored[n] = r.ReadDQ();
        const auto& node = m->nodes[n];
        c.poses.push_back(n == 0 ? Mul(node.worldInverse, stored[0])
                                 : Mul(node.localInverse, Mul(Conj(stored[node.parent]), stored[n])));
      }
    }
  }
}

// ---- The library ---------------------------------------------------------------

struct Fixture {
  std::vector<uint8_t> bytes;
  int32_t buffer = -1;
};

Fixture& Game() {
  static Fixture* f = [] {
    // Also tells the system heap to keep its pages, which the plain reader's
    // vectors come from: otherwise they were handed back after each batch
    // and faulted in again, and the counter timed the machine's page faults
    // rather than the reading.
    MemoryManager_Init();
    Misc_RegisterBuiltins();  // the clips read the game speed
    VertexFormat_RegisterBuiltins();
    VertexBuffer_RegisterBuiltins();
    if (!GameRuntime_Start()) std::abort();
    auto* fixture = new Fixture;
    fixture->bytes = MakeFile();
    fixture->buffer = Buffer_Create(static_cast<int32_t>(fixture->bytes.size()), 0, 1);
    Buffer_WriteBytes(fixture->buffer, fixture->bytes.data(), static_cast<int32_t>(fixture->bytes.size()));
    return fixture;
  }();
  return *f;
}

RValue Call(TQL_CompiledFunction script, std::vector<RValue> values) {
  return benchgame::Call(script, AsInstance(Object_GlobalObject()), std::move(values));
}

RValue LibraryLoad(Fixture& f) {
  RValue m = Call(tql_Script_pmf_model_load_from_buffer, {RValue(f.buffer), RValue("hero.pmf")});
  if (m.Kind() != VALUE_OBJECT) std::abort();
  return m;
}

void Destroy(std::vector<RValue>& models) {
  for (RValue& m : models) Call(tql_Script_pmf_model_destroy, {m});
  models.clear();
  GC_CollectAll();
}

void BM_ModelLoadFromBuffer(benchmark::State& state) {
  Fixture& f = Game();
  std::vector<RValue> models;
  for (auto _ : state) {
    models.push_back(LibraryLoad(f));
    state.PauseTiming();
    Destroy(models);
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = static_cast<double>(f.bytes.size());
  // What each batch made is freed outside the timing.
  std::vector<PlainModel> plain;
  const bench::PairedRatios r = bench::Ratios([&] { models.push_back(LibraryLoad(f)); },
                                              [&] { PlainRead(f.bytes, &plain.emplace_back()); },
                                              [&] {
                                                Destroy(models);
                                                plain.clear();
                                              });
  state.counters["vs_plain"] = r.median;
  state.counters["vs_plain_best"] = r.best;
}
BENCHMARK(BM_ModelLoadFromBuffer)->Unit(benchmark::kMillisecond);

void BM_PlainModelReader(benchmark::State& state) {
  Fixture& f = Game();
  for (auto _ : state) {
    PlainModel m;
    PlainRead(f.bytes, &m);
    benchmark::DoNotOptimize(m.clips.data());
  }
}
BENCHMARK(BM_PlainModelReader)->Unit(benchmark::kMillisecond);

}  // namespace
