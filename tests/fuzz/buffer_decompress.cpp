// Any bytes as the used range of a buffer handed to decompression: damaged,
// truncated and oversized streams end with a null result, never a crash or
// an output past the limit.
#include <cstdint>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "io/buffers/buffer_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DummyConsole quiet;
  DebugConsole = &quiet;
  BufferIO_DecompressLimit() = 1 << 24;
  if (size > (1u << 20)) return 0;
  Buffer_Standard buffer(static_cast<int32_t>(size), buffer_grow, 1);
  buffer.WriteArray(BUFFER_U8, data, static_cast<int32_t>(size));
  int32_t length = -1;
  uint8_t* out = IBuffer_Decompress(&buffer, &length);
  if (out ? length < 0 || length > (1 << 24) : length != 0) __builtin_trap();
  KK_FREE(out);
  return 0;
}
