#pragma once
// Values of a section in a script buffer, written and read through the
// runtime's buffer_write and buffer_read (their widths, alignment and
// errors), for the section writers and readers of the game's scripts.
#include "game/common/script_face.h"

TQL_BUILTIN(buffer_write);
TQL_BUILTIN(buffer_read);
TQL_BUILTIN(buffer_tell);
TQL_BUILTIN(buffer_get_size);

namespace {
namespace section {

// Buffer value types by their numbers in the buffer interface.
constexpr int kU8 = 1, kU16 = 3, kU32 = 5, kF32 = 8, kBool = 10, kString = 11;

inline void Write(const RValue& buffer, int type, const RValue& value) {
  tql::CallBuiltin(builtin_buffer_write, {buffer, RValue(type), value});
}
inline void Write(const RValue& buffer, int type, double value) {
  Write(buffer, type, RValue(value));
}

inline RValue Read(const RValue& buffer, int type) {
  return tql::CallBuiltin(builtin_buffer_read, {buffer, RValue(type)});
}

// A read that did not give a number (a buffer that ended, or a refused
// read whose error was suppressed) ends the reading.
inline bool ReadReal(const RValue& buffer, int type, double* out) {
  const RValue v = Read(buffer, type);
  const uint32_t kind = v.Kind();
  if (kind != VALUE_REAL && kind != VALUE_BOOL && kind != VALUE_INT32 && kind != VALUE_INT64) return false;
  *out = tql::Real(v);
  return true;
}

// The bytes from the buffer's position to its end.
inline double BytesLeft(const RValue& buffer) {
  return tql::CallBuiltinReal(builtin_buffer_get_size, {buffer}) -
         tql::CallBuiltinReal(builtin_buffer_tell, {buffer});
}

}  // namespace section
}  // namespace
