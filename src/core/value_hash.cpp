// The 32-bit hash of a value used by the array set builtins.
#include <cmath>

#include "core/crc32.h"
#include "core/error.h"
#include "core/value.h"
#include "core/value_hooks.h"

namespace {

uint32_t HashReal(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return 0x80000000u;  // NaN included
  return static_cast<uint32_t>(static_cast<int32_t>(d));
}

}  // namespace

uint32_t RValue_GetHash(const RValue* v) {
  switch (v->kind & RVALUE_KIND_MASK) {
    case VALUE_REAL:
      return HashReal(v->real);
    case VALUE_STRING:
      return v->str ? CRC32_String(v->str->text) : 0;
    case VALUE_ARRAY: {
      if (!v->array || !Value_Hooks().arrayItems) return 0;
      auto items = reinterpret_cast<uintptr_t>(Value_Hooks().arrayItems(v->array));
      return static_cast<uint32_t>(items);
    }
    case VALUE_UNDEFINED:
      return 1;
    case VALUE_UNSET:
      Error_Report("HASH argument is unset");
      break;
    default:
      break;
  }
  return static_cast<uint32_t>(v->i64 & 0xFFFFFFFF);
}
