#pragma once
// CStream: a growable little-endian memory stream with a read/write
// position, length-prefixed strings, an upper-case hexadecimal text form and
// zlib inflation. There is no separate length: readers take the capacity as
// the end of the data, writers the position as the amount written.
#include <cstdint>

class CStream {
 public:
  explicit CStream(int64_t capacity = 0);
  // A borrowed view of n bytes (not freed with the stream).
  CStream(const void* bytes, int64_t n);
  ~CStream();
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;

  int64_t WriteBytes(const void* bytes, int64_t n);
  void WriteInteger(int32_t value);
  void WriteInt64(int64_t value);
  void WriteReal(double value);
  void WriteString(const char* text);

  int64_t ReadBytes(void* memory, int64_t n);
  // 0 at or past the end; a value cut by the end is completed with zeros.
  int32_t ReadInteger();
  int64_t ReadInt64();
  double ReadReal();
  // A new memory-manager text, or null for length 0 (or a negative one).
  // The length is trusted only as far as bytes remain.
  char* ReadString();
  int64_t Seek(int64_t offset, int32_t origin);

  // A new memory-manager text of 2 x position hex digits, or null when
  // nothing was written.
  char* ConvertToString() const;
  // Replaces the contents with the bytes of the leading hex pairs.
  void ConvertFromString(const char* text);

  // Inflates the length-prefixed zlib block at the position into a new
  // stream (position 0), or null.
  CStream* ZDecompress();
  // Inflates from the position to the end into output: 0, a negative zlib
  // code, or -1 when the output cannot grow.
  int32_t Inflate(CStream* output);

  int64_t Position() const { return position_; }
  int64_t Capacity() const { return capacity_; }
  int64_t Remaining() const { return position_ < capacity_ ? capacity_ - position_ : 0; }
  const uint8_t* Data() const { return data_; }

 private:
  bool Reserve(int64_t k);
  void ReadFixed(void* out, int32_t n);

  bool borrowed_ = false;
  int64_t capacity_ = 0;
  int64_t position_ = 0;
  uint8_t* data_ = nullptr;
};
