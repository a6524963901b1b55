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
