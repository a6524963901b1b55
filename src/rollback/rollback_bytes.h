#pragma once
// The primitives of the frame state. A frame-state buffer has alignment 1,
// so a number that fits is the same bytes whether it goes through the
// buffer's typed access or straight in: the direct copy is taken where it
// is exact and the typed access everywhere else (growth, wrapping, a read
// past the end, which gives 0).
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/buffers/value_buffer.h"

namespace rollback_bytes {

inline bool Direct(const IBuffer* b, int32_t n) {
  return b->alignment == 1 && b->type != buffer_wrap && b->position >= 0 && b->size - b->position >= n;
}

template <typename T>
inline void Put(IBuffer* b, int32_t type, T v) {
  if (Direct(b, sizeof(T))) {
    std::memcpy(b->data + b->position, &v, sizeof(T));
    b->position += sizeof(T);
    if (b->position > b->usedSize) b->usedSize = b->position;
    return;
  }
  RValue value;
  if constexpr (sizeof(T) == 8 && !std::is_floating_point_v<T>) {
    RValue_ConstructFromInt64(&value, static_cast<int64_t>(v));
  } else {
    RValue_ConstructFromReal(&value, static_cast<double>(v));
  }
  b->WriteValue(type, &value);
}

template <typename T>
inline T Get(IBuffer* b, int32_t type) {
  if (Direct(b, sizeof(T))) {
    T v;
    std::memcpy(&v, b->data + b->position, sizeof(T));
    b->position += sizeof(T);
    return v;
  }
  RValue value;
  if (b->ReadValue(type, &value) != BUFFER_OK) return T{};
  if constexpr (sizeof(T) == 8 && !std::is_floating_point_v<T>) {
    return static_cast<T>(value.Kind() == VALUE_INT64 ? value.i64
                                                      : static_cast<int64_t>(RValue_AsReal(&value)));
  } else {
    return static_cast<T>(RValue_AsReal(&value));
  }
}

inline void PutU8(IBuffer* b, uint8_t v) {
  Put<uint8_t>(b, BUFFER_U8, v);
}
inline void PutS16(IBuffer* b, int16_t v) {
  Put<int16_t>(b, BUFFER_S16, v);
}
inline void PutS32(IBuffer* b, int32_t v) {
  Put<int32_t>(b, BUFFER_S32, v);
}
inline void PutU32(IBuffer* b, uint32_t v) {
  Put<uint32_t>(b, BUFFER_U32, v);
}
inline void PutF32(IBuffer* b, float v) {
  Put<float>(b, BUFFER_F32, v);
}
inline void PutF64(IBuffer* b, double v) {
  Put<double>(b, BUFFER_F64, v);
}
inline void PutU64(IBuffer* b, int64_t v) {
  Put<uint64_t>(b, BUFFER_U64, static_cast<uint64_t>(v));
}
inline uint8_t GetU8(IBuffer* b) {
  return Get<uint8_t>(b, BUFFER_U8);
}
inline int16_t GetS16(IBuffer* b) {
  return Get<int16_t>(b, BUFFER_S16);
}
inline int32_t GetS32(IBuffer* b) {
  return Get<int32_t>(b, BUFFER_S32);
}
inline uint32_t GetU32(IBuffer* b) {
  return Get<uint32_t>(b, BUFFER_U32);
}
inline float GetF32(IBuffer* b) {
  return Get<float>(b, BUFFER_F32);
}
inline double GetF64(IBuffer* b) {
  return Get<double>(b, BUFFER_F64);
}
inline int64_t GetU64(IBuffer* b) {
  return static_cast<int64_t>(Get<uint64_t>(b, BUFFER_U64));
}

// The same numbers through one check for a whole run of them: a record's
// fixed part goes straight to (or from) memory when all of it fits, and
// through the typed access above otherwise. Both write the same bytes.
struct BufferOut {
  IBuffer* b;
  template <typename T>
  void Put(int32_t type, T v) {
    rollback_bytes::Put<T>(b, type, v);
  }
};
struct BufferIn {
  IBuffer* b;
  template <typename T>
  T Get(int32_t type) {
    return rollback_bytes::Get<T>(b, type);
  }
};
// Call Done once the run is written or read: it moves the buffer's position.
struct DirectOut {
  IBuffer* b;
  uint8_t* at;
  explicit DirectOut(IBuffer* buffer) : b(buffer), at(buffer->data + buffer->position) {}
  template <typename T>
  void Put(int32_t, T v) {
    std::memcpy(at, &v, sizeof(T));
    at += sizeof(T);
  }
  void Done() {
    b->position = static_cast<int32_t>(at - b->data);
    if (b->position > b->usedSize) b->usedSize = b->position;
  }
};
struct DirectIn {
  IBuffer* b;
  const uint8_t* at;
  explicit DirectIn(IBuffer* buffer) : b(buffer), at(buffer->data + buffer->position) {}
  template <typename T>
  T Get(int32_t) {
    T v;
    std::memcpy(&v, at, sizeof(T));
    at += sizeof(T);
    return v;
  }
  void Done() { b->position = static_cast<int32_t>(at - b->data); }
};

// A string of known length (its bytes up to the first 0), then one 0 byte.
inline void PutText(IBuffer* b, const char* text, size_t textLength) {
  const size_t length = textLength + 1;
  if (length < INT32_MAX && Direct(b, static_cast<int32_t>(length))) {
    std::memcpy(b->data + b->position, text, textLength);
    b->data[b->position + static_cast<int32_t>(textLength)] = 0;
    b->position += static_cast<int32_t>(length);
    if (b->position > b->usedSize) b->usedSize = b->position;
    return;
  }
  b->WriteString(text);
}

// A string: its bytes and one 0 byte.
inline void PutText(IBuffer* b, const char* text) {
  if (!text) text = "";
  PutText(b, text, std::strlen(text));
}

// A string read in place where its 0 byte lies inside the buffer, else
// through the buffer's own read ("" when there is none).
class TextRead {
 public:
  explicit TextRead(IBuffer* b) {
    if (b->alignment == 1 && b->type != buffer_wrap && b->position >= 0 && b->position < b->size) {
      const auto* at = reinterpret_cast<const char*>(b->data + b->position);
      const void* end = std::memchr(at, 0, static_cast<size_t>(b->size - b->position));
      if (end) {
        text_ = at;
        length_ = static_cast<size_t>(static_cast<const char*>(end) - at);
        b->position += static_cast<int32_t>(length_) + 1;
        return;
      }
    }
    char* copy = b->ReadString();
    if (copy) own_ = copy;
    String_Free(copy);
    text_ = own_.c_str();
    length_ = own_.size();
  }
  const char* c_str() const { return text_; }
  // Bytes before the 0.
  size_t length() const { return length_; }

 private:
  const char* text_ = "";
  size_t length_ = 0;
  std::string own_;
};

}  // namespace rollback_bytes
