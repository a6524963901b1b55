#pragma once
// Script arrays: one-dimensional growable vectors of values, each record
// owned by a collected GCArrayThing, with optional copy-on-write between
// owners and an immutable flag.
#include <cstddef>
#include <cstdint>

#include "core/objects/object_base.h"
#include "core/values/value.h"

struct GCArrayThing;

constexpr int32_t kNoArrayIndex = static_cast<int32_t>(0x80000000u);
constexpr uint32_t ARRAY_FLAG_IMMUTABLE = 1;
// Longest array: its storage (length x 16 bytes) stays below 2 GiB, so sizes
// never wrap however they are computed.
constexpr int32_t kArrayMaxLength = 0x7FFFFFFF / 16;

struct RValueArray {
  GCArrayThing* thing;
  RValue* items;
  KKObjectBase* owner;  // copy-on-write owner
  int32_t refCount;     // copy-on-write share count
  uint32_t flags;
  int32_t reserved;  // room of items, in elements (Array_Grow)
  int32_t length;
};

struct GCArrayThing : KKObjectBase {
  GCArrayThing();
  // Not yet registered with the collector: a run of arrays made together is
  // registered at once (GC_RegisterObjects).
  struct Unregistered {};
  explicit GCArrayThing(Unregistered);
  ~GCArrayThing() override;
  // The constructors set every member, so the block is taken uncleared.
  static void* operator new(size_t size);
  static void operator delete(void* p);
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;

  // The record lives inside its thing: one allocation less per array, and
  // the two are made and freed together anyway. `array` points at it while
  // the thing owns it and is null once the destructor has released it.
  RValueArray* array;
  RValueArray record{};
};

// The last out-of-range access.
struct ArrayIndexErrorState {
  bool flag;
  int32_t index;
  int32_t index2;
  int32_t length;
  int32_t fourth;
};
extern ArrayIndexErrorState ArrayIndexError;
extern uint8_t ArrayCopyOnWrite;
// Set by the interpreter to the self of the code it runs.
extern constinit KKObjectBase* CurrentArrayOwner;
inline KKObjectBase*& Array_CurrentOwner() {
  return CurrentArrayOwner;
}
// The array whose element slot Array_Access last handed out for writing.
extern constinit GCArrayThing* g_arrayLastWritten;
inline GCArrayThing*& Array_LastWritten() {
  return g_arrayLastWritten;
}

RValueArray* Array_Create();
RValueArray* Array_Clone(RValueArray* source, KKObjectBase* owner, int32_t start, int32_t count);
// A new array value of the given length (elements the number 0) stored in v.
RValueArray* RValue_NewArray(RValue* v, int32_t length);
// The same holding count numbers, each written once rather than cleared
// first; an empty array (with the out-of-memory report) when they do not fit.
RValueArray* RValue_NewArrayOfReals(RValue* v, const double* values, int32_t count);
// Each of slots[0..count) (released first) a new array of `width` numbers,
// slot i holding values[i * width] onwards: the arrays RValue_NewArrayOfReals
// makes one by one, recorded against the same holder, with their memory and
// their registrations taken for a run of them at once. Where the memory of a
// run cannot be had together, its arrays are made one by one (with that
// function's reports).
void RValue_NewArraysOfReals(RValue* slots, int32_t count, const double* values, int32_t width);

RValue* Array_GetElementForWrite(RValue* value, int32_t index);
RValue* Array_GetElementForWrite_Inline(RValue* value, int32_t index);
bool Array_Access(RValue* out, RValue* container, KKObjectBase* self, int32_t index, bool forWrite,
                  bool grow);
void Array_SetValue(RValue* target, const RValue* source, KKObjectBase* self, int32_t index);
void RValue_ArraySet(RValue* arrayValue, const RValue* source, KKObjectBase* self, int32_t index);
void RValue_AssignChecked(RValue* destination, const RValue* source, KKObjectBase* self, int32_t index);
RValue* RValue_ArrayElement(RValue* arrayValue, int32_t index);
// Element index of the array as Array_Access reads it (out is unset on
// entry; the caller releases it).
void Array_ReadElement(RValueArray* array, int32_t index, RValue* out);
RValue* Array_ElementOrNull(RValue* arrayValue, int32_t index);

// Grows r to newLength (> length) elements, the new ones the number 0.
// Reports "out of memory" and returns false, changing nothing, when the
// length is beyond kArrayMaxLength or the storage cannot be had.
bool Array_Grow(RValueArray* r, int64_t newLength);
// Array_Grow by one element: an element appended within the room the array
// has is made here, without a call.
[[gnu::always_inline]] inline bool Array_GrowByOne(RValueArray* r) {
  if (r->length >= r->reserved) return Array_Grow(r, int64_t{r->length} + 1);
  RValue* e = r->items + r->length;
  e->i64 = 0;
  e->flags = 0;
  e->kind = 0;
  ++r->length;
  return true;
}
