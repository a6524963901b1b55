// Any bytes read as a data file's object chunk (OBJT) into the object
// table: entries, physics blocks and event lists. The first byte of the
// input is the format version (the physics block's layout follows it); the
// body is the first OBJT chunk of a "FORM" container after it, or the rest
// of the input. Lists point anywhere in the image, at each other too: the
// reader must stay inside the image and take time in step with its size.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "form_chunk.h"
#include "world/object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> image(data + 1, data + size);
  size_t offset = 0, length = image.size();
  FuzzFindChunk(image.data(), image.size(), "OBJT", &offset, &length);
  Object_Init();
  Object_GameData() = ObjectGameData{};
  Object_GameData().formatVersion = data[0];
  Object_LoadAll(image, offset, length);
  Object_FreeAll();
  return 0;
}
