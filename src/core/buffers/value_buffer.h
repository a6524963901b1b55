#pragma once
// The byte buffer: one block of memory with a cursor, the extent written so
// far, an alignment and a behaviour at its end. It is the runtime's binary
// stream: saved values, files held whole, archives, recordings and the
// game's model files all go through it. It lives in the core because saved
// values need it and it needs nothing but the memory manager and the value
// conversions; file, digest and compression work on buffers belongs to the
// io module, which acts on this class from above.
//
// Invariants: 0 <= usedSize <= size; data is the raw block rounded up to a
// multiple of the alignment (or the caller's memory as given); the position
// is never negative but may lie past the size (Seek has no upper clamp); in
// a wrap buffer the position stays below the size after every typed access,
// and wrapPhase is (times the position passed the end x size) mod alignment,
// so that alignment counts from the first byte ever written.
#include <cstdint>

#include "core/values/conversions.h"
#include "core/values/value.h"

// The behaviour at the end, as scripts number it.
enum BufferType : int32_t {
  buffer_fixed = 0,   // a value that does not fit is refused; raw transfers are clipped
  buffer_grow = 1,    // a write past the end enlarges the buffer
  buffer_wrap = 2,    // positions, offsets and ranges continue at the start
  buffer_fast = 3,    // fixed, single bytes only, no alignment (Buffer_Fast)
  buffer_vbuffer = 4  // as buffer_fixed
};
extern const char* const kBufferUnknownTypeText;

// Value types (little-endian throughout).
enum BufferDataType : int32_t {
  BUFFER_U8 = 1,
  BUFFER_S8 = 2,
  BUFFER_U16 = 3,
  BUFFER_S16 = 4,
  BUFFER_U32 = 5,
  BUFFER_S32 = 6,
  BUFFER_F16 = 7,
  BUFFER_F32 = 8,
  BUFFER_F64 = 9,
  BUFFER_BOOL = 10,
  BUFFER_STRING = 11,  // the text and a NUL
  BUFFER_U64 = 12,
  BUFFER_TEXT = 13,  // the text alone
};

// Results of the typed and raw accesses; BUFFER_OUTSIDE is the out value of a
// read outside the buffer.
enum BufferResult : int32_t {
  BUFFER_OK = 0,
  BUFFER_ERROR = -1,  // unknown value type, no text, or a read outside the buffer
  BUFFER_NO_ROOM = -2,
  BUFFER_OUTSIDE = -3,
  BUFFER_BYTES_ONLY = -4,  // a value type other than BUFFER_U8 where only bytes go
};

// Fixed size of a value type: 0 for string, text and unknown types.
int32_t Buffer_ValueSize(int32_t type);
// IEEE half precision, rounding half a unit away from zero; beyond 65504 is infinity.
uint16_t Half_FromReal(double d);
float Half_ToFloat(uint16_t half);

class IBuffer {
 public:
  // A zero-filled block; the alignment is rounded up to a power of two, at most 1024.
  IBuffer(int32_t size, int32_t type, int32_t alignment);
  // Over the caller's memory as it is (not realigned); owns says whether the
  // buffer frees it (through the memory manager).
  IBuffer(void* memory, int32_t size, int32_t type, int32_t alignment, bool owns);
  // Size 0, alignment 1, a grow buffer: the start of a buffer that a load fills.
  IBuffer();
  virtual ~IBuffer();
  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;

  // Typed access at the position, aligned first. Results: BufferResult.
  virtual int32_t WriteValue(int32_t type, const RValue* value);
  // out becomes the value, or the number 0 (BUFFER_OUTSIDE outside the buffer).
  virtual int32_t ReadValue(int32_t type, RValue* out);
  // Direct access at an offset: no alignment, the position untouched.
  virtual void Peek(int32_t offset, int32_t type, RValue* out);
  virtual void Poke(int32_t offset, int32_t type, const RValue* value);
  // count bytes at the position (type must be BUFFER_U8); no alignment, no wrap.
  virtual int32_t WriteArray(int32_t type, const uint8_t* bytes, int32_t count);
  // base 0 from the start, 1 relative, 2 from the end; returns the position.
  virtual int32_t Seek(int32_t base, int32_t offset);
  // Returns the used size; a negative size is refused.
  virtual int32_t Resize(int32_t newSize);
  // Makes a grow buffer newSize bytes long for a write past its end, with
  // room held back to double: writes one after another copy the contents
  // only now and then.
  void GrowTo(int32_t newSize);
  virtual void Copy(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset);
  // elementLength < 0: an element at every multiple of the alignment.
  virtual void Fill(int32_t offset, int32_t count, int32_t type, const RValue* value, int32_t elementLength,
                    bool zeroGaps);
  // A surface's pixels written at the position, and the bytes from an offset
  // copied into a surface (the graphics side: buffer_graphics.cpp).
  void GetSurface(int32_t surface);
  void SetSurface(int32_t surface, int32_t offset);

  // fread- and fwrite-like raw transfers at the position; return bytes moved.
  int32_t Read(void* memory, int32_t elementSize, int32_t count);
  int32_t Write(const void* memory, int32_t elementSize, int32_t count);
  // A memory-manager copy of the string at the position, or null.
  char* ReadString();
  // A null text is written as the one-character text 0x04.
  int32_t WriteString(const char* text);
  // Bytes between the position and the end (never negative).
  int64_t BytesLeft() const { return position < size ? size - position : 0; }

  uint8_t* rawBlock = nullptr;
  uint32_t allocatedSize = 0;
  uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t alignment = 1;
  int32_t type = buffer_grow;
  int32_t position = 0;
  int32_t usedSize = 0;
  int32_t wrapPhase = 0;
  RValue scratch;
  bool ownsMemory = true;
  int32_t asyncRefCount = 0;

 protected:
  // Moves the position to the next aligned place; false when a buffer that
  // neither grows nor wraps has no room left there.
  bool AlignPosition();
  void RaiseUsedSize(int64_t end);

 private:
  // Every case of the typed access; WriteValue and ReadValue take the
  // common ones themselves.
  int32_t WriteValueGeneral(int32_t type, const RValue* value);
  int32_t ReadValueGeneral(int32_t type, RValue* out);
};

// Buffers of types fixed, grow, wrap and vbuffer.
class Buffer_Standard : public IBuffer {
 public:
  using IBuffer::IBuffer;
};

// buffer_fast: single unsigned bytes, no alignment, no wrapping; reads give
// numbers rather than integer values.
class Buffer_Fast : public IBuffer {
 public:
  Buffer_Fast(int32_t size, int32_t alignment) : IBuffer(size, buffer_fast, alignment) {}
  int32_t WriteValue(int32_t type, const RValue* value) override;
  int32_t ReadValue(int32_t type, RValue* out) override;
  void Peek(int32_t offset, int32_t type, RValue* out) override;
  void Poke(int32_t offset, int32_t type, const RValue* value) override;
};

// Copies count bytes (count < 0: the whole source) of outside memory into a
// buffer at a destination offset, clipping, wrapping or growing each side as
// the flags say. Returns the destination offset after the last byte, or -1.
// The position is never touched.
int32_t Buffer_CopyMemory(IBuffer* buffer, const void* source, int32_t sourceLength, int32_t sourceOffset,
                          int32_t count, int32_t destinationOffset, bool mayGrow, bool destinationWraps,
                          bool sourceWraps);
// The same between two raw areas (no growth, no used size).
int32_t Buffer_CopyRaw(void* destination, int32_t destinationLength, const void* source, int32_t sourceLength,
                       int32_t sourceOffset, int32_t count, int32_t destinationOffset, bool destinationWraps,
                       bool sourceWraps);

// Single numbers of a buffer type. A read that gives no number gives 0.
inline void Buffer_PutNumber(IBuffer* b, int32_t type, double v) {
  RValue value(v);
  b->WriteValue(type, &value);
}
inline double Buffer_GetNumber(IBuffer* b, int32_t type) {
  RValue value;
  return b->ReadValue(type, &value) == BUFFER_OK ? RValue_AsReal(&value) : 0;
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
