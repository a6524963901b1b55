// The default property protocol: own-property reads along the callback
// chain, ES5-style definition of own properties with attribute bits, [[Put]]
// and deletion.
//
// Every read here hands out a counted copy (out is released first), so a
// caller may keep or release what it receives like any other value.
#include "core/objects/object_protocol.h"

#include <cstring>
#include <utility>

#include "core/code/variable_names.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/method_value.h"
#include "core/values/conversions.h"
#include "core/values/js_conversions.h"

namespace {

GetOwnPropertyFn EffectiveGet(KKObjectBase* object) {
  for (KKObjectBase* o = object; o; o = o->prototype) {
    if (o->getOwnProperty) return o->getOwnProperty;
  }
  return nullptr;
}

void ReadOwn(KKObjectBase* object, RValue* out, const char* name) {
  RValue_AssignUnset(out);
  if (GetOwnPropertyFn get = EffectiveGet(object)) get(object, out, name);
}

bool Absent(const RValue* v) {
  uint32_t kind = v->kind & RVALUE_KIND_MASK;
  return kind == VALUE_UNSET || kind == VALUE_UNDEFINED;
}

// The chain below the object: own read, then the prototypes.
void ReadInherited(KKObjectBase* object, RValue* out, const char* name) {
  ReadOwn(object, out, name);
  if (out->IsUnset() && object->prototype) JS_GetProperty(object->prototype, out, name);
}

bool Reject(bool throwFlag) {
  return throwFlag;
}

}  // namespace

void RValue_AssignUnset(RValue* v) {
  RValue_Release(v);
  RValue_ConstructUnset(v);
}

void JS_DefaultGetOwnProperty(KKObjectBase* object, RValue* out, const char* name) {
  RValue_AssignUnset(out);
  if (!object->variables) return;
  RValue* slot = KKObjectBase_FindVarRef(object, Code_Variable_FindAllocSlot(name));
  if (slot) RValue_CopyInto(out, slot);
}

void JS_GetOwnProperty(KKObjectBase* object, RValue* out, const char* name) {
  ReadOwn(object, out, name);
}

uint32_t JS_GetProperty(KKObjectBase* object, RValue* out, const char* name) {
  RValue_AssignUnset(out);
  for (KKObjectBase* o = object; o; o = o->prototype) {
    ReadOwn(o, out, name);
    if (!out->IsUnset()) return out->Kind();
  }
  return VALUE_UNSET;
}

bool JS_HasProperty(KKObjectBase* object, const char* name) {
  RValue found;
  ReadInherited(object, &found, name);
  return !found.IsUnset();
}

void JS_Get(KKObjectBase* object, RValue* out, const char* name) {
  JS_GetProperty(object, out, name);
  if (Absent(out) || !JS_IsAccessorPair(out)) return;
  RValue pair = std::move(*out);
  RValue_ConstructUndefined(out);
  JS_CallGetter(object, out, &pair);
}

bool JS_GetIndexedValue(const RValue* objectValue, const RValue* key, RValue* out) {
  KKObjectBase* object = RValue_GetObject(objectValue);
  if (objectValue->Kind() != VALUE_OBJECT) return false;
  if (object && object->className && std::strcmp(object->className, "Array") == 0) {
    RValue_AssignUndefined(out);
    if (key->IsUndefined()) return true;
    int32_t index = key->Kind() == VALUE_REAL ? static_cast<int32_t>(key->real) : RValue_AsInt32(key);
    KKObjectBase* elements = JSArray_Elements(object);
    if (elements && index >= 0 && static_cast<uint32_t>(index) < elements->slotCount) {
      RValue_CopyAssign(out, &elements->slots[index]);
    }
    return true;
  }
  if (!object || key->Kind() != VALUE_STRING) return false;
  RValue* slot = KKObjectBase_FindVarRefByName(object, key->Text());
  if (!slot) return false;
  RValue_CopyAssign(out, slot);
  return true;
}

// ES5 [[DefineOwnProperty]] over attribute bits: a non-configurable property
// keeps its configurability, its enumerability and (when also not writable)
// its value; accessor and data properties replace each other only where the
// old one is configurable.
int32_t JS_DefaultPutValue(KKObjectBase* object, const char* name, RValue* value, bool throwFlag) {
  GCRootGuard root(object);
  RValue current;
  ReadOwn(object, &current, name);
  if (Absent(&current)) {
    if (!object->IsExtensible()) return Reject(throwFlag) ? JS_PUT_REJECTED_THROW : JS_PUT_REJECTED;
    RValue_CopyAssign(object->GetVarSlot(Code_Variable_FindAllocSlot(name)), value);
    return JS_PUT_OK;
  }
  if (value->IsUnset() || (JS_SameValue(value, &current) && value->flags == current.flags)) return JS_PUT_OK;
  uint32_t c = current.flags;
  uint32_t v = value->flags;
  bool rejected = false;
  if (!(c & RVALUE_FLAG_CONFIGURABLE)) {
    rejected =
        (v & RVALUE_FLAG_CONFIGURABLE) || ((v & RVALUE_FLAG_ENUMERABLE) && !(c & RVALUE_FLAG_ENUMERABLE));
  }
  bool currentAccessor = JS_IsAccessorPair(&current);
  bool valueAccessor = JS_IsAccessorPair(value);
  if (!rejected && currentAccessor != valueAccessor) {
    if (!(c & RVALUE_FLAG_CONFIGURABLE)) rejected = true;
    v &= (c & 0xFF) | ~3u;
  } else if (!rejected && currentAccessor && valueAccessor) {
    Error_Report("these are both accessors i guess??");
  } else if (!rejected && !(c & (RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE))) {
    rejected = (v & RVALUE_FLAG_WRITABLE) || !JS_SameValue(value, &current);
  }
  if (rejected) return throwFlag ? JS_PUT_REJECTED_THROW : JS_PUT_REJECTED;
  int32_t id = Code_Variable_FindSlot(name);
  if (id < 0) {
    KKObjectBase_AddValue(object, name, value, v);
    return JS_PUT_OK;
  }
  RValue* slot = object->GetVarSlot(id);
  RValue_CopyAssign(slot, value);
  slot->flags = v;
  return JS_PUT_OK;
}

bool JS_CanPut(KKObjectBase* object, const char* name) {
  RValue own;
  ReadOwn(object, &own, name);
  if (Absent(&own)) {
    if (!object->prototype) return object->IsExtensible();
    RValue inherited;
    ReadInherited(object, &inherited, name);
    if (Absent(&inherited) || JS_IsAccessorPair(&inherited)) return object->IsExtensible();
    return (inherited.flags & RVALUE_FLAG_WRITABLE) != 0;
  }
  if (JS_IsAccessorPair(&own)) {
    RValue* setter = KKObjectBase_FindVarRef(own.obj, 1);
    return setter && !Absent(setter);
  }
  return (own.flags & RVALUE_FLAG_WRITABLE) != 0;
}

namespace {

void PutThroughChain(KKObjectBase* object, RValue* value, const char* name, bool throwFlag) {
  for (KKObjectBase* o = object; o; o = o->prototype) {
    if (o->putValue) {
      o->putValue(object, name, value, throwFlag);
      return;
    }
  }
  JS_DefaultPutValue(object, name, value, throwFlag);
}

bool HasClass(KKObjectBase* object, const char* className) {
  return object->className && std::strcmp(object->className, className) == 0;
}

}  // namespace

void JS_PutViaChain(KKObjectBase* object, RValue* value, const char* name, bool throwFlag) {
  PutThroughChain(object, value, name, throwFlag);
}

void JS_Put(KKObjectBase* object, RValue* value, const char* name, bool throwFlag) {
  if (!JS_CanPut(object, name)) {
    if (throwFlag) Error_Report("NoMessage");
    return;
  }
  RValue own;
  ReadOwn(object, &own, name);
  if (own.IsUnset() || JS_IsAccessorPair(&own)) {
    RValue found;
    ReadInherited(object, &found, name);
    if (JS_IsAccessorPair(&found)) {
      JS_CallSetter(object, value, &found);
      return;
    }
    value->flags = RVALUE_FLAG_ALL_ATTRIBUTES;
    PutThroughChain(object, value, name, throwFlag);
    return;
  }
  value->flags = own.flags;
  if (HasClass(object, "Array")) {
    JSArray_PutValue(object, value, name);
  } else if (HasClass(object, "Arguments")) {
    Arguments_PutValue(object, value, name);
  } else {
    PutThroughChain(object, value, name, throwFlag);
  }
}

bool JS_DefaultDeleteProperty(KKObjectBase* object, RValue* out, const char* name, bool strict) {
  RValue_AssignBool(out, false);
  if (JS_IsIndexName(name) && *name && (HasClass(object, "Array") || HasClass(object, "Arguments"))) {
    KKObjectBase* elements = JSArray_Elements(object);
    int64_t index = JS_IndexOfName(name);
    RValue* element = elements ? JS_ElementSlot(elements, index) : nullptr;
    if (!element) return false;
    RValue_AssignUndefined(element);
    RValue_AssignBool(out, true);
    return true;
  }
  int32_t id = Code_Variable_FindSlot(name);
  RValue* slot = id < 0 ? nullptr : KKObjectBase_FindVarRef(object, id);
  if (!slot || slot->IsUnset()) {
    RValue_AssignBool(out, true);
    return true;
  }
  if (!(slot->flags & RVALUE_FLAG_CONFIGURABLE)) {
    if (strict) Error_Report("Trying to delete a non-configurable variable in a strict mode script.");
    return false;
  }
  RValue_AssignUndefined(slot);
  slot->kind = VALUE_UNSET;
  RValue_AssignBool(out, true);
  return true;
}

void JS_DefaultPut(KKObjectBase* object, const char* name, RValue* value, bool throwFlag) {
  JS_DefaultPutValue(object, name, value, throwFlag);
}

void Object_CallToString(KKObjectBase* object, RValue* result) {
  int32_t id = Code_Variable_FindSlot("toString");
  RValue* member = id < 0 ? nullptr : KKObjectBase_FindInChain(object, id);
  if (!member || !JS_IsCallable(member)) return;
  RValue method = *member;
  Method_TryCallSelf(AsInstance(object), result, &method, 0, nullptr);
}
