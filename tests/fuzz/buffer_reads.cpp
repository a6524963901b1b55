// Any bytes as a file loaded into a buffer, the way the game's model files
// arrive: the first byte picks the buffer type and alignment, the rest is
// the file. Every value type is read from the start until a read fails, and
// peeked at every offset; the sanitizers watch every byte touched.
#include <cstdint>

#include "core/buffers/value_buffer.h"
#include "core/memory/memory_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 16)) return 0;
  static const int32_t kTypes[] = {buffer_fixed, buffer_grow, buffer_wrap, buffer_fast};
  const int32_t type = kTypes[data[0] & 3];
  const int32_t alignment = 1 << ((data[0] >> 2) & 7);
  const auto n = static_cast<int32_t>(size - 1);
  IBuffer* b = type == buffer_fast ? static_cast<IBuffer*>(new Buffer_Fast(n, alignment))
                                   : new Buffer_Standard(n, type, alignment);
  Buffer_CopyMemory(b, data + 1, n, 0, n, 0, false, false, false);
  RValue out;
  for (int32_t valueType = BUFFER_U8; valueType <= BUFFER_TEXT; ++valueType) {
    b->Seek(0, 0);
    // A wrap buffer never runs out: a bound on the reads stands in for its end.
    for (int32_t reads = 0; reads <= n && b->ReadValue(valueType, &out) == BUFFER_OK; ++reads) {
      if (b->position < 0) __builtin_trap();
    }
    for (int32_t at = -1; at <= n; ++at) b->Peek(at, valueType, &out);
  }
  delete b;
  return 0;
}
