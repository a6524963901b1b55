// The 32-bit hashes of a value: the array set builtins' and the map keys'.
#include <cmath>

#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/values/conversions.h"
#include "core/values/crc32.h"
#include "core/values/value.h"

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
      if (!v->array) return 0;
      auto items = reinterpret_cast<uintptr_t>(v->array->items);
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

int32_t RValue_HashKey(const RValue* v) {
  switch (v->kind & RVALUE_KIND_MASK) {
    case VALUE_UNSET:
    case VALUE_UNDEFINED:
      return 0;
    case VALUE_STRING:
      return static_cast<int32_t>(CRC32_String(v->str ? v->str->text : nullptr));
    case VALUE_REAL:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
      return static_cast<int32_t>(CRC32_Buffer(&v->i64, 8));
    default: {
      double d = RValue_AsReal(v);
      return static_cast<int32_t>(CRC32_Buffer(&d, 8));
    }
  }
}
