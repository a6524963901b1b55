// The game's sounds at start-up, from the data file the content build wrote:
// the runner's audio preparation as the data file asks for it (the
// synthesised sounds stay Ogg data, checked once and decoded while they
// play), every sound decoded whole as it would be if all were decoded at
// load, and the baseline of copying the same samples as PCM. The target is
// under 0.3 s of start-up; `audio_s` is the seconds of sound in the file.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/ogg_decoder.h"
#include "audio/sound_table.h"
#include "core/errors/console.h"
#include "shell/data/gamedata_container.h"

namespace {

struct GameSounds {
  std::vector<uint8_t> image;
  std::vector<OggBytes> ogg;      // the AUDO entries that are Ogg streams
  std::vector<PcmSound> decoded;  // the same, decoded
  double seconds = 0;
};

// Reads the data file's sound chunks into the runner's tables and keeps the
// Ogg entries and their decoded samples.
const GameSounds& Sounds() {
  static GameSounds* s = [] {
    static DummyConsole quiet;
    DebugConsole = &quiet;
    auto* g = new GameSounds;
    std::ifstream in(std::string(KK_GAME_DIR) + "/data.win", std::ios::binary);
    g->image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::string error;
    gamedata::Container_Walk(g->image, [&](const gamedata::Chunk& c) {
      const size_t at = c.offset + 8;
      if (c.tag == gamedata::ChunkTag("SOND")) Sound_LoadAll(g->image, at, c.size, &error);
      if (c.tag == gamedata::ChunkTag("AGRP")) AudioGroup_LoadAll(g->image, at, c.size, &error);
      if (c.tag == gamedata::ChunkTag("AUDO")) {
        AudioData_LoadAll(g->image, at, c.size, &error);
        // The entries again, for decoding them apart from the tables.
        const uint32_t count = *reinterpret_cast<const uint32_t*>(c.data);
        for (uint32_t k = 0; k < count; ++k) {
          uint32_t entry;
          std::memcpy(&entry, c.data + 4 + 4 * k, 4);
          uint32_t length;
          std::memcpy(&length, g->image.data() + entry, 4);
          const uint8_t* bytes = g->image.data() + entry + 4;
          if (Ogg_Looks(bytes, length))
            g->ogg.push_back(std::make_shared<const std::vector<uint8_t>>(bytes, bytes + length));
        }
      }
    });
    for (const OggBytes& bytes : g->ogg) {
      PcmSound pcm;
      if (Ogg_DecodeAll(bytes, &pcm, &error)) {
        g->seconds += static_cast<double>(pcm.Frames()) / pcm.rate;
        g->decoded.push_back(std::move(pcm));
      }
    }
    return g;
  }();
  return *s;
}

void Counters(benchmark::State& state) {
  state.counters["sounds"] = static_cast<double>(Sounds().ogg.size());
  state.counters["audio_s"] = Sounds().seconds;
}

// What the runner does with the data file's sounds at load.
void BM_PrepareAsTheDataFileAsks(benchmark::State& state) {
  Sounds();
  for (auto _ : state) {
    Sound_PrepareAll();
    benchmark::ClobberMemory();
  }
  Counters(state);
}
BENCHMARK(BM_PrepareAsTheDataFileAsks)->Unit(benchmark::kMillisecond);

// Every sound decoded whole, as at load if all were marked for it.
void BM_DecodeEverySound(benchmark::State& state) {
  const GameSounds& g = Sounds();
  std::string error;
  for (auto _ : state) {
    for (const OggBytes& bytes : g.ogg) {
      PcmSound pcm;
      benchmark::DoNotOptimize(Ogg_DecodeAll(bytes, &pcm, &error));
      benchmark::DoNotOptimize(pcm.samples.data());
    }
  }
  Counters(state);
}
BENCHMARK(BM_DecodeEverySound)->Unit(benchmark::kMillisecond);

// Baseline: the same samples copied as PCM, as WAV data would be at load.
void BM_CopySamplesAsPcm(benchmark::State& state) {
  const GameSounds& g = Sounds();
  for (auto _ : state) {
    for (const PcmSound& pcm : g.decoded) {
      PcmSound copy;
      copy.rate = pcm.rate;
      copy.channels = pcm.channels;
      copy.samples.assign(pcm.samples.begin(), pcm.samples.end());
      benchmark::DoNotOptimize(copy.samples.data());
    }
  }
  Counters(state);
}
BENCHMARK(BM_CopySamplesAsPcm)->Unit(benchmark::kMillisecond);

}  // namespace
