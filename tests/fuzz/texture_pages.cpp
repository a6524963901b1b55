// The texture-page chunk over any bytes: the first word names where the
// page-entry list stands (0 none), the chunk is the rest. The texture table's
// side hands out ids and reads the page's data to its stated end.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shell/data/texture_pages.h"

namespace {

volatile uint8_t g_sink;

int32_t CreatePage(int32_t page, const TexturePageRecord& record, const uint8_t* data) {
  if (data && record.dataSize > 0) g_sink = data[record.dataSize - 1];
  return page * 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::vector<uint8_t> image(data, data + size);
  uint32_t tpag = 0;
  std::memcpy(&tpag, image.data(), 4);
  TexturePage_Hooks().createFromPage = CreatePage;
  std::string error;
  TXTR_Load(image, 4, size - 4, tpag, &error);
  return 0;
}
