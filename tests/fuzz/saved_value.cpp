// The saved form of a value read back from any bytes, as a damaged or hostile
// saved game would hand it over: the reader either rebuilds a value or
// reports the damage; it never reads outside the bytes.
#include <cstdint>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/errors/error.h"
#include "core/gc/collector.h"
#include "core/objects/object_base.h"
#include "core/values/value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (GC_Init(), true);
  (void)installed;
  std::vector<uint8_t> bytes(data, data + size);
  Buffer_Standard buffer(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
  ErrorSuppressGuard quiet;  // the damage report returns instead of raising
  {
    RValue value;
    RValue_ReadFromBuffer(&value, &buffer);
  }
  // Arrays belong to the collector: each run ends with nothing left, so
  // that the fuzzer's leak check stays quiet and quick.
  GC_CollectAll();
  return 0;
}
