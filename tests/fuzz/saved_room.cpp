// Any bytes read as a room's record of a saved game: settings, backgrounds,
// views, tiles, layers with their elements and the instances of both lists.
// Every count must be checked against the bytes left before it sizes
// anything; a damaged value raises its script error. The room is then torn
// down.
#include <cstdint>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/errors/error_context.h"
#include "core/errors/exceptions.h"
#include "world/instance_ids.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Runner_Globals().majorVersion = 2;
  // A damaged value raises a script error, as in a running game (no dialog).
  Error_Context().gameDataLoaded = true;
  Error_Context().headless = true;
  const auto length = static_cast<int32_t>(size);
  Buffer_Standard buffer(length > 0 ? length : 1, buffer_fixed, 1);
  if (size > 0) std::memcpy(buffer.data, data, size);
  buffer.Resize(length);
  auto* room = new CRoom();
  room->Construct();
  try {
    room->Deserialise(&buffer, false);
  } catch (const KKTQLException&) {
  }
  room->Destroy();
  delete room;
  Instance_DeleteAll();
  return 0;
}
