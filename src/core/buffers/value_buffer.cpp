// The buffer object: construction, typed access, Seek and Resize, and the
// byte-only buffer.
#include "core/buffers/value_buffer.h"

#include <cstring>

#include "core/code/builtin_args.h"
#include "core/memory/memory_manager.h"

const char* const kBufferUnknownTypeText =
    "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
    "buffer_vbuffer";

namespace {

constexpr int32_t kMaxAlignment = 1024;

// Byte sizes by value type; 0 for string, text and unknown types.
constexpr int8_t kFixedSizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};

int32_t FixedSize(int32_t type) {
  return static_cast<uint32_t>(type) < sizeof kFixedSizes ? kFixedSizes[type] : 0;
}

int32_t RoundAlignment(int32_t alignment) {
  int32_t a = 1;
  while (a < alignment && a < kMaxAlignment) a <<= 1;
  return a;
}

uint8_t* AlignUp(uint8_t* p, int32_t alignment) {
  const auto address = reinterpret_cast<uintptr_t>(p);
  const auto mask = static_cast<uintptr_t>(alignment - 1);
  return reinterpret_cast<uint8_t*>((address + mask) & ~mask);
}

int32_t Mod(int64_t value, int32_t modulus) {
  const int64_t r = value % modulus;
  return static_cast<int32_t>(r < 0 ? r + modulus : r);
}

void SetInt32(RValue* out, int32_t i) {
  out->i64 = 0;
  out->i32 = i;
  out->flags = 0;
  out->kind = VALUE_INT32;
}

// A value encoded for writing: its bytes and their number.
struct Encoded {
  uint8_t scratch[8];
  const uint8_t* bytes = scratch;
  int32_t length = 0;
};

template <typename T>
void Put(Encoded* e, T v) {
  std::memcpy(e->scratch, &v, sizeof v);
  e->length = sizeof v;
}

// Plain numbers are by far the most common argument: they skip the general
// conversion, giving what it would give.
int32_t ToInt32(const RValue* v) {
  if (v->kind == VALUE_REAL && v->real > -2147483649.0 && v->real < 2147483648.0) {
    return static_cast<int32_t>(v->real);
  }
  return Arg_GetInt32(v, 0);
}

// False for an unknown type or a string without text. The unsigned 16- and
// 32-bit types may take the signed 32-bit conversion (the fill rule).
// Inlined so that typed writes of numbers jump straight to their case.
[[gnu::always_inline]] inline bool Encode(int32_t type, const RValue* v, Encoded* e,
                                          bool unsignedAsSigned = false) {
  switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
      Put(e, static_cast<uint8_t>(ToInt32(v)));
      return true;
    case BUFFER_U16:
      Put(e,
          static_cast<uint16_t>(unsignedAsSigned ? static_cast<uint32_t>(ToInt32(v)) : Arg_GetUInt32(v, 0)));
      return true;
    case BUFFER_S16:
      Put(e, static_cast<uint16_t>(ToInt32(v)));
      return true;
    case BUFFER_U32:
      Put(e, unsignedAsSigned ? static_cast<uint32_t>(ToInt32(v)) : Arg_GetUInt32(v, 0));
      return true;
    case BUFFER_S32:
      Put(e, ToInt32(v));
      return true;
    case BUFFER_F16:
      Put(e, Half_FromReal(Arg_GetReal(v, 0)));
      return true;
    case BUFFER_F32:
      Put(e, Arg_GetFloat(v, 0));
      return true;
    case BUFFER_F64:
      Put(e, v->kind == VALUE_REAL ? v->real : Arg_GetReal(v, 0));
      return true;
    case BUFFER_BOOL:
      Put(e, static_cast<uint8_t>(Arg_GetBool(v, 0) ? 1 : 0));
      return true;
    case BUFFER_U64:
      Put(e, Arg_GetInt64(v, 0));
      return true;
    case BUFFER_STRING:
    case BUFFER_TEXT: {
      if (v->Kind() == VALUE_STRING && (!v->str || !v->str->text)) return false;
      const char* text = Arg_GetString(v, 0);
      e->bytes = reinterpret_cast<const uint8_t*>(text);
      e->length = static_cast<int32_t>(std::strlen(text)) + (type == BUFFER_STRING ? 1 : 0);
      return true;
    }
    default:
      return false;
  }
}

// Numbers are copied with fixed-size moves rather than a library call.
void CopyEncoded(uint8_t* to, const Encoded& e) {
  if (e.bytes != e.scratch) {
    std::memcpy(to, e.bytes, static_cast<size_t>(e.length));
    return;
  }
  switch (e.length) {
    case 1:
      *to = e.scratch[0];
      break;
    case 2:
      std::memcpy(to, e.scratch, 2);
      break;
    case 4:
      std::memcpy(to, e.scratch, 4);
      break;
    default:
      std::memcpy(to, e.scratch, 8);
      break;
  }
}

// A plain number stored as the types whose conversion of a number is a
// plain cast; false (nothing stored) for the others and for integers out of
// the 32-bit range, which take the general conversions.
inline bool StoreReal(int32_t type, double d, uint8_t* to) {
  const bool int32Range = d > -2147483649.0 && d < 2147483648.0;
  switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
      if (!int32Range) return false;
      *to = static_cast<uint8_t>(static_cast<int32_t>(d));
      return true;
    case BUFFER_S16: {
      if (!int32Range) return false;
      const auto v = static_cast<uint16_t>(static_cast<int32_t>(d));
      std::memcpy(to, &v, 2);
      return true;
    }
    case BUFFER_S32: {
      if (!int32Range) return false;
      const auto v = static_cast<int32_t>(d);
      std::memcpy(to, &v, 4);
      return true;
    }
    case BUFFER_F32: {
      const auto v = static_cast<float>(d);
      std::memcpy(to, &v, 4);
      return true;
    }
    case BUFFER_F64:
      std::memcpy(to, &d, 8);
      return true;
    default:
      return false;
  }
}

template <typename T>
T Get(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Decodes a fixed-size value (not string or text).
[[gnu::always_inline]] inline void Decode(int32_t type, const uint8_t* p, RValue* out) {
  switch (type) {
    case BUFFER_U8:
    case BUFFER_BOOL:
      SetInt32(out, p[0]);
      break;
    case BUFFER_S8:
      SetInt32(out, static_cast<int8_t>(p[0]));
      break;
    case BUFFER_U16:
      SetInt32(out, Get<uint16_t>(p));
      break;
    case BUFFER_S16:
      SetInt32(out, Get<int16_t>(p));
      break;
    case BUFFER_U32:
      RValue_ConstructFromInt64(out, Get<uint32_t>(p));
      break;
    case BUFFER_S32:
      SetInt32(out, Get<int32_t>(p));
      break;
    case BUFFER_F16:
      RValue_ConstructFromReal(out, Half_ToFloat(Get<uint16_t>(p)));
      break;
    case BUFFER_F32:
      RValue_ConstructFromReal(out, Get<float>(p));
      break;
    case BUFFER_F64:
      RValue_ConstructFromReal(out, Get<double>(p));
      break;
    case BUFFER_U64:
      RValue_ConstructFromInt64(out, Get<int64_t>(p));
      break;
    default:
      RValue_ConstructFromReal(out, 0);
      break;
  }
}

// The string at offset, up to its NUL or the end of the buffer (no wrap).
// Returns the bytes taken before the NUL.
int32_t ReadText(const IBuffer* b, int32_t offset, RValue* out) {
  const int32_t left = b->size - offset;
  const auto* start = b->data + offset;
  const void* nul = left > 0 ? std::memchr(start, 0, static_cast<size_t>(left)) : nullptr;
  const int32_t length = nul ? static_cast<int32_t>(static_cast<const uint8_t*>(nul) - start) : left;
  RValue_Release(out);
  RValue_ConstructUndefined(out);
  if (nul) {
    RValue_InitString(out, reinterpret_cast<const char*>(start));
  } else {
    char* copy = static_cast<char*>(KK_MALLOC(static_cast<size_t>(length) + 1));
    if (length > 0) std::memcpy(copy, start, static_cast<size_t>(length));
    copy[length] = '\0';
    RValue_InitString(out, copy);
    KK_FREE(copy);
  }
  return length;
}

}  // namespace

int32_t Buffer_ValueSize(int32_t type) {
  return FixedSize(type);
}

// ---- construction ------------------------------------------------------------

IBuffer::IBuffer(int32_t size_, int32_t type_, int32_t alignment_)
    : alignment(RoundAlignment(alignment_)), type(type_) {
  size = size_ > 0 ? size_ : 0;
  allocatedSize = static_cast<uint32_t>(size) + static_cast<uint32_t>(alignment);
  rawBlock = static_cast<uint8_t*>(KK_CALLOC(allocatedSize));
  data = AlignUp(rawBlock, alignment);
  RValue_ConstructFromReal(&scratch, 0);
}

IBuffer::IBuffer(void* memory, int32_t size_, int32_t type_, int32_t alignment_, bool owns)
    : alignment(RoundAlignment(alignment_)), type(type_), ownsMemory(owns) {
  size = size_ > 0 ? size_ : 0;
  allocatedSize = static_cast<uint32_t>(size) + static_cast<uint32_t>(alignment);
  rawBlock = static_cast<uint8_t*>(memory);
  data = rawBlock;
  RValue_ConstructFromReal(&scratch, 0);
}

IBuffer::IBuffer() {
  RValue_ConstructFromReal(&scratch, 0);
}

IBuffer::~IBuffer() {
  if (ownsMemory) KK_FREE(rawBlock);
  rawBlock = nullptr;
  data = nullptr;
  size = 0;
  usedSize = 0;
}

void IBuffer::RaiseUsedSize(int64_t end) {
  if (end > usedSize) usedSize = static_cast<int32_t>(end < size ? end : size);
}

// ---- typed access ------------------------------------------------------------

bool IBuffer::AlignPosition() {
  const int64_t mask = alignment - 1;
  int64_t p = ((static_cast<int64_t>(position) + wrapPhase + mask) & ~mask) - wrapPhase;
  if (p >= size) {
    if (type == buffer_wrap) {
      if (size <= 0) return false;  // nothing to wrap round
      const int64_t turns = p / size;
      wrapPhase = Mod(wrapPhase + (turns % alignment) * (size % alignment), alignment);
      p -= turns * size;
    } else if (type != buffer_grow) {
      position = static_cast<int32_t>(p < INT32_MAX ? p : INT32_MAX);
      return false;
    }
  }
  position = static_cast<int32_t>(p < INT32_MAX ? p : INT32_MAX);
  return true;
}

// Sequential access spends its time here, so the common case (a plain number
// written where there is room, or read where it is, in a buffer that does
// not wrap) runs first in a few instructions and everything else in the
// general paths below.
int32_t IBuffer::WriteValue(int32_t valueType, const RValue* value) {
  if (type != buffer_wrap && value->kind == VALUE_REAL) {
    const int32_t n = FixedSize(valueType);
    const int64_t mask = alignment - 1;
    const int64_t at = (static_cast<int64_t>(position) + mask) & ~mask;  // no phase outside wrap buffers
    if (n > 0 && at + n <= size && StoreReal(valueType, value->real, data + at)) {
      position = static_cast<int32_t>(at + n);
      RaiseUsedSize(position);
      return BUFFER_OK;
    }
  }
  return WriteValueGeneral(valueType, value);
}

int32_t IBuffer::ReadValue(int32_t valueType, RValue* out) {
  const int32_t n = FixedSize(valueType);
  if (type != buffer_wrap && n > 0) {
    const int64_t mask = alignment - 1;
    const int64_t at = (static_cast<int64_t>(position) + mask) & ~mask;
    if (at + n <= size) {
      RValue_Release(out);
      Decode(valueType, data + at, out);
      position = static_cast<int32_t>(at + n);
      return BUFFER_OK;
    }
  }
  return ReadValueGeneral(valueType, out);
}

int32_t IBuffer::WriteValueGeneral(int32_t valueType, const RValue* value) {
  if (!AlignPosition()) return BUFFER_NO_ROOM;
  Encoded e;
  if (!Encode(valueType, value, &e)) return BUFFER_ERROR;
  const int64_t end = static_cast<int64_t>(position) + e.length;
  if (type == buffer_wrap) {
    // Byte by byte, so that a value may straddle the end.
    for (int32_t i = 0; i < e.length; ++i) {
      data[position] = e.bytes[i];
      RaiseUsedSize(position + 1);
      if (++position == size) {
        position = 0;
        wrapPhase = Mod(static_cast<int64_t>(wrapPhase) + size, alignment);
      }
    }
    return BUFFER_OK;
  }
  if (end > size) {
    if (type != buffer_grow || end > INT32_MAX) return BUFFER_NO_ROOM;
    int64_t grown = size > 0 ? size : 4;
    while (grown < end) grown *= 2;
    Resize(static_cast<int32_t>(grown < INT32_MAX ? grown : INT32_MAX));
  }
  CopyEncoded(data + position, e);
  position = static_cast<int32_t>(end);
  RaiseUsedSize(end);
  return BUFFER_OK;
}

int32_t IBuffer::ReadValueGeneral(int32_t valueType, RValue* out) {
  RValue_AssignReal(out, 0);
  // A grow buffer may stand past its end here: nothing lies there to read.
  if (!AlignPosition() || position >= size) {
    RValue_AssignReal(out, BUFFER_OUTSIDE);
    return BUFFER_ERROR;
  }
  if (valueType == BUFFER_STRING || valueType == BUFFER_TEXT) {
    const int64_t next = static_cast<int64_t>(position) + ReadText(this, position, out) + 1;
    position = static_cast<int32_t>(next < INT32_MAX ? next : INT32_MAX);
    return BUFFER_OK;
  }
  const int32_t n = FixedSize(valueType);
  if (n == 0) return BUFFER_ERROR;
  uint8_t bytes[8];
  const uint8_t* p = data + position;
  if (type == buffer_wrap) {
    for (int32_t i = 0; i < n; ++i) {
      bytes[i] = data[position];
      if (++position == size) {
        position = 0;
        wrapPhase = Mod(static_cast<int64_t>(wrapPhase) + size, alignment);
      }
    }
    p = bytes;
  } else {
    if (static_cast<int64_t>(position) + n > size) {
      RValue_AssignReal(out, BUFFER_OUTSIDE);
      return BUFFER_ERROR;
    }
    position += n;
  }
  Decode(valueType, p, out);
  return BUFFER_OK;
}

void IBuffer::Peek(int32_t offset, int32_t valueType, RValue* out) {
  if (offset < 0) return;
  if (type == buffer_wrap) {
    if (size <= 0) return;
    offset = Mod(offset, size);
  }
  if (valueType == BUFFER_STRING || valueType == BUFFER_TEXT) {
    if (offset <= size) ReadText(this, offset, out);
    return;
  }
  const int32_t n = FixedSize(valueType);
  if (n == 0) {
    RValue_AssignReal(out, 0);
    return;
  }
  uint8_t bytes[8];
  if (type == buffer_wrap) {
    for (int32_t i = 0; i < n; ++i) bytes[i] = data[(offset + i) % size];
  } else {
    if (offset > size - n) return;
    std::memcpy(bytes, data + offset, static_cast<size_t>(n));
  }
  RValue_Release(out);
  Decode(valueType, bytes, out);
}

void IBuffer::Poke(int32_t offset, int32_t valueType, const RValue* value) {
  if (offset < 0 || valueType < BUFFER_U8 || valueType > BUFFER_TEXT) return;
  Encoded e;
  if (!Encode(valueType, value, &e)) return;
  if (type == buffer_wrap) {
    if (size <= 0) return;
    int32_t at = Mod(offset, size);
    for (int32_t i = 0; i < e.length; ++i) {
      data[at] = e.bytes[i];
      RaiseUsedSize(at + 1);
      if (++at == size) at = 0;
    }
    return;
  }
  if (offset > size - e.length) return;
  CopyEncoded(data + offset, e);
  RaiseUsedSize(static_cast<int64_t>(offset) + e.length);
}

int32_t IBuffer::WriteArray(int32_t valueType, const uint8_t* bytes, int32_t count) {
  if (valueType != BUFFER_U8) return BUFFER_BYTES_ONLY;
  if (count < 0 || (count > 0 && !bytes)) return BUFFER_ERROR;
  const int64_t end = static_cast<int64_t>(position) + count;
  if (end > size) {
    if (type != buffer_grow || end > INT32_MAX) return BUFFER_NO_ROOM;
    const int64_t doubled = static_cast<int64_t>(size) * 2;
    Resize(static_cast<int32_t>(doubled > end && doubled <= INT32_MAX ? doubled : end));
  }
  if (count > 0) std::memcpy(data + position, bytes, static_cast<size_t>(count));
  position = static_cast<int32_t>(end);
  RaiseUsedSize(end);
  return BUFFER_OK;
}

// The walk goes element slot by element slot: with an element length the
// slots are that long from the offset, without one a slot starts at every
// multiple of the alignment. Bytes between an element and the next slot
// start are gaps; so are the bytes at the end of the range too short for one
// more element.
void IBuffer::Fill(int32_t offset, int32_t count, int32_t valueType, const RValue* value,
                   int32_t elementLength, bool zeroGaps) {
  if (size <= 0 || valueType < BUFFER_U8 || valueType > BUFFER_TEXT) return;
  Encoded e;
  if (!Encode(valueType, value, &e, true)) return;
  const int32_t element = elementLength > 0 && e.length > elementLength ? elementLength : e.length;
  if (element == 0) return;
  int64_t range = count < 0 ? size : count;
  if (type == buffer_wrap) {
    offset = Mod(offset, size);
  } else {
    if (offset < 0 || offset >= size) return;
    if (range > size - offset) range = size - offset;
  }
  auto at = [&](int64_t i) { return static_cast<int32_t>((offset + i) % size); };
  auto slotStart = [&](int64_t i) {
    return elementLength > 0 ? i % elementLength == 0 : at(i) % alignment == 0;
  };
  auto gapByte = [&](int64_t i) {
    if (!zeroGaps) return;
    data[at(i)] = 0;
    RaiseUsedSize(at(i) + 1);
  };
  int64_t i = 0;
  while (i < range) {
    if (slotStart(i)) {
      if (range - i < element) {
        for (; i < range; ++i) gapByte(i);
        break;
      }
      for (int32_t j = 0; j < element; ++j, ++i) {
        data[at(i)] = e.bytes[j];
        RaiseUsedSize(at(i) + 1);
      }
    }
    for (; i < range && !slotStart(i); ++i) gapByte(i);
  }
}

// ---- cursor and size ---------------------------------------------------------

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
  switch (base) {
    case 0:
      wrapPhase = 0;
      position = offset > 0 ? offset : 0;
      break;
    case 1: {
      int64_t p = static_cast<int64_t>(position) + offset;
      if (type == buffer_wrap) {
        if (size <= 0) break;  // nothing to wrap round
        // Each pass over the end moves the phase by the size, back or forth;
        // the passes are counted at once rather than walked.
        const int64_t turns = p < 0 ? -((-p + size - 1) / size) : p / size;
        wrapPhase = Mod(wrapPhase + (turns % alignment) * (size % alignment), alignment);
        p -= turns * size;
      } else if (p < 0) {
        p = 0;
      }
      position = static_cast<int32_t>(p < INT32_MAX ? p : INT32_MAX);
      break;
    }
    case 2: {
      wrapPhase = 0;
      const int32_t back = offset < 0 ? 0 : (offset > size ? size : offset);
      position = size - back;
      break;
    }
    default:
      break;
  }
  return position;
}

int32_t IBuffer::Resize(int32_t newSize) {
  if (newSize < 0) return usedSize;
  const uint32_t allocate = static_cast<uint32_t>(newSize) + static_cast<uint32_t>(alignment);
  auto* block = static_cast<uint8_t*>(KK_MALLOC(allocate));
  uint8_t* aligned = AlignUp(block, alignment);
  const int32_t keep = size < newSize ? size : newSize;
  if (keep > 0) std::memcpy(aligned, data, static_cast<size_t>(keep));
  std::memset(aligned + keep, 0, static_cast<size_t>(block + allocate - (aligned + keep)));
  if (ownsMemory) KK_FREE(rawBlock);
  rawBlock = block;
  allocatedSize = allocate;
  data = aligned;
  size = newSize;
  ownsMemory = true;
  if (position >= newSize) {
    position = 0;
    wrapPhase = 0;
  }
  const int32_t used = usedSize > position ? usedSize : position;
  usedSize = used < newSize ? used : newSize;
  return usedSize;
}

void IBuffer::GrowTo(int32_t newSize) {
  if (newSize <= size) return;
  // The room past the size was zeroed when the block was made.
  const int64_t room = ownsMemory && rawBlock ? rawBlock + allocatedSize - data : 0;
  if (newSize <= room) {
    size = newSize;
    return;
  }
  const int64_t doubled = int64_t{size} * 2;
  const int64_t capacity =
      doubled > newSize ? (doubled < INT32_MAX - 64 ? doubled : INT32_MAX - 64) : newSize;
  Resize(static_cast<int32_t>(capacity > newSize ? capacity : newSize));
  size = newSize;
  // Resize counted the bytes up to the position as used against the larger
  // capacity; past the new size they are not the buffer's.
  if (usedSize > size) usedSize = size;
}

// ---- strings -----------------------------------------------------------------

char* IBuffer::ReadString() {
  char* copy = nullptr;
  if (ReadValue(BUFFER_STRING, &scratch) == BUFFER_OK && scratch.Kind() == VALUE_STRING && scratch.str &&
      scratch.str->text) {
    copy = String_Dup(scratch.str->text);
  }
  RValue_AssignUndefined(&scratch);
  return copy;
}

int32_t IBuffer::WriteString(const char* text) {
  RValue_SetString(&scratch, text ? text : "\x04");
  const int32_t result = WriteValue(BUFFER_STRING, &scratch);
  RValue_AssignUndefined(&scratch);
  return result;
}

// ---- single bytes ------------------------------------------------------------

int32_t Buffer_Fast::WriteValue(int32_t valueType, const RValue* value) {
  if (valueType != BUFFER_U8) return BUFFER_BYTES_ONLY;
  if (position >= size) return BUFFER_NO_ROOM;
  if (position >= usedSize) usedSize = position + 1;
  data[position++] = static_cast<uint8_t>(ToInt32(value));
  return BUFFER_OK;
}

int32_t Buffer_Fast::ReadValue(int32_t valueType, RValue* out) {
  RValue_AssignReal(out, 0);
  if (valueType != BUFFER_U8) return BUFFER_BYTES_ONLY;
  if (position >= size) return BUFFER_NO_ROOM;
  out->real = data[position++];
  return BUFFER_OK;
}

void Buffer_Fast::Peek(int32_t offset, int32_t valueType, RValue* out) {
  RValue_AssignReal(out, 0);
  if (valueType == BUFFER_U8 && offset >= 0 && offset < size) out->real = data[offset];
}

void Buffer_Fast::Poke(int32_t offset, int32_t valueType, const RValue* value) {
  if (valueType != BUFFER_U8 || offset < 0 || offset >= size) return;
  data[offset] = static_cast<uint8_t>(ToInt32(value));
  if (usedSize < offset + 1) usedSize = offset + 1;
}
