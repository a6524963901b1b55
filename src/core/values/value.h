#pragma once
// The 16-byte script value that every script, builtin and subsystem passes
// around, with its construction, counted copy, assignment and release.
#include <cstddef>
#include <cstdint>

#include "core/values/counted_string.h"

struct KKObjectBase;
struct RValueArray;
class CInstance;

enum RValueKind : uint32_t {
  VALUE_REAL = 0,
  VALUE_STRING = 1,
  VALUE_ARRAY = 2,
  VALUE_PTR = 3,
  VALUE_VEC3 = 4,
  VALUE_UNDEFINED = 5,
  VALUE_OBJECT = 6,
  VALUE_INT32 = 7,
  VALUE_VEC4 = 8,
  VALUE_VEC44 = 9,
  VALUE_INT64 = 10,
  VALUE_ACCESSOR = 11,
  VALUE_NULL = 12,
  VALUE_BOOL = 13,
  VALUE_ITERATOR = 14,
  VALUE_REF = 15,
  VALUE_UNSET = 0xFFFFFF,
};

// Every kind test masks the upper 8 bits off.
constexpr uint32_t RVALUE_KIND_MASK = 0xFFFFFF;
// Bit (kind & 31) of this mask is set for the kinds that hold a reference:
// string (1), array (2) and struct (6). Unset (0xFFFFFF) lands on bit 31 and
// so needs no release.
constexpr uint32_t RVALUE_REFERENCE_KINDS = 0x46;

// The flags word.
constexpr uint32_t RVALUE_FLAG_ENUMERABLE = 1;
constexpr uint32_t RVALUE_FLAG_CONFIGURABLE = 2;
constexpr uint32_t RVALUE_FLAG_WRITABLE = 4;
constexpr uint32_t RVALUE_FLAG_OWNS_POINTER = 8;  // "ptr" values: release deletes the pointee
constexpr uint32_t RVALUE_FLAG_ALL_ATTRIBUTES = 7;

// Ref values: ref type in the high 32 bits, resource index in the low 32.
enum RefType : uint32_t {
  REF_OBJECT = 0x1000000,
  REF_SPRITE = 0x1000001,
  REF_SOUND = 0x1000002,
  REF_ROOM = 0x1000003,
  REF_BACKGROUND = 0x1000004,
  REF_PATH = 0x1000005,
  REF_SCRIPT = 0x1000006,
  REF_FONT = 0x1000007,
  REF_TIMELINE = 0x1000008,
  REF_TILES = 0x1000009,
  REF_SHADER = 0x100000A,
  REF_SEQUENCE = 0x100000B,
  REF_ANIMCURVE = 0x100000C,
  REF_PARTICLE_SYSTEM_RESOURCE = 0x100000D,
  REF_DS_LIST = 0x2000001,
  REF_DS_MAP = 0x2000002,
  REF_DS_GRID = 0x2000004,
  REF_DS_QUEUE = 0x2000008,
  REF_DS_STACK = 0x2000010,
  REF_DS_PRIORITY = 0x2000020,
  REF_INSTANCE = 0x4000001,
  REF_DBGREF = 0x4000002,
  REF_PARTICLE_SYSTEM_INSTANCE = 0x4000004,
  REF_PARTICLE_EMITTER = 0x4000008,
  REF_PARTICLE_TYPE = 0x4000010,
};

// Base of what a "ptr" value may own (flags bit 3): releasing such a value
// deletes the pointee through this virtual destructor.
struct RValueOwnedPointee {
  virtual ~RValueOwnedPointee() = default;
};

struct RValue;
inline bool RValue_NeedsRelease(uint32_t kind) {
  return ((RVALUE_REFERENCE_KINDS >> (kind & 31)) & 1) != 0;
}
// Of those, only a string has a count that a release drops: arrays and
// structs belong to the collector, so releasing one of them does nothing
// and takes no call.
inline bool RValue_HoldsCount(uint32_t kind) {
  return (kind & RVALUE_KIND_MASK) == VALUE_STRING;
}
void RValue_Free(RValue* v);
void RValue_CopyRef(RValue* dst, const RValue* src);
// The interpreter's counted copy: the same, the innermost temporary root (or
// none) standing for the new holder.
inline void RValue_CopyRefVM(RValue* dst, const RValue* src) {
  RValue_CopyRef(dst, src);
}

// Layout (16 bytes, in this order): payload, flags, kind.
//
// The C++ face: a default-constructed value is unset; copies are counted
// copies; moves take the reference over and leave the source unset; the
// destructor releases. Arrays of values that builtins receive are bitwise
// copies they must not release; they are never destroyed through this type.
struct RValue {
  union {
    double real;
    int32_t i32;
    int64_t i64;
    void* ptr;
    CountedString* str;
    RValueArray* array;
    KKObjectBase* obj;
  };
  uint32_t flags;
  uint32_t kind;

  constexpr RValue() : i64(0), flags(0), kind(VALUE_UNSET) {}
  // A value of a kind that holds no payload (unset, undefined, null).
  struct EmptyKind {
    uint32_t kind;
  };
  constexpr explicit RValue(EmptyKind empty) : i64(0), flags(0), kind(empty.kind) {}
  RValue(const RValue& src) : i64(src.i64), flags(src.flags), kind(src.kind) {
    if (NeedsRelease()) RValue_CopyRef(this, &src);
  }
  RValue(RValue&& src) noexcept : i64(src.i64), flags(src.flags), kind(src.kind) {
    src.i64 = 0;
    src.kind = VALUE_UNSET;
  }
  RValue& operator=(const RValue& src);
  RValue& operator=(RValue&& src) noexcept;
  ~RValue() { RValue_FreeRef(); }

  // Inline short-hands for game code.
  explicit RValue(double d) : real(d), flags(0), kind(VALUE_REAL) {}
  explicit RValue(int d) : real(d), flags(0), kind(VALUE_REAL) {}
  explicit RValue(bool b) : real(b ? 1.0 : 0.0), flags(0), kind(VALUE_BOOL) {}
  explicit RValue(const char* text);  // a string value with its own copy of text

  uint32_t Kind() const { return kind & RVALUE_KIND_MASK; }
  bool NeedsRelease() const { return RValue_NeedsRelease(kind); }
  bool IsUnset() const { return Kind() == VALUE_UNSET; }
  bool IsUndefined() const { return Kind() == VALUE_UNDEFINED; }
  // The text of a string value; "" for a null string or any other kind.
  const char* Text() const;

  // Releases what the value holds when its kind holds a reference.
  void RValue_FreeRef() noexcept {
    if (RValue_HoldsCount(kind)) RValue_Free(this);
  }
};
static_assert(sizeof(RValue) == 16, "RValue is 16 bytes");

// The shared read-only undefined value (payload 0, flags 0), read in place of
// arguments the caller did not pass.
extern const RValue RValue_Undefined;

// Construction: set kind and payload, flags 0; the previous content is not released.
inline void RValue_ConstructUnset(RValue* v) {
  v->i64 = 0;
  v->flags = 0;
  v->kind = VALUE_UNSET;
}
inline void RValue_ConstructUndefined(RValue* v) {
  v->i64 = 0;
  v->flags = 0;
  v->kind = VALUE_UNDEFINED;
}
inline void RValue_ConstructFromReal(RValue* v, double d) {
  v->real = d;
  v->flags = 0;
  v->kind = VALUE_REAL;
}
inline void RValue_ConstructFromInt(RValue* v, int i) {
  RValue_ConstructFromReal(v, i);
}
inline void RValue_ConstructFromBool(RValue* v, bool b) {
  v->real = b ? 1.0 : 0.0;
  v->flags = 0;
  v->kind = VALUE_BOOL;
}
inline void RValue_ConstructFromInt64(RValue* v, int64_t i) {
  v->i64 = i;
  v->flags = 0;
  v->kind = VALUE_INT64;
}
// Packed asset id: asset type in the top byte, index in the low 24 bits.
inline void RValue_ConstructRef(RValue* v, uint32_t packed) {
  uint64_t type = REF_OBJECT + (packed >> 24);
  v->i64 = static_cast<int64_t>((type << 32) | (packed & 0xFFFFFFu));
  v->flags = 0;
  v->kind = VALUE_REF;
}
inline void RValue_ConstructRefTyped(RValue* v, uint32_t refType, int32_t index) {
  v->i64 = static_cast<int64_t>((static_cast<uint64_t>(refType) << 32) | static_cast<uint32_t>(index));
  v->flags = 0;
  v->kind = VALUE_REF;
}

// Copies. dst is raw storage holding nothing.
inline void RValue_CopyInto(RValue* dst, const RValue* src) {
  dst->kind = src->kind;
  dst->flags = src->flags;
  if (RValue_NeedsRelease(src->kind)) {
    RValue_CopyRef(dst, src);
  } else {
    dst->i64 = src->i64;
  }
}
inline RValue* RValue_CopyConstruct(RValue* dst, const RValue* src) {
  RValue_CopyInto(dst, src);
  return dst;
}

// Releasing: only kinds 1, 2 and 6 hold anything (see RVALUE_REFERENCE_KINDS),
// and of those only a string has anything to let go.
inline void RValue_Release(RValue* v) {
  if (RValue_HoldsCount(v->kind)) RValue_Free(v);
}
inline void RValue_DestructorCopy(RValue* v) {
  RValue_Release(v);
}

// Assignment. Only RValue_Assign tolerates dst == src.
RValue* RValue_AssignCounted(RValue* dst, const RValue* src);
// The two common cases take no call: a value that holds no reference is a
// bitwise copy, and a reference that dst already holds (dst == src among
// them) changes nothing but the flags: no count moves and no new reference
// is made, so there is nothing for the collector to record.
inline RValue* RValue_Assign(RValue* dst, const RValue* src) {
  const int64_t payload = src->i64;
  const uint32_t flags = src->flags, kind = src->kind;
  if (RValue_NeedsRelease(kind)) {
    if (dst->kind != kind || dst->i64 != payload) return RValue_AssignCounted(dst, src);
  } else {
    RValue_Release(dst);
  }
  dst->i64 = payload;
  dst->flags = flags;
  dst->kind = kind;
  return dst;
}
inline RValue* RValue_CopyAssign(RValue* dst, const RValue* src) {
  RValue_Release(dst);
  RValue_CopyInto(dst, src);
  return dst;
}
inline void RValue_AssignReal(RValue* v, double d) {
  RValue_Release(v);
  RValue_ConstructFromReal(v, d);
}
inline void RValue_AssignInt(RValue* v, int i) {
  RValue_AssignReal(v, i);
}
inline void RValue_AssignBool(RValue* v, bool b) {
  RValue_Release(v);
  RValue_ConstructFromBool(v, b);
}
inline void RValue_AssignInt64Two(RValue* v) {
  RValue_Release(v);
  RValue_ConstructFromInt64(v, 2);
}
inline void RValue_AssignUndefined(RValue* v) {
  RValue_Release(v);
  RValue_ConstructUndefined(v);
}

inline KKObjectBase* RValue_GetObject(const RValue* v) {
  return (v->kind & RVALUE_KIND_MASK) == VALUE_OBJECT ? v->obj : nullptr;
}

// Strings.
// Makes v a constant string over text (not copied); v's content is not released.
CountedString* RValue_SetConstString(RValue* v, const char* text);
// Releases v, then makes it a string holding a copy of text.
void RValue_SetString(RValue* v, const char* text);
// As RValue_SetString for storage that holds nothing.
void RValue_InitString(RValue* v, const char* text);
// Releases v, then makes it share s (count + 1).
void RValue_SetStringObject(RValue* v, CountedString* s);

// Names.
const char* RValue_KindName(const RValue* v);
const char* RefType_Name(uint32_t refType);

// Text form: appends v's text to a growable memory-manager buffer given as
// cursor (at the NUL), base and capacity; each in-out.
void RValue_AppendText(char** cursor, char** base, int* capacity, const RValue* v);
// The text form as a new memory-manager text (String_Free it).
char* RValue_ToText(const RValue* v);
// The text form of a real into out (cut to size - 1 bytes, NUL-terminated):
// a whole value as a plain integer, any other finite value with two
// decimals, NaN and the infinities by name. Returns the length written.
size_t RValue_RealText(double d, char* out, size_t size);

// 32-bit hash of a value (array set builtins).
uint32_t RValue_GetHash(const RValue* v);
// The hash under which maps file a key: the text's CRC for strings, the
// CRC of the 8 payload bytes for numbers and references, and for the
// integer kinds, bools, refs, null and iterators the CRC of their real
// conversion, so 1, the int32 1, the int64 1 and true share one hash.
// Unset and undefined hash to 0. Marks in the kind's top bits never count.
int32_t RValue_HashKey(const RValue* v);

// Saved form (see core/buffers/value_buffer.h for the buffer interface).
class IBuffer;
void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer);
void RValue_ReadFromBuffer(RValue* v, IBuffer* buffer);

// A growable text used by messages and string building.
struct TextBuilder {
  char* data = nullptr;
  int32_t capacity = 0;
  int32_t length = 0;
};
void TextBuilder_Append(TextBuilder* b, const char* text);
void TextBuilder_Free(TextBuilder* b);
