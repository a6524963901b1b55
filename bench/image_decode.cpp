// Decoding one 1024 x 1024 texture page (sprites on a transparent page:
// gradients, flat areas, a little noise) stored three ways: PNG (the
// baseline), the runner's op-stream format "fioq", and its bzip2 form
// "2zoq". bytes_per_second counts decoded pixel bytes; the stored size is
// reported as the counter stored_bytes.
#include "gfx/images/image_decode.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/memory/memory_manager.h"
#include "gfx/images/image_qoi.h"
#include "gfx/images/png_writer.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);
constexpr int kSide = 1024;

std::vector<uint32_t> Page() {
  std::vector<uint32_t> p(static_cast<size_t>(kSide) * kSide, 0);
  uint32_t seed = 7;
  for (int cell = 0; cell < 64; ++cell) {
    const int cx = (cell % 8) * 128, cy = (cell / 8) * 128;
    for (int y = 8; y < 120; ++y) {
      for (int x = 8; x < 120; ++x) {
        seed = seed * 1664525 + 1013904223;
        const int dx = x - 64, dy = y - 64;
        if (dx * dx + dy * dy > 56 * 56) continue;  // round sprites
        uint32_t r = static_cast<uint32_t>(x + cell * 3), g = static_cast<uint32_t>(y * 2), b = 90;
        if (cell % 3 == 0) r = g = b = 200;                 // flat
        if (cell % 5 == 0 && (seed >> 28) == 0) r ^= 0x40;  // speckles
        p[static_cast<size_t>(cy + y) * kSide + cx + x] = (r & 255) | (g & 255) << 8 | b << 16 | 0xFF000000u;
      }
    }
  }
  return p;
}

const std::vector<uint32_t>& ThePage() {
  static const std::vector<uint32_t> page = Page();
  return page;
}

std::vector<uint8_t> Stored(int kind) {
  std::vector<uint8_t> out;
  const auto* pixels = reinterpret_cast<const uint8_t*>(ThePage().data());
  if (kind == 0) PNG_EncodeRGBA(pixels, kSide, kSide, &out);
  if (kind == 1) QOI_Encode(pixels, kSide, kSide, &out);
  if (kind == 2) QOI_EncodePacked(pixels, kSide, kSide, &out);
  return out;
}

void BM_DecodePage(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::vector<uint8_t> data = Stored(kind);
  for (auto _ : state) {
    int w = 0, h = 0;
    if (kind == 0) {
      benchmark::DoNotOptimize(ReadPNG(data.data(), static_cast<int>(data.size()), &w, &h, false));
      ReadPNG_FreeCache();
    } else {
      uint8_t* p = ReadQOI(data.data(), static_cast<int>(data.size()), &w, &h);
      benchmark::DoNotOptimize(p);
      MemoryManager_Free(p);
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
  state.counters["stored_bytes"] = static_cast<double>(data.size());
  state.SetLabel(kind == 0 ? "png (baseline)" : kind == 1 ? "fioq" : "2zoq");
}
BENCHMARK(BM_DecodePage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
