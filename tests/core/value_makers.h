#pragma once
// Short makers for values of each kind, so that tables of cases read as
// data. I32 sets the kind by hand: RValue(int) makes a real, and the code
// under test must see an int32.
#include <cstdint>

#include "core/values/value.h"

inline RValue Real(double d) {
  return RValue(d);
}
inline RValue Str(const char* text) {
  return RValue(text);
}
inline RValue Bool(bool b) {
  return RValue(b);
}
inline RValue I32(int32_t i) {
  RValue v;
  v.i32 = i;
  v.kind = VALUE_INT32;
  return v;
}
inline RValue I64(int64_t i) {
  RValue v;
  RValue_ConstructFromInt64(&v, i);
  return v;
}
inline RValue Undefined() {
  RValue v;
  RValue_ConstructUndefined(&v);
  return v;
}
inline RValue Null() {
  RValue v;
  v.kind = VALUE_NULL;
  return v;
}
inline RValue Ptr(void* p) {
  RValue v;
  v.ptr = p;
  v.kind = VALUE_PTR;
  return v;
}
inline RValue Ref(uint32_t type, int32_t index) {
  RValue v;
  RValue_ConstructRefTyped(&v, type, index);
  return v;
}
// v with a mark (a list or map bit) in the top bits of its kind word.
inline RValue Marked(RValue v, uint32_t mark) {
  v.kind |= mark;
  return v;
}
