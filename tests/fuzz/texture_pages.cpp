// The texture-page chunk over any bytes: the first word names where the
// page-entry list stands (0 none), the chunk is the rest. Its records are
// read, each page's data to its stated end, and the entries rewritten to
// made-up texture ids.
#include "shell/data/texture_pages.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile uint8_t g_sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::vector<uint8_t> image(data, data + size);
  uint32_t tpag = 0;
  std::memcpy(&tpag, image.data(), 4);
  std::vector<TexturePageRecord> records;
  std::string error;
  if (!TXTR_ReadRecords(image, 4, size - 4, &records, &error)) return 0;
  std::vector<int32_t> ids;
  for (size_t page = 0; page < records.size(); ++page) {
    const TexturePageRecord& r = records[page];
    if (r.dataOffset != 0 && r.dataSize > 0)
      g_sink = image[r.dataOffset + static_cast<size_t>(r.dataSize) - 1];
    ids.push_back(static_cast<int32_t>(page) * 3);
  }
  TXTR_RewriteEntries(image, tpag, ids, records, &error);
  return 0;
}
