// The saved form of a value: its kind word, then its payload by kind.
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/values/counted_string.h"
#include "core/values/value.h"

namespace {

// Arrays nest by recursion; a damaged or hostile save must not run the stack
// out, so nesting beyond this is refused.
constexpr int kMaxSavedNesting = 512;
// Every saved element takes at least its 4-byte kind word.
constexpr int64_t kMinSavedValueBytes = 4;

void WriteNumber(IBuffer* buffer, int type, double d) {
  RValue v(d);
  buffer->WriteValue(type, &v);
}

void WriteInt64(IBuffer* buffer, int64_t i) {
  RValue v;
  RValue_ConstructFromInt64(&v, i);
  buffer->WriteValue(BUFFER_U64, &v);
}

int64_t AsInt64(const RValue& v) {
  switch (v.Kind()) {
    case VALUE_INT64:
      return v.i64;
    case VALUE_INT32:
      return v.i32;
    case VALUE_REAL:
    case VALUE_BOOL:
      if (v.real >= -9223372036854775808.0 && v.real < 9223372036854775808.0)
        return static_cast<int64_t>(v.real);
      return 0;
    default:
      return 0;
  }
}

int64_t ReadInteger(IBuffer* buffer, int type) {
  RValue v;
  return buffer->ReadValue(type, &v) == BUFFER_OK ? AsInt64(v) : 0;
}

double ReadReal(IBuffer* buffer) {
  RValue v;
  if (buffer->ReadValue(BUFFER_F64, &v) != BUFFER_OK) return 0;
  if (v.Kind() == VALUE_REAL || v.Kind() == VALUE_BOOL) return v.real;
  return static_cast<double>(AsInt64(v));
}

bool IsSavedKind(uint32_t kind) {
  return kind <= VALUE_REF || kind == VALUE_UNSET;
}

void WriteValue(const RValue* v, IBuffer* buffer) {
  uint32_t kind = v->kind & RVALUE_KIND_MASK;
  WriteNumber(buffer, BUFFER_U32, kind);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      WriteNumber(buffer, BUFFER_F64, v->real);
      break;
    case VALUE_STRING:
      buffer->WriteString(v->str ? v->str->text : nullptr);
      break;
    case VALUE_ARRAY: {
      const int32_t length = v->array ? v->array->length : 0;
      WriteNumber(buffer, BUFFER_S32, length);
      for (int32_t i = 0; i < length; ++i) {
        RValue element;
        Array_ReadElement(v->array, i, &element);
        WriteValue(&element, buffer);
      }
      break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      WriteInt64(buffer, v->i64);
      break;
    case VALUE_INT32:
      WriteNumber(buffer, BUFFER_S32, v->i32);
      break;
    default:
      break;
  }
}

// Returns false (v left undefined) when the saved data is damaged.
bool ReadValue(RValue* v, IBuffer* buffer, int depth);

// Whether n more bytes are there to read: every payload is checked before
// it is read, so a value cut short is refused rather than read as zeros.
bool Has(IBuffer* buffer, int64_t n) {
  return buffer->BytesLeft() >= n;
}

// A string's bytes and its terminator, all inside the data.
bool ReadText(RValue* v, IBuffer* buffer) {
  const int64_t before = buffer->BytesLeft();
  if (before < 1) return false;
  char* text = buffer->ReadString();
  const bool whole = text && before - buffer->BytesLeft() == static_cast<int64_t>(std::strlen(text)) + 1;
  if (whole) RValue_InitString(v, text);
  String_Free(text);
  return whole;
}

bool ReadArray(RValue* v, IBuffer* buffer, int depth) {
  if (!Has(buffer, 4)) return false;
  int64_t length = ReadInteger(buffer, BUFFER_S32);
  if (length < 0 || length > buffer->BytesLeft() / kMinSavedValueBytes || depth >= kMaxSavedNesting) {
    return false;
  }
  RValue_ConstructUnset(v);
  RValue_NewArray(v, static_cast<int32_t>(length));
  for (int32_t i = 0; i < length; ++i) {
    if (!ReadValue(v->array->items + i, buffer, depth + 1)) return false;
  }
  return true;
}

bool ReadValue(RValue* v, IBuffer* buffer, int depth) {
  if (buffer->BytesLeft() < kMinSavedValueBytes) return false;
  auto kind = static_cast<uint32_t>(ReadInteger(buffer, BUFFER_S32));
  if (!IsSavedKind(kind)) return false;
  v->i64 = 0;
  v->flags = 0;
  v->kind = kind;
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      if (!Has(buffer, 8)) return false;
      v->real = ReadReal(buffer);
      return true;
    case VALUE_STRING:
      v->kind = VALUE_UNDEFINED;
      return ReadText(v, buffer);
    case VALUE_ARRAY:
      v->kind = VALUE_UNDEFINED;
      return ReadArray(v, buffer, depth);
    case VALUE_PTR:
      // An address read from saved data points at nothing this run owns:
      // it is skipped and the value reads back as a null pointer.
      if (!Has(buffer, 8)) return false;
      ReadInteger(buffer, BUFFER_U64);
      return true;
    case VALUE_INT64:
    case VALUE_REF:
      if (!Has(buffer, 8)) return false;
      v->i64 = ReadInteger(buffer, BUFFER_U64);
      return true;
    case VALUE_INT32:
      if (!Has(buffer, 4)) return false;
      v->i32 = static_cast<int32_t>(ReadInteger(buffer, BUFFER_S32));
      return true;
    case VALUE_UNSET:
      return true;
    default:
      // Nothing else can be restored from a file (objects, vectors,
      // accessors, iterators): it reads back as undefined.
      v->kind = VALUE_UNDEFINED;
      return true;
  }
}

}  // namespace

void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer) {
  WriteValue(v, buffer);
}

// v is raw storage on entry. Damaged data leaves v undefined and reports.
void RValue_ReadFromBuffer(RValue* v, IBuffer* buffer) {
  RValue_ConstructUndefined(v);
  if (!ReadValue(v, buffer, 0)) {
    RValue_AssignUndefined(v);
    Error_Report("Saved value is damaged or truncated");
  }
}
