#pragma once
// The typed buffer interface that saved values go through. The buffer
// subsystem implements it; the value layer only writes and reads through it.
#include <cstdint>

#include "core/value.h"

// Buffer data types used by saved values.
enum BufferType : int {
  BUFFER_U32 = 5,
  BUFFER_S32 = 6,
  BUFFER_F32 = 8,
  BUFFER_F64 = 9,
  BUFFER_STRING = 11,
  BUFFER_U64 = 12,
};

class IBuffer {
 public:
  virtual ~IBuffer() = default;
  // Writes one value of the type at the position (little-endian).
  virtual void Write(int type, RValue* value) = 0;
  // Reads one value of the type at the position into out (numbers as
  // numbers, a text as a string value); past the end out is undefined.
  virtual void Read(int type, RValue* out) = 0;
  // A type-11 text; a null text is written as the one-byte text 0x04.
  virtual void WriteString(const char* text) = 0;
  // A memory-manager copy of a type-11 text, null when none could be read.
  virtual char* ReadString() = 0;
  // Bytes between the position and the end.
  virtual int64_t BytesLeft() const = 0;
};

// Single numbers of a buffer type. A read that gives no number gives 0.
inline void Buffer_PutNumber(IBuffer* b, int type, double v) {
  RValue value(v);
  b->Write(type, &value);
}
inline double Buffer_GetNumber(IBuffer* b, int type) {
  RValue value;
  b->Read(type, &value);
  return value.Kind() == VALUE_REAL ? value.real : 0;
}
inline void Buffer_PutS32(IBuffer* b, int32_t v) {
  Buffer_PutNumber(b, BUFFER_S32, v);
}
inline void Buffer_PutU32(IBuffer* b, uint32_t v) {
  Buffer_PutNumber(b, BUFFER_U32, v);
}
inline void Buffer_PutF32(IBuffer* b, float v) {
  Buffer_PutNumber(b, BUFFER_F32, v);
}
inline int32_t Buffer_GetS32(IBuffer* b) {
  return static_cast<int32_t>(Buffer_GetNumber(b, BUFFER_S32));
}
inline uint32_t Buffer_GetU32(IBuffer* b) {
  return static_cast<uint32_t>(Buffer_GetNumber(b, BUFFER_U32));
}
inline float Buffer_GetF32(IBuffer* b) {
  return static_cast<float>(Buffer_GetNumber(b, BUFFER_F32));
}
