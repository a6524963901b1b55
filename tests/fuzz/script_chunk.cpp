// Any bytes read as a data file's script chunk (SCPT) into the script table:
// the body is the first SCPT chunk of a "FORM" container, or the whole
// input. Entries and names point anywhere in the image; what lies outside is
// refused, and the table is freed again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/code/script.h"
#include "form_chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  size_t offset = 0, length = size;
  FuzzFindChunk(image.data(), image.size(), "SCPT", &offset, &length);
  Script_Load(image.data() + offset, length, image.data(), image.size());
  Script_Free();
  return 0;
}
