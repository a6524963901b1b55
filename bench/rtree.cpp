// The collision tree under a room-sized load: instances moving each step
// (remove + insert) and the box queries the collision pass makes.
#include "world/collision/rtree.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using Tree = RTree<int, float, float, 6, 2>;

std::vector<RTreeRect<float>> Boxes(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(0, 2048), size(8, 48);
  std::vector<RTreeRect<float>> out(n);
  for (auto& b : out) {
    const float x = pos(rng), y = pos(rng);
    b = {x, y, x + size(rng), y + size(rng)};
  }
  return out;
}

void BM_RTreeMoveAll(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<RTreeRect<float>> boxes = Boxes(n, 1);
  Tree tree;
  for (int i = 0; i < n; ++i) tree.Insert(boxes[i], i);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      tree.Remove(boxes[i], i);
      boxes[i].minx += 1;
      boxes[i].maxx += 1;
      tree.Insert(boxes[i], i);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RTreeMoveAll)->Arg(100)->Arg(1000)->Arg(10000);

void BM_RTreeQueryEach(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<RTreeRect<float>> boxes = Boxes(n, 2);
  Tree tree;
  for (int i = 0; i < n; ++i) tree.Insert(boxes[i], i);
  for (auto _ : state) {
    int hits = 0;
    for (const auto& b : boxes) {
      tree.Search(b.minx, b.miny, b.maxx, b.maxy, [&hits](int) {
        ++hits;
        return true;
      });
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RTreeQueryEach)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
