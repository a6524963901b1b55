// A frame state as a peer could send it, read back two ways: as an
// instance section into detached instances, and as the one value a player's
// preferences are. The reader either rebuilds what the bytes describe or
// raises its error; it never reads outside them or allocates what they
// merely claim.
#include "rollback/rollback_state.h"

#include <cstdint>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "world/instance.h"
#include "world/object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = [] {
    GC_Init();
    // As in a running game, the container keeps the engine classes' prototypes.
    ObjectContainer_Create();
    Object_Init();
    // A running game's reporter: errors unwind as script exceptions.
    Error_Context().gameDataLoaded = true;
    Error_Context().headless = true;
    return true;
  }();
  (void)installed;
  std::vector<uint8_t> bytes(data, data + size);
  {
    Buffer_Standard buffer(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
    std::vector<CInstance*> read;
    try {
      RollbackState_ReadDetached(&buffer, &read);
    } catch (const KKTQLException&) {
      Error_State().occurred = false;
    }
    for (CInstance* instance : read) delete instance;
  }
  {
    Buffer_Standard buffer(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
    RollbackDeserializer reader;
    RValue value;
    try {
      reader.ReadValue(&buffer, nullptr, nullptr, &value);
    } catch (const KKTQLException&) {
      Error_State().occurred = false;
    }
  }
  GC_CollectAll();
  return 0;
}
