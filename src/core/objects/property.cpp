// Accessor properties: a member holding an accessor pair (object kind 2)
// whose member 0 is the getter and member 1 the setter, each a method stored
// as an accessor value (kind 11), or unset.
#include "core/code/variable_names.h"
#include "core/gc/gc_roots.h"
#include "core/objects/method_value.h"
#include "core/objects/object_protocol.h"
#include "core/objects/struct_pool.h"

namespace {

// A C++ accessor stored on a method object as a pointer member.
using CppAccessorFn = void (*)(KKObjectBase* self, int32_t argc, RValue* value);

void StoreAccessor(KKObjectBase* pair, int32_t id, const RValue* method) {
  RValue* slot = pair->GetVarSlot(id);
  KKObjectBase* object = RValue_GetObject(method);
  if (!object) return;
  slot->obj = object;
  slot->flags = 0;
  slot->kind = VALUE_ACCESSOR;
  GC_WriteBarrier(pair, object);
}

CppAccessorFn CppAccessorOf(KKObjectBase* method) {
  int32_t id = Code_Variable_FindSlot("[[Call_Cpp_Builtin]]");
  RValue* slot = id < 0 ? nullptr : KKObjectBase_FindVarRef(method, id);
  return slot && slot->Kind() == VALUE_PTR ? reinterpret_cast<CppAccessorFn>(slot->ptr) : nullptr;
}

// Calls member id of the pair with this as self: byte code and builtins run,
// a C++ accessor is called directly; compiled entries are not called. False
// when the member holds nothing callable.
bool CallAccessor(KKObjectBase* self, const RValue* pairValue, int32_t id, RValue* result, int32_t argc,
                  RValue* args) {
  KKObjectBase* pair = RValue_GetObject(pairValue);
  RValue* member = KKObjectBase_FindVarRef(pair, id);
  if (!member || member->IsUnset()) return false;
  KKObjectBase* object = member->obj;
  if (!object || !object->IsMethod()) return false;
  CScriptRef* method = static_cast<CScriptRef*>(object);
  GCRootGuard root(self);
  if (method->script) {
    Method_CallValues(AsInstance(self), AsInstance(self), result, method, argc, args);
  } else if (method->builtinEntry) {
    method->builtinEntry(*result, AsInstance(self), AsInstance(self), argc, args);
  } else if (CppAccessorFn cpp = CppAccessorOf(method)) {
    cpp(self, 0, argc > 0 ? args : result);
  }
  return true;
}

}  // namespace

bool JS_IsAccessorPair(const RValue* value) {
  return RValue_IsObjectOfKind(value, OBJECT_KIND_ACCESSOR_PAIR);
}

KKObjectBase* AccessorPair_Create(const RValue* getter, const RValue* setter) {
  KKObjectBase* pair = GC_AllocObject(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR_PAIR);
  StoreAccessor(pair, 0, getter);
  StoreAccessor(pair, 1, setter);
  return pair;
}

void JS_CallGetter(KKObjectBase* self, RValue* out, const RValue* pair) {
  if (!JS_IsAccessorPair(pair)) return;
  RValue* getter = KKObjectBase_FindVarRef(pair->obj, 0);
  if (!getter || getter->IsUnset()) {
    RValue_AssignUndefined(out);
    return;
  }
  CallAccessor(self, pair, 0, out, 0, nullptr);
}

void JS_CallSetter(KKObjectBase* self, const RValue* value, const RValue* pair) {
  if (!JS_IsAccessorPair(pair)) return;
  RValue argument = *value;
  RValue scratch;
  CallAccessor(self, pair, 1, &scratch, 1, &argument);
}
