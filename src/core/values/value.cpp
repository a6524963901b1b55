#include "core/values/value.h"

#include "core/gc/gc_roots.h"
#include "core/objects/array.h"

// Constant-initialised: static constructors of compiled scripts may read it.
constinit const RValue RValue_Undefined{RValue::EmptyKind{VALUE_UNDEFINED}};

void RValue_Free(RValue* v) {
  switch (v->kind & RVALUE_KIND_MASK) {
    case VALUE_STRING:
      CountedString_Release(v->str);
      v->str = nullptr;
      break;
    case VALUE_PTR:
      if ((v->flags & RVALUE_FLAG_OWNS_POINTER) && v->ptr) delete static_cast<RValueOwnedPointee*>(v->ptr);
      break;
    default:
      break;  // arrays and objects belong to the collector
  }
}

void RValue_CopyRef(RValue* dst, const RValue* src) {
  switch (src->kind & RVALUE_KIND_MASK) {
    case VALUE_STRING:
      dst->str = src->str;
      CountedString_AddRef(dst->str);
      break;
    // A counted copy of a reference is recorded against the innermost
    // barrier target, the holder the copy is made for.
    case VALUE_ARRAY:
      dst->ptr = src->ptr;
      if (src->array) GC_WriteBarrierFromTop(src->array->thing);
      break;
    case VALUE_OBJECT:
      dst->ptr = src->ptr;
      if (src->obj) GC_WriteBarrierFromTop(src->obj);
      break;
    default:
      break;
  }
}

// Taking a bitwise copy of src first keeps a string alive when dst's release
// would drop the last reference to the very string being assigned.
RValue* RValue_AssignCounted(RValue* dst, const RValue* src) {
  if (dst == src) return dst;
  RValue tmp;
  tmp.i64 = src->i64;
  tmp.flags = src->flags;
  tmp.kind = src->kind;
  if (tmp.NeedsRelease()) RValue_CopyRef(&tmp, src);
  RValue_Release(dst);
  dst->i64 = tmp.i64;
  dst->flags = tmp.flags;
  dst->kind = tmp.kind;
  tmp.kind = VALUE_UNSET;  // ownership moved to dst
  return dst;
}

RValue& RValue::operator=(const RValue& src) {
  return *RValue_Assign(this, &src);
}

RValue& RValue::operator=(RValue&& src) noexcept {
  if (this == &src) return *this;
  RValue_FreeRef();
  i64 = src.i64;
  flags = src.flags;
  kind = src.kind;
  src.i64 = 0;
  src.kind = VALUE_UNSET;
  return *this;
}

RValue::RValue(const char* text) : RValue() {
  RValue_InitString(this, text);
}

const char* RValue::Text() const {
  if (Kind() != VALUE_STRING || !str || !str->text) return String_Empty;
  return str->text;
}

CountedString* RValue_SetConstString(RValue* v, const char* text) {
  v->str = CountedString_CreateConst(text);
  v->flags = 0;
  v->kind = VALUE_STRING;
  return v->str;
}

void RValue_InitString(RValue* v, const char* text) {
  v->str = CountedString_Create(text);
  v->flags = 0;
  v->kind = VALUE_STRING;
}

// The new string is made before v lets go of its old one: text may point into
// the very string v holds.
void RValue_SetString(RValue* v, const char* text) {
  CountedString* s = CountedString_Create(text);
  RValue_AssignUndefined(v);
  v->str = s;
  v->kind = VALUE_STRING;
}

void RValue_SetStringObject(RValue* v, CountedString* s) {
  CountedString_AddRef(s);
  RValue_AssignUndefined(v);
  v->str = s;
  v->kind = VALUE_STRING;
}
