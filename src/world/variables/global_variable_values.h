#pragma once
// The value conversions the accessors of builtin global variables share:
// results written over whatever `out` held, numbers taken as rounded ints.
#include <cmath>
#include <cstdint>

#include "core/values/conversions.h"
#include "core/values/value.h"

namespace globvar {

// Nearest, ties to even.
inline int32_t Rounded(const RValue* v) {
  return static_cast<int32_t>(std::nearbyint(RValue_AsReal(v)));
}
// Getters return true for a value set; these return it for a tail call.
inline bool SetReal(RValue* out, double d) {
  RValue_Free(out);
  RValue_ConstructFromReal(out, d);
  return true;
}
inline bool SetRef(RValue* out, uint32_t refType, int32_t index) {
  RValue_Free(out);
  RValue_ConstructRefTyped(out, refType, index);
  return true;
}

}  // namespace globvar
