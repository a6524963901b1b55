// Array and Arguments objects of the property protocol: elements kept in a
// separate elements object (member id 1), index-named writes and reads.
#include <cstring>

#include "core/gc/gc_roots.h"
#include "core/memory/runtime_memory.h"
#include "core/objects/object_protocol.h"
#include "core/objects/struct_pool.h"

namespace {

constexpr int32_t kElementsMemberId = 1;
constexpr int64_t kLargestIndex = 0x7FFFFFFF / 16;  // a slot array stays below 2 GiB

void SetObjectMember(KKObjectBase* holder, int32_t id, KKObjectBase* object) {
  RValue_SetObject(holder->GetVarSlot(id), object);
  GC_WriteBarrier(holder, object);
}

// Grows the slot array to hold index; new slots are unset.
void GrowSlots(KKObjectBase* elements, int64_t index) {
  int64_t capacity = static_cast<int64_t>(elements->slotCapacity) * 3 / 2;
  if (capacity < index + 1) capacity = index + 1;
  size_t bytes = static_cast<size_t>(capacity) * sizeof(RValue);
  RValue* slots = elements->slots ? static_cast<RValue*>(Runtime_Realloc(elements->slots, bytes))
                                  : static_cast<RValue*>(Runtime_Alloc(bytes));
  uint32_t old = elements->slots ? elements->slotCapacity : 0;
  if (!elements->slots) elements->slotCount = 0;
  for (int64_t i = old; i < capacity; ++i) RValue_ConstructUnset(&slots[i]);
  elements->slots = slots;
  elements->slotCapacity = static_cast<uint32_t>(capacity);
}

}  // namespace

bool JS_IsIndexName(const char* name) {
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

int64_t JS_IndexOfName(const char* name) {
  int64_t value = 0;
  for (const char* p = name; *p; ++p) {
    value = value * 10 + (*p - '0');
    if (value > (int64_t{1} << 62)) return -1;
  }
  return value;
}

KKObjectBase* JSArray_Elements(KKObjectBase* object) {
  RValue* slot = object->slots ? nullptr : KKObjectBase_FindVarRef(object, kElementsMemberId);
  return slot ? RValue_GetObject(slot) : nullptr;
}

RValue* JS_ElementSlot(KKObjectBase* elements, int64_t index) {
  if (index < 0 || index >= elements->slotCount) return nullptr;
  return elements->GetVarSlot(static_cast<int32_t>(index));
}

KKObjectBase* JSArray_Create(RValue* out, int32_t length) {
  JS_NewObject(out);
  KKObjectBase* array = out->obj;
  array->className = "Array";
  KKObjectBase* elements = GC_AllocObject(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT);
  SetObjectMember(array, kElementsMemberId, elements);
  if (length > 0) {
    GrowSlots(elements, length - 1);
    for (int32_t i = 0; i < length; ++i) RValue_ConstructUndefined(&elements->slots[i]);
  }
  elements->slotCount = static_cast<uint32_t>(length > 0 ? length : 0);
  return array;
}

bool JSArray_PutIndex(KKObjectBase* elements, int64_t index, const RValue* value) {
  GCRootGuard root(elements);
  if (!elements->slots || index >= elements->slotCapacity) GrowSlots(elements, index);
  if (index >= elements->slotCount) {
    for (int64_t i = elements->slotCount; i < index; ++i) {
      if (elements->slots[i].IsUnset()) RValue_ConstructUndefined(&elements->slots[i]);
    }
    elements->slotCount = static_cast<uint32_t>(index + 1);
  }
  RValue* slot = &elements->slots[index];
  RValue_CopyAssign(slot, value);
  slot->flags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
  return true;
}

void JSArray_PutValue(KKObjectBase* array, RValue* value, const char* name) {
  if (!JS_IsIndexName(name)) {
    JS_PutViaChain(array, value, name, false);
    return;
  }
  KKObjectBase* elements = JSArray_Elements(array);
  if (!elements) return;
  int64_t index = JS_IndexOfName(name);
  if (index >= 0 && index < kLargestIndex) {
    JSArray_PutIndex(elements, index, value);
    return;
  }
  KKObjectBase_AddValue(elements, name, value, 0);
}

void Arguments_PutValue(KKObjectBase* arguments, RValue* value, const char* name) {
  GCRootGuard root(arguments);
  KKObjectBase* elements = JSArray_Elements(arguments);
  if (!*name || !JS_IsIndexName(name) || !elements) {
    JS_PutViaChain(arguments, value, name, false);
    return;
  }
  int64_t index = JS_IndexOfName(name);
  if (index < 0 || index > 0x7FFFFFFF) return;
  if (elements->slots) {
    JSArray_PutIndex(elements, index, value);
    return;
  }
  GCRootGuard elementsRoot(elements);
  RValue_CopyAssign(elements->GetOwnVarRef(static_cast<int32_t>(index)), value);
}

void Arguments_GetOwnProperty(KKObjectBase* arguments, RValue* out, const char* name) {
  KKObjectBase* elements = JSArray_Elements(arguments);
  if (*name && JS_IsIndexName(name) && elements) {
    if (RValue* element = JS_ElementSlot(elements, JS_IndexOfName(name))) {
      RValue_CopyAssign(out, element);
      return;
    }
  }
  JS_DefaultGetOwnProperty(arguments, out, name);
}
