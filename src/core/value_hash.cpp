// The 32-bit hash of a value used by the array set builtins.
#include <array>
#include <cmath>

#include "core/error.h"
#include "core/value.h"
#include "core/value_hooks.h"

namespace {

// The text CRC of the buffer subsystem: reflected CRC-32 register started at
// 0xFFFFFFFF with no final inversion. Kept here so that the core does not
// reach up to the file layer.
uint32_t TextCrc(const char* text) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  if (!text) return crc;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    crc = table[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  }
  return crc;
}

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
      return v->str ? TextCrc(v->str->text) : 0;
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
