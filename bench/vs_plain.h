#pragma once
// The "vs_plain" figure of the game-script benchmarks: the median over 11
// pairs of the time the scripts take against a plain C++ loop doing the same
// work, each timed over a batch of five frames back to back, so that load
// on a shared machine hits both sides of a pair alike; "vs_plain_best",
// where a benchmark gives it, the ratio of the two sides' quickest batches.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>

namespace bench {

// The calling thread's CPU time in seconds: what a frame costs the main
// thread, whatever other threads (a GPU driver's) do meanwhile.
inline double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

template <typename F>
double BatchSeconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both figures of the same 11 interleaved pairs: the median of the pairs'
// ratios, and the ratio of each side's quickest batch, which a pair the
// shared host slowed cannot move.
struct PairedRatios {
  double median = 0;
  double best = 0;
};

// tidy runs after each batch, untimed: it frees what a batch made, so that
// the next batch starts from the same heap.
template <typename Scripts, typename Plain, typename Tidy>
PairedRatios Ratios(Scripts&& scripts, Plain&& plain, Tidy&& tidy) {
  constexpr int kPairs = 11;
  std::array<double, kPairs> ratios;
  double scriptBest = 1e30, plainBest = 1e30;
  for (double& r : ratios) {
    const double scriptSeconds = BatchSeconds(scripts);
    tidy();
    const double plainSeconds = BatchSeconds([&] {
      plain();
      benchmark::ClobberMemory();
    });
    tidy();
    r = scriptSeconds / plainSeconds;
    scriptBest = std::min(scriptBest, scriptSeconds);
    plainBest = std::min(plainBest, plainSeconds);
  }
  std::nth_element(ratios.begin(), ratios.begin() + kPairs / 2, ratios.end());
  return {ratios[kPairs / 2], scriptBest / plainBest};
}

template <typename Scripts, typename Plain>
PairedRatios Ratios(Scripts&& scripts, Plain&& plain) {
  return Ratios(scripts, plain, [] {});
}

template <typename Scripts, typename Plain, typename Tidy>
double MedianRatio(Scripts&& scripts, Plain&& plain, Tidy&& tidy) {
  return Ratios(scripts, plain, tidy).median;
}

template <typename Scripts, typename Plain>
double MedianRatio(Scripts&& scripts, Plain&& plain) {
  return MedianRatio(scripts, plain, [] {});
}

}  // namespace bench
