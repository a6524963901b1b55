// zip_unzip's extraction (Unzip_ToFolder) of a 50 MB archive of deflated
// entries into a folder under /tmp, against zlib inflating the same entries
// into memory (the floor: no archive layer, no files). bytes_per_second
// counts extracted bytes; the target is at least 100 MB/s.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/memory/memory_manager.h"
#include "io/files/save_area.h"
#include "io/zip/zip_archive.h"
#include "io/zip/zip_pipeline.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);
constexpr int64_t kArchiveBytes = 50ll << 20;
constexpr int32_t kEntrySize = 4 << 20;

// Bytes that deflate to a little over half their size: text-like runs over
// a small alphabet.
std::string EntryData(std::mt19937& random) {
  std::string data(kEntrySize, '\0');
  for (char& c : data) c = static_cast<char>('a' + random() % 16);
  return data;
}

struct Fixture {
  std::string folder;   // temporary tree: the archive and the output
  std::string archive;  // path of the archive file
  int64_t outputBytes = 0;
  std::vector<std::string> raw;  // each entry's deflated bytes, for the floor

  Fixture() {
    char pattern[] = "/tmp/kk_bench_zip_XXXXXX";
    folder = mkdtemp(pattern);
    LoadSaveRoots& roots = LoadSave_Roots();
    roots.gameDirectory = folder + "/";
    roots.workingDirectory = folder + "/";
    roots.saveArea = folder + "/";
    archive = folder + "/bench.zip";

    Buffer_Standard archiveBuffer(0, buffer_grow, 1), scratch(0, buffer_grow, 1);
    ZipArchive* a = ZipArchive_OpenBuffer(&archiveBuffer, &scratch, nullptr);
    std::mt19937 random(7);
    std::vector<std::string> entries;
    int64_t estimate = 0;
    // About 0.57 of each entry survives deflating.
    while (estimate < kArchiveBytes) {
      entries.push_back(EntryData(random));
      estimate += kEntrySize * 57 / 100;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      ZipArchive_Add(a, ("part" + std::to_string(i) + ".bin").c_str(),
                     ZipSource_FromMemory(a, entries[i].data(), entries[i].size(), false));
      outputBytes += static_cast<int64_t>(entries[i].size());
    }
    ZipArchive_Close(a);
    FILE* f = fopen(archive.c_str(), "wb");
    fwrite(archiveBuffer.data, 1, static_cast<size_t>(archiveBuffer.usedSize), f);
    fclose(f);

    a = ZipArchive_OpenBuffer(&archiveBuffer, nullptr, nullptr);
    for (int32_t i = 0; i < ZipArchive_GetEntryCount(a); ++i) {
      const ZipDirEntry& e = a->centralDir->entries[i];
      const size_t at = e.localOffset + 30 + e.nameLength;
      raw.emplace_back(reinterpret_cast<const char*>(archiveBuffer.data) + at, e.compressedSize);
    }
    ZipArchive_Close(a);
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_ZipUnzipToFolder(benchmark::State& state) {
  Fixture& f = TheFixture();
  state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(f.archive)) / (1 << 20);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Unzip_ToFolder(f.archive.c_str(), (f.folder + "/out").c_str()));
  }
  state.SetBytesProcessed(state.iterations() * f.outputBytes);
}
BENCHMARK(BM_ZipUnzipToFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibInflateFloor(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::string out(kEntrySize, '\0');
  for (auto _ : state) {
    for (const std::string& raw : f.raw) {
      z_stream s{};
      inflateInit2(&s, -MAX_WBITS);
      s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
      s.avail_in = static_cast<uInt>(raw.size());
      s.next_out = reinterpret_cast<Bytef*>(out.data());
      s.avail_out = static_cast<uInt>(out.size());
      inflate(&s, Z_FINISH);
      inflateEnd(&s);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * f.outputBytes);
}
BENCHMARK(BM_ZlibInflateFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
