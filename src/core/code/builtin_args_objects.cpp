// Argument getters for texts, arrays, structs, callables and resource
// references.
#include <cstring>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/memory/runtime_memory.h"
#include "core/memory/scratch_arena.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/values/conversions.h"

namespace {

uint32_t KindOf(const RValue* v) {
  return v->kind & RVALUE_KIND_MASK;
}

bool HasTextForm(uint32_t kind) {
  switch (kind) {
    case VALUE_REAL:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      return true;
    default:
      return false;
  }
}

// The text form built in a small buffer, then copied into the scratch arena.
const char* ScratchTextForm(const RValue* v) {
  int capacity = 16;
  char* base = static_cast<char*>(Runtime_Alloc(static_cast<size_t>(capacity)));
  base[0] = '\0';
  char* cursor = base;
  RValue_AppendText(&cursor, &base, &capacity, v);
  char* text = static_cast<char*>(ScratchAlloc(static_cast<size_t>(capacity)));
  std::memcpy(text, base, static_cast<size_t>(cursor - base) + 1);
  Runtime_Free(base);
  return text;
}

}  // namespace

const char* Arg_GetString(const RValue* args, int32_t i) {
  const RValue* v = &args[i];
  uint32_t kind = KindOf(v);
  if (kind == VALUE_STRING) return v->str && v->str->text ? v->str->text : "";
  if (HasTextForm(kind)) return ScratchTextForm(v);
  Error_Report("%s argument %d incorrect type (%s) expecting a String (KKGS)", Builtin_CurrentName(), i + 1,
               RValue_KindName(v));
  return "";
}

RValueArray* Arg_GetArray(const RValue* args, int32_t i, bool mutableRequired) {
  const RValue* v = &args[i];
  if (KindOf(v) != VALUE_ARRAY) {
    Error_Report("%s :: argument %d is not an array", Builtin_CurrentName(), i);
    return nullptr;
  }
  if (mutableRequired && v->array && (v->array->flags & ARRAY_FLAG_IMMUTABLE)) {
    Error_Report("%s :: argument %d cannot be an immutable array", Builtin_CurrentName(), i);
    return nullptr;
  }
  return v->array;
}

KKObjectBase* Arg_GetStruct(const RValue* args, int32_t i) {
  const RValue* v = &args[i];
  if (v->kind == VALUE_OBJECT && v->obj && v->obj->objectKind != OBJECT_KIND_INSTANCE) return v->obj;
  Error_Report("%s argument %d incorrect type (%s) needs to be a struct", Builtin_CurrentName(), i + 1,
               RValue_KindName(v));
  return nullptr;
}

const RValue* Arg_GetMethod(const RValue* args, int32_t i, CInstance*, CInstance*) {
  const RValue* v = &args[i];
  if (!Value_IsCallable(v)) {
    Error_Report("%s :: argument %d is neither a method or a function", Builtin_CurrentName(), i);
    return nullptr;
  }
  uint32_t kind = KindOf(v);
  bool scriptRef = kind == VALUE_REF && static_cast<uint32_t>(v->i64 >> 32) == REF_SCRIPT;
  if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL && !scriptRef) {
    return v;
  }
  RValue* method = static_cast<RValue*>(ScratchAlloc(sizeof(RValue)));
  RValue_ConstructUndefined(method);
  Method_CreateForFunction(method, &RValue_Undefined, RValue_AsInt32(v));
  return method;
}

int32_t Arg_RefIndex(const RValue* args, int32_t i, uint32_t refType, bool quiet) {
  const RValue* v = &args[i];
  if (KindOf(v) != VALUE_REF) return Arg_GetInt32(args, i);
  uint32_t type = static_cast<uint32_t>(static_cast<uint64_t>(v->i64) >> 32);
  if (type == refType) return v->i32;
  if (!quiet) {
    Error_Report("%s argument %d incorrect type (%s) expecting a %s", Builtin_CurrentName(), i + 1,
                 RefType_Name(type), RefType_Name(refType));
  }
  return -1;
}

int32_t Arg_GetRefIndex(const RValue* args, int32_t i, uint32_t refType, int32_t count, void* const* table,
                        bool quiet) {
  int32_t index = Arg_RefIndex(args, i, refType, quiet);
  if (!quiet && (index < 0 || index >= count || (table && !table[index]))) {
    Error_Report("%s argument %d invalid reference to (%s)", Builtin_CurrentName(), i + 1,
                 RefType_Name(refType));
    return -1;
  }
  return index;
}

int32_t Arg_GetRefIndexChecked(const RValue* args, int32_t i, uint32_t refType, RefIndexValidFn isValid,
                               bool quiet) {
  int32_t index = Arg_RefIndex(args, i, refType, quiet);
  if (!quiet && isValid && !isValid(index)) {
    Error_Report("%s argument %d invalid reference to (%s)", Builtin_CurrentName(), i + 1,
                 RefType_Name(refType));
    return -1;
  }
  return index;
}

bool Arg_RequireInstance(CInstance* self) {
  KKObjectBase* object = AsObject(self);
  if (object && object->objectKind == OBJECT_KIND_INSTANCE) return true;
  Error_Report("%s() must be called in an instance context", Builtin_CurrentName());
  return false;
}
