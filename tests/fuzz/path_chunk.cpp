// Any bytes read as a data file's path chunk (PATH) into the path table:
// the body is the first PATH chunk of a "FORM" container, or the whole
// input. Point counts come from the file and entries point anywhere in it;
// what lies outside is refused, and the table is freed again.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "form_chunk.h"
#include "world/motion/path_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  size_t offset = 0, length = size;
  FuzzFindChunk(image.data(), image.size(), "PATH", &offset, &length);
  Path_Load(image, offset, length);
  for (int i = 0; i < Path_Number() && i < 64; ++i) Path_GetName(i);
  Path_FreeAll();
  return 0;
}
