// Any bytes as an archive in a buffer: opening it and reading every entry
// ends in data or an error code, never a crash, an endless loop or more
// bytes than an entry states.
#include "io/zip/zip_archive.h"

#include <cstdint>

#include "core/buffers/value_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Buffer_Standard buffer(static_cast<int32_t>(size), buffer_grow, 1);
  buffer.WriteArray(BUFFER_U8, data, static_cast<int32_t>(size));
  int32_t error = 0;
  ZipArchive* archive = ZipArchive_OpenBuffer(&buffer, nullptr, &error);
  if (!archive) {
    if (error <= 0 || error >= kZipErrorCount) __builtin_trap();
    return 0;
  }
  static uint8_t chunk[4096];
  const int32_t n = ZipArchive_GetEntryCount(archive);
  for (int32_t i = 0; i < n; ++i) {
    ZipStat st{};
    if (ZipArchive_StatIndex(archive, i, &st) != 0) continue;
    ZipEntryReader* reader = ZipEntry_OpenIndex(archive, i);
    if (!reader) continue;
    int64_t total = 0;
    for (int32_t reads = 0; reads < (1 << 16); ++reads) {
      const int32_t got = ZipEntry_Read(reader, chunk, sizeof chunk);
      if (got <= 0) break;
      total += got;
      // Deflated entries stop at their stated size; stored ones at the compressed size.
      if (total > (st.method == 0 ? st.compressedSize : st.size)) __builtin_trap();
    }
    ZipEntry_Close(reader);
  }
  ZipArchive_Close(archive);
  return 0;
}
