#include "support/memory_buffer.h"

#include <cstring>

namespace {

double AsReal(const RValue* v) {
  switch (v->Kind()) {
    case VALUE_INT32:
      return v->i32;
    case VALUE_INT64:
      return static_cast<double>(v->i64);
    default:
      return v->real;
  }
}

int64_t AsInt64(const RValue* v) {
  switch (v->Kind()) {
    case VALUE_INT32:
      return v->i32;
    case VALUE_INT64:
      return v->i64;
    default:
      return static_cast<int64_t>(v->real);
  }
}

size_t SizeOf(int type) {
  switch (type) {
    case BUFFER_F64:
    case BUFFER_U64:
      return 8;
    default:
      return 4;
  }
}

}  // namespace

void MemoryBuffer::Write(int type, RValue* value) {
  uint8_t raw[8];
  if (type == BUFFER_F64) {
    double d = AsReal(value);
    std::memcpy(raw, &d, 8);
  } else if (type == BUFFER_U64) {
    int64_t i = AsInt64(value);
    std::memcpy(raw, &i, 8);
  } else if (type == BUFFER_F32) {
    auto f = static_cast<float>(AsReal(value));
    std::memcpy(raw, &f, 4);
  } else {
    auto i = static_cast<uint32_t>(AsInt64(value));
    std::memcpy(raw, &i, 4);
  }
  bytes.insert(bytes.end(), raw, raw + SizeOf(type));
}

void MemoryBuffer::Read(int type, RValue* out) {
  RValue_AssignUndefined(out);
  if (type == BUFFER_STRING) {
    char* text = ReadString();
    RValue_SetString(out, text);
    String_Free(text);
    return;
  }
  size_t n = SizeOf(type);
  if (position + n > bytes.size()) return;
  const uint8_t* p = bytes.data() + position;
  position += n;
  if (type == BUFFER_F64) {
    double d;
    std::memcpy(&d, p, 8);
    RValue_ConstructFromReal(out, d);
  } else if (type == BUFFER_U64) {
    int64_t i;
    std::memcpy(&i, p, 8);
    RValue_ConstructFromInt64(out, i);
  } else if (type == BUFFER_F32) {
    float f;
    std::memcpy(&f, p, 4);
    RValue_ConstructFromReal(out, f);
  } else if (type == BUFFER_S32) {
    int32_t i;
    std::memcpy(&i, p, 4);
    RValue_ConstructFromReal(out, i);
  } else {
    uint32_t u;
    std::memcpy(&u, p, 4);
    RValue_ConstructFromReal(out, u);
  }
}

void MemoryBuffer::WriteString(const char* text) {
  if (!text) text = "\x04";
  bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
}

char* MemoryBuffer::ReadString() {
  const void* nul = std::memchr(bytes.data() + position, 0, bytes.size() - position);
  if (!nul) return nullptr;
  const char* text = reinterpret_cast<const char*>(bytes.data() + position);
  position = static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes.data()) + 1;
  return String_Dup(text);
}
