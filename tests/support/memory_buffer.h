#pragma once
// Stand-in for the buffer subsystem's typed buffer: little-endian values in
// a growable byte array, alignment 1, read from the start.
#include <cstdint>
#include <vector>

#include "core/value_buffer.h"

class MemoryBuffer : public IBuffer {
 public:
  void Write(int type, RValue* value) override;
  void Read(int type, RValue* out) override;
  void WriteString(const char* text) override;
  char* ReadString() override;
  int64_t BytesLeft() const override { return static_cast<int64_t>(bytes.size() - position); }

  std::vector<uint8_t> bytes;
  size_t position = 0;
};
