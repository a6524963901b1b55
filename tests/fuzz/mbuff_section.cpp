// Any bytes as a buffer holding an mBuff section, the way a saved mesh file
// arrives: the first byte picks the buffer's alignment and where the section
// starts, the rest is the buffer. The reader script runs on it; it must read
// nothing outside the buffer, make part buffers only for a whole section,
// and each part must hold exactly its bytes of the input.
#include "game/model/mbuff_section.h"

#include <cstdint>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "game/model/model_scripts.h"
#include "io/buffers/buffer_table.h"

namespace {

void CheckPart(const RValue& part, const uint8_t* bytes, const MBuffSectionPart& expected) {
  IBuffer* b = Buffer_Get(static_cast<int32_t>(part.real));
  if (!b || b->size != expected.size || std::memcmp(b->data, bytes + expected.offset, expected.size) != 0)
    __builtin_trap();
  Buffer_Delete(static_cast<int32_t>(part.real));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    static DummyConsole quiet;
    DebugConsole = &quiet;
    GC_Init();
    ObjectContainer_Create();
    return true;
  }();
  (void)ready;
  if (size == 0 || size > (1u << 16)) return 0;
  const int32_t alignment = 1 << (data[0] & 3);
  const auto n = static_cast<int32_t>(size - 1);
  const int32_t start = (data[0] >> 2) % (n + 1);
  const int32_t source = Buffer_Create(n, buffer_grow, alignment);
  IBuffer* b = Buffer_Get(source);
  if (n > 0) std::memcpy(b->data, data + 1, static_cast<size_t>(n));
  b->usedSize = n;
  b->Seek(0, start);

  MBuffSectionLayout layout;
  const bool whole = MBuffSection_Scan(b->data, b->size, start, alignment, &layout);
  RValue result;
  RValue argument(static_cast<double>(source));
  RValue* args[] = {&argument};
  tql_Script_mbuff_read_from_buffer(nullptr, nullptr, result, 1, args);
  if (!whole) {
    if (result.Kind() != VALUE_UNDEFINED) __builtin_trap();
  } else if (layout.isArray) {
    if (result.Kind() != VALUE_ARRAY || result.array->length != static_cast<int32_t>(layout.parts.size()))
      __builtin_trap();
    for (int32_t i = 0; i < result.array->length; ++i)
      CheckPart(result.array->items[i], b->data, layout.parts[i]);
  } else {
    CheckPart(result, b->data, layout.parts[0]);
  }
  if (b->position < 0 || b->position > b->size) __builtin_trap();
  result = RValue();
  Buffer_Delete(source);
  GC_CollectAll();
  return 0;
}
