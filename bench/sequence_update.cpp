// One sequence update a frame for a room of 200 sequence elements, each
// playing a looping sequence of 8 graphic tracks with position, rotation,
// scale and colour children (linear keys, so every frame re-evaluates every
// node), beside a plain C++ loop over flat arrays doing the same head step,
// row searches, interpolation, colour packing and matrix products. One
// iteration is one frame; target: under 1 ms a frame and within 4 x the loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/objects/object_base.h"
#include "gfx/pipeline/matrix.h"
#include "sequence/sequence.h"
#include "sequence/sequence_room.h"
#include "sequence/track_eval.h"
#include "sequence_bench.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/variables/global_variables.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);
constexpr int32_t kElements = 200, kTracks = 8;
constexpr float kLength = 120;

struct Scene {
  CRoom room;
  std::vector<CLayerSequenceElement*> elements;
};

Scene* MakeScene() {
  ObjectContainer_Create();
  Layer_InitPools();
  Sequence_InstallHooks();
  GameClock_SetFPS(&Runner_Globals().clock, 60);
  auto* scene = new Scene();
  scene->room.Construct();
  CLayer* layer = scene->room.CreateLayer(0, "bench");
  CSequence* s = bench::MovingGraphicSequence(kTracks, kLength, -1, {0, 0, 100, 1, 50});
  for (int32_t k = 0; k < kElements; ++k) {
    CLayerSequenceElement* e = Layer_AllocSequenceElement();
    e->sequence = s->id;
    e->x = static_cast<float>(k);
    e->y = 10;
    e->startHead = static_cast<float>(k % 100);
    scene->room.AddLayerElement(layer, e, true);
    scene->elements.push_back(e);
  }
  return scene;
}

void BM_SequenceUpdateAll(benchmark::State& state) {
  static Scene* scene = MakeScene();
  CSequenceManager& m = CSequenceManager::Get();
  for (auto _ : state) m.UpdateAll(&scene->room);
  const CSequenceInstance* i = m.GetInstanceFromID(scene->elements[0]->instanceId);
  benchmark::DoNotOptimize(i->activeTracks->matrix.m[3][0]);
  state.counters["elements"] = kElements;
}
BENCHMARK(BM_SequenceUpdateAll)->Unit(benchmark::kMicrosecond);

// Baseline: the same rows as flat arrays, the same searches and products.
struct FlatRow {
  std::vector<float> pos, val;
};
float Lookup(const FlatRow& r, float h) {
  const size_t n = r.pos.size();
  if (h < r.pos[0]) return r.val[0];
  if (h > r.pos[n - 1]) return r.val[n - 1];
  size_t lo = 0, hi = n, mid = n / 2;
  while (mid != lo) {
    if (r.pos[mid] <= h)
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  if (mid + 1 >= n) return r.val[mid];
  const float d = r.pos[mid + 1] - r.pos[mid];
  const float t = d > 0 ? (h - r.pos[mid]) / d : 0;
  return (1 - t) * r.val[mid] + t * r.val[mid + 1];
}
FlatRow Row(float a, float b) {
  return {{0, kLength / 2, kLength / 2, kLength + 1}, {a, a, b, b}};
}

void BM_PlainFlatLoop(benchmark::State& state) {
  // Per track: posx, posy, rotation, scalex, scaley, then colour a, r, g, b.
  std::vector<FlatRow> rows;
  for (int32_t k = 0; k < kTracks; ++k) {
    for (FlatRow r : {Row(0, 100.0f + k), Row(0, 50), Row(0, 360), Row(1, 2), Row(1, 0.5f),
                      Row(1, 128 / 255.0f), Row(1, 0), Row(0, 128 / 255.0f), Row(0, 1)})
      rows.push_back(r);
  }
  std::vector<float> heads(kElements);
  for (int32_t k = 0; k < kElements; ++k) heads[static_cast<size_t>(k)] = static_cast<float>(k % 100);
  std::vector<Matrix44> locals(static_cast<size_t>(kElements * kTracks));
  std::vector<float> colours(static_cast<size_t>(kElements * kTracks * 4));
  for (auto _ : state) {
    for (int32_t e = 0; e < kElements; ++e) {
      float& h = heads[static_cast<size_t>(e)];
      h += 1;
      if (h >= kLength) h = std::fmod(h, kLength);
      Matrix44 world = Matrix44::Identity();
      world.m[3][0] = static_cast<float>(e);
      world.m[3][1] = 10;
      for (int32_t t = 0; t < kTracks; ++t) {
        const FlatRow* r = &rows[static_cast<size_t>(t * 9)];
        float v[9];
        for (int c = 0; c < 9; ++c) v[c] = Lookup(r[c], h);
        uint32_t packed = 0;
        for (int c = 0; c < 4; ++c) {
          const uint32_t byte = static_cast<uint32_t>(std::fmin(std::fmax(v[5 + c] * 255.0f, 0.0f), 255.0f));
          packed |= byte << (c == 0 ? 24 : 8 * (c - 1));
        }
        float* col = &colours[static_cast<size_t>((e * kTracks + t) * 4)];
        for (int c = 0; c < 4; ++c) col[c] = static_cast<float>(((packed >> (8 * c)) & 0xFF) / 255.0);
        // T(-origin) x S x Rz x T(position); the origin is 0 here.
        Matrix44 local = Matrix44::Identity(), scale = Matrix44::Identity(), rotation,
                 position = Matrix44::Identity();
        scale.m[0][0] = v[3];
        scale.m[1][1] = v[4];
        Matrix_BuildRotationZ(&rotation, v[2]);
        position.m[3][0] = v[0];
        position.m[3][1] = v[1];
        Matrix_Multiply(&local, local, scale);
        Matrix_Multiply(&local, local, rotation);
        Matrix_Multiply(&local, local, position);
        Matrix44 w;
        Matrix_Multiply(&w, local, world);
        locals[static_cast<size_t>(e * kTracks + t)] = w;
      }
    }
    benchmark::DoNotOptimize(locals.data());
    benchmark::DoNotOptimize(colours.data());
  }
  state.counters["elements"] = kElements;
}
BENCHMARK(BM_PlainFlatLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
