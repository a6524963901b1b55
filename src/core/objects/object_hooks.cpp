// Installs the object model's operations into the value layer and the
// compiled-script interface, which reach arrays, structs and method objects
// only through these hooks.
#include "core/objects/array.h"
#include "core/values/conversions.h"
#include "core/gc/gc_roots.h"
#include "core/values/js_conversions.h"
#include "core/objects/method_value.h"
#include "core/objects/object_protocol.h"
#include "core/code/script_hooks.h"
#include "core/objects/struct_pool.h"
#include "core/values/value_hooks.h"
#include "core/code/variable_names.h"

namespace {

void ReferenceCopied(const RValue* src) {
  uint32_t kind = src->kind & RVALUE_KIND_MASK;
  if (kind == VALUE_ARRAY && src->array) GC_WriteBarrierFromTop(src->array->thing);
  if (kind == VALUE_OBJECT && src->obj) GC_WriteBarrierFromTop(src->obj);
}

int ObjectKindOf(const KKObjectBase* object) {
  return object ? object->objectKind : 0;
}

int ArrayLength(const RValueArray* array) {
  return array ? array->length : 0;
}

void ArrayGet(RValueArray* array, int index, RValue* out) {
  RValue container;
  container.array = array;
  container.kind = VALUE_ARRAY;
  Array_Access(out, &container, nullptr, index, false, false);
  container.kind = VALUE_UNSET;  // the container never held a counted reference
}

void ArrayCreate(RValue* out, int length) {
  RValue_ConstructUnset(out);
  RValue_NewArray(out, length);
}

RValue* ArraySlot(RValueArray* array, int index) {
  return array->items + index;
}

const void* ArrayItems(const RValueArray* array) {
  return array ? array->items : nullptr;
}

void ObjectToString(KKObjectBase* object, RValue* result) {
  int32_t id = Code_Variable_FindSlot("toString");
  RValue* member = id < 0 ? nullptr : KKObjectBase_FindInChain(object, id);
  if (!member || !JS_IsCallable(member)) return;
  RValue method = *member;
  Method_TryCallSelf(AsInstance(object), result, &method, 0, nullptr);
}

TQL_CompiledFunction MethodEntry(KKObjectBase* method) {
  return method && method->IsMethod() ? static_cast<CScriptRef*>(method)->compiledEntry : nullptr;
}

KKObjectBase* MethodBoundSelf(KKObjectBase* method) {
  return method && method->IsMethod() ? static_cast<CScriptRef*>(method)->BoundSelf() : nullptr;
}

void MethodCallOther(CInstance* self, CInstance* other, RValue* result, KKObjectBase* method, int argc,
                     RValue* args) {
  if (method && method->IsMethod()) {
    Method_CallValues(self, other, result, static_cast<CScriptRef*>(method), argc, args);
  }
}

void NewStruct(RValue* out) {
  RValue_ConstructUnset(out);
  Struct_New(out);
}

void NewMethodObject(RValue* out) {
  out->obj = new CScriptRef(0, VALUE_UNSET);
  out->flags = 0;
  out->kind = VALUE_OBJECT;
}

}  // namespace

void ObjectModel_InstallValueHooks() {
  ObjectProtocol_Install();
  ValueObjectHooks& v = Value_Hooks();
  v.referenceCopied = ReferenceCopied;
  v.objectKind = ObjectKindOf;
  v.arrayLength = ArrayLength;
  v.arrayGet = ArrayGet;
  v.arrayCreate = ArrayCreate;
  v.arraySlot = ArraySlot;
  v.arrayItems = ArrayItems;
  v.objectToString = ObjectToString;
  ScriptObjectHooks& s = Script_ObjectHooks();
  s.methodEntry = MethodEntry;
  s.methodBoundSelf = MethodBoundSelf;
  s.methodCallByteCode = MethodCallOther;
  s.methodCreate = Method_CreateValue;
  s.newStruct = NewStruct;
  s.newMethodObject = NewMethodObject;
  s.asInt32 = RValue_AsInt32;
}
