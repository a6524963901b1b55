#pragma once
// The name-based property protocol of objects: own-property reads, writes
// and deletes through each object's three callbacks, attribute bits, accessor
// properties, and the special rules of Array, Arguments and Error objects.
#include <cstdint>

#include "core/objects/object_base.h"

// Results of JS_DefaultPutValue.
constexpr int32_t JS_PUT_REJECTED = 0;
constexpr int32_t JS_PUT_OK = 1;
constexpr int32_t JS_PUT_REJECTED_THROW = 2;

// Reads. out is a borrowed view of the member (no reference added) or unset.
void JS_DefaultGetOwnProperty(KKObjectBase* object, RValue* out, const char* name);
void JS_GetOwnProperty(KKObjectBase* object, RValue* out, const char* name);
uint32_t JS_GetProperty(KKObjectBase* object, RValue* out, const char* name);
bool JS_HasProperty(KKObjectBase* object, const char* name);
// As JS_GetProperty, an accessor pair read through its getter.
void JS_Get(KKObjectBase* object, RValue* out, const char* name);
bool JS_GetIndexedValue(const RValue* objectValue, const RValue* key, RValue* out);

// Writes.
int32_t JS_DefaultPutValue(KKObjectBase* object, const char* name, RValue* value, bool throwFlag);
bool JS_CanPut(KKObjectBase* object, const char* name);
void JS_Put(KKObjectBase* object, RValue* value, const char* name, bool throwFlag);
void Arguments_PutValue(KKObjectBase* arguments, RValue* value, const char* name);
void JSArray_PutValue(KKObjectBase* array, RValue* value, const char* name);
bool JSArray_PutIndex(KKObjectBase* elements, int64_t index, const RValue* value);

// Deletion: out receives a bool.
bool JS_DefaultDeleteProperty(KKObjectBase* object, RValue* out, const char* name, bool strict);

// Accessor pairs (object kind 2): member 0 the getter, member 1 the setter.
void JS_CallGetter(KKObjectBase* self, RValue* out, const RValue* pair);
void JS_CallSetter(KKObjectBase* self, const RValue* value, const RValue* pair);
bool JS_IsAccessorPair(const RValue* value);
// A new accessor pair (what "@@NewProperty@@" makes).
KKObjectBase* AccessorPair_Create(const RValue* getter, const RValue* setter);

// Objects.
void JS_NewObject(RValue* out);
void Arguments_GetOwnProperty(KKObjectBase* arguments, RValue* out, const char* name);
// An Error object: class "Error", "message", "name" and "callstack".
void JS_CreateError(const char* name, KKObjectBase* prototype, RValue* out, const char* message);
// A new Array object over a slot array of length elements (undefined).
KKObjectBase* JSArray_Create(RValue* out, int32_t length);

// Array and Arguments objects keep their elements in an elements object
// (member id 1); null when the object has none.
KKObjectBase* JSArray_Elements(KKObjectBase* object);
// Element index of an elements object, or null outside 0..slotCount - 1.
RValue* JS_ElementSlot(KKObjectBase* elements, int64_t index);
// Whether name is made only of decimal digits (the empty name counts), and
// its value (-1 when it does not fit in 62 bits).
bool JS_IsIndexName(const char* name);
int64_t JS_IndexOfName(const char* name);
// Writes through the first write callback of the chain (the default when
// none).
void JS_PutViaChain(KKObjectBase* object, RValue* value, const char* name, bool throwFlag);
void RValue_AssignUnset(RValue* v);

// The callbacks every new object starts with.
void JS_DefaultPut(KKObjectBase* object, const char* name, RValue* value, bool throwFlag);
inline void Object_SetDefaultCallbacks(KKObjectBase* object) {
  object->getOwnProperty = JS_DefaultGetOwnProperty;
  object->deleteProperty = JS_DefaultDeleteProperty;
  object->putValue = JS_DefaultPut;
}

// Reads the object's "toString" member and, when callable, calls it with
// the object as self; result receives what it returned (unset otherwise).
void Object_CallToString(KKObjectBase* object, RValue* result);
