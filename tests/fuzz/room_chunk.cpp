// A data file of any bytes whose ROOM chunk is read into room templates:
// entries, their record lists and their layers (layer list, records,
// effect properties, asset lists, tilemap cells). The reader must refuse
// what leaves the file and never read outside it; the templates are then
// freed. Without a ROOM chunk the whole input is taken as the chunk body.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "core/code/code.h"
#include "core/memory/memory_manager.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

// The body of the first ROOM chunk of a "FORM" container.
bool FindRoomChunk(const uint8_t* data, size_t size, size_t* offset, size_t* length) {
  if (size < 8 || std::memcmp(data, "FORM", 4) != 0) return false;
  for (size_t at = 8; at + 8 <= size;) {
    uint32_t chunk = 0;
    std::memcpy(&chunk, data + at + 4, 4);
    if (chunk > size - at - 8) return false;
    if (std::memcmp(data + at, "ROOM", 4) == 0) {
      *offset = at + 8;
      *length = chunk;
      return true;
    }
    at += 8 + size_t{chunk};
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Runner_Globals().majorVersion = 2;
  size_t offset = 0, length = size;
  FindRoomChunk(data, size, &offset, &length);
  // The reader writes code slots into the image: an exact-size copy of its own.
  auto* image = static_cast<uint8_t*>(KK_MALLOC(size > 0 ? size : 1));
  if (size > 0) std::memcpy(image, data, size);
  RoomLoadSettings settings{15, true, 60};
  std::string error;
  Room_LoadAll(std::span<uint8_t>(image, size), offset, length, settings, &error);
  Room_FreeAll();
  Camera_Manager().Clear();
  Code_RegistryFree();
  MemoryManager_Free(image);
  return 0;
}
