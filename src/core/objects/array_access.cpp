// Indexed reads and writes of arrays, and assignment that honours property
// accessors.
#include <cstring>

#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/objects/array_write.h"

namespace {

bool IsArrayValue(const RValue* v) {
  return (v->kind & RVALUE_KIND_MASK) == VALUE_ARRAY;
}
bool IsPropertyValue(const RValue* v) {
  return v->kind == VALUE_OBJECT && v->obj && v->obj->objectKind == OBJECT_KIND_PROPERTY;
}

void SetIndexError(int32_t index, int32_t length) {
  ArrayIndexError = {true, index, 0, length, -1};
}

void CopyOut(RValue* out, const RValue* v) {
  RValue_Release(out);
  RValue_CopyInto(out, v);
}

// Calls a property accessor's getter with the element index (or no index).
// Returns false, out unchanged, when a report about the accessor returned.
bool ReadProperty(RValue* out, KKObjectBase* property, KKObjectBase* self, int32_t index) {
  KKObjectBase* owner = Property_Owner(property);
  ScriptEntryFn getter = Property_Getter(property);
  if (!getter) {
    Error_Report("Unable to get property");
    return false;
  }
  KKObjectBase* target = owner ? owner : self;
  if (!target) {
    Error_Report("Dynamically bound property called with NULL self");
    return false;
  }
  if (target->objectKind == OBJECT_KIND_PROTOTYPE) return true;
  RValue indexValue;
  RValue_ConstructFromInt64(&indexValue, index);
  RValue* args[1] = {&indexValue};
  getter(AsInstance(target), AsInstance(target), *out, 1, args);
  uint32_t kind = out->kind & RVALUE_KIND_MASK;
  if (kind == VALUE_ARRAY && out->array) GC_WriteBarrier(GC_TopRoot(), out->array->thing);
  if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && out->obj) GC_WriteBarrier(GC_TopRoot(), out->obj);
  return true;
}

bool OutOfRange(RValue* out, const RValue* container, int32_t index) {
  int32_t length = IsArrayValue(container) && container->array ? container->array->length : 0;
  SetIndexError(index, length);
  RValue_Release(out);
  RValue_ConstructFromReal(out, 0.0);
  return false;
}

bool AccessElement(RValue* out, RValue* container, KKObjectBase* self, int32_t index, bool forWrite,
                   bool grow) {
  RValueArray* r = container->array;
  if (r && !r->owner) r->owner = Array_CurrentOwner();
  if (index < 0 || !r) return OutOfRange(out, container, index);
  if (forWrite && grow && index >= r->length && !Array_Grow(r, int64_t{index} + 1))
    return OutOfRange(out, container, index);
  // Whatever the share count, and inside the length too: a write from
  // another owner goes to that owner's own copy.
  if (ArrayCopyOnWrite && forWrite && grow && Array_CurrentOwner() != r->owner) {
    r = Array_Clone(r, Array_CurrentOwner(), 0, 0x7FFFFFFF);
    container->array = r;
    GC_WriteBarrier(Array_BarrierHolder(), r->thing);
  }
  if (index >= r->length) return OutOfRange(out, container, index);
  RValue* e = r->items + index;
  if (forWrite) {
    if (!IsArrayValue(e)) Array_MakeValue(e, r->thing);
    RValue_Release(out);
    out->ptr = e;
    out->flags = 0;
    out->kind = VALUE_PTR;
    Array_LastWritten() = r->thing;
    return true;
  }
  if (IsPropertyValue(e)) {
    ReadProperty(out, e->obj, self, index);
  } else {
    CopyOut(out, e);
  }
  Array_LastWritten() = nullptr;
  return true;
}

}  // namespace

bool Array_Access(RValue* out, RValue* container, KKObjectBase* self, int32_t index, bool forWrite,
                  bool grow) {
  bool isArray = IsArrayValue(container);
  if (isArray && index == kNoArrayIndex) {
    if (container->array && !container->array->owner) container->array->owner = Array_CurrentOwner();
    CopyOut(out, container);
    return true;
  }
  if (!isArray && index != kNoArrayIndex) {
    if (forWrite) {
      Array_MakeValue(container, Array_BarrierHolder());
      return AccessElement(out, container, self, index, forWrite, grow);
    }
    if (!IsPropertyValue(container)) Error_Report("trying to index a variable which is not an array");
  }
  if (!isArray || index == kNoArrayIndex) {
    if (IsPropertyValue(container)) {
      ReadProperty(out, container->obj, self, index);
    } else {
      CopyOut(out, container);
    }
    return true;
  }
  return AccessElement(out, container, self, index, forWrite, grow);
}

void Array_ReadElement(RValueArray* array, int32_t index, RValue* out) {
  RValue container;
  container.array = array;
  container.kind = VALUE_ARRAY;
  Array_Access(out, &container, nullptr, index, false, false);
  container.kind = VALUE_UNSET;  // the container never held a counted reference
}

void RValue_AssignChecked(RValue* destination, const RValue* source, KKObjectBase* self, int32_t index) {
  if (IsPropertyValue(destination)) {
    KKObjectBase* property = destination->obj;
    ScriptEntryFn setter = Property_Setter(property);
    if (!setter) {
      Error_Report("Unable to set property");
      return;
    }
    KKObjectBase* owner = Property_Owner(property);
    KKObjectBase* target = owner ? owner : self;
    if (!target) {
      Error_Report("Dynamically bound property called with NULL self");
      return;
    }
    RValue indexValue;
    RValue_ConstructFromInt64(&indexValue, index);
    RValue* args[2] = {const_cast<RValue*>(source), &indexValue};
    RValue result;
    setter(AsInstance(target), AsInstance(target), result, 1, args);
    return;
  }
  if (destination == source) return;
  RValue_Release(destination);
  RValue_CopyInto(destination, source);
}

// The source may point into the array's own storage (a[100] = a[0]): its
// offset is carried across the reallocation so the old element is stored.
void RValue_ArraySet(RValue* arrayValue, const RValue* source, KKObjectBase* self, int32_t index) {
  RValueArray* r = arrayValue->array;
  if (!r->owner) r->owner = Array_CurrentOwner();
  // A suppressed report returns here and the write goes ahead.
  if (r->flags & ARRAY_FLAG_IMMUTABLE) Error_Report("Unable to write to immutable array");
  if (index >= r->length) {
    const RValue* oldItems = r->items;
    ptrdiff_t offset = source - oldItems;
    bool inside = oldItems && offset >= 0 && offset < r->length;
    if (!Array_Grow(r, int64_t{index} + 1)) return;
    if (inside) source = r->items + offset;
  }
  if (index < 0) {
    SetIndexError(index, r->length);
    return;
  }
  GC_PushRoot(r->thing);
  RValue_AssignChecked(r->items + index, source, self, index);
  GC_PopRoots(1);
}

void Array_SetValue(RValue* target, const RValue* source, KKObjectBase* self, int32_t index) {
  bool isArray = IsArrayValue(target);
  if ((!isArray && index == kNoArrayIndex) || IsPropertyValue(target)) {
    RValue_AssignChecked(target, source, self, index);
    return;
  }
  if (isArray) {
    if (index == kNoArrayIndex) {
      if (IsArrayValue(source) && source->array && !source->array->owner) {
        source->array->owner = Array_CurrentOwner();
      }
      if (target == source) return;
      RValue_Release(target);
      RValue_ConstructUndefined(target);
      RValue_CopyInto(target, source);
      return;
    }
    if (!target->array) {
      target->array = Array_Create();
      GC_WriteBarrier(GC_TopRoot(), target->array->thing);
    } else {
      Array_CopySharedIfNeeded(target, GC_TopRoot());
    }
  } else {
    Array_MakeValue(target, GC_TopRoot());
  }
  RValue_ArraySet(target, source, self, index);
}

RValue* RValue_ArrayElement(RValue* arrayValue, int32_t index) {
  if (IsArrayValue(arrayValue) && arrayValue->array) {
    RValueArray* r = arrayValue->array;
    if (index >= 0 && index < r->length) return r->items + index;
    Error_Report("index out of bounds request %d maximum size is %d", index, r->length);
    return nullptr;
  }
  Error_Report("trying to index variable that is not an array");
  return arrayValue;
}

RValue* Array_ElementOrNull(RValue* arrayValue, int32_t index) {
  uint32_t kind = arrayValue->kind & RVALUE_KIND_MASK;
  if (kind == VALUE_UNSET) {
    Error_Report("ARRAY argument is unset");
    return nullptr;
  }
  if (kind != VALUE_ARRAY || !arrayValue->array) return nullptr;
  RValueArray* r = arrayValue->array;
  return index >= 0 && index < r->length ? r->items + index : nullptr;
}
