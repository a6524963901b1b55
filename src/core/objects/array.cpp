#include "core/objects/array.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/errors/error.h"
#include "core/gc/collector.h"
#include "core/gc/collector_thread.h"
#include "core/gc/gc_roots.h"
#include "core/memory/runtime_memory.h"
#include "core/objects/array_write.h"

ArrayIndexErrorState ArrayIndexError = {false, 0, 0, 0, -1};
uint8_t ArrayCopyOnWrite = 1;

constinit KKObjectBase* CurrentArrayOwner = nullptr;
constinit GCArrayThing* g_arrayLastWritten = nullptr;

GCArrayThing::GCArrayThing(Unregistered) : KKObjectBase(0, VALUE_UNSET) {
  array = &record;
  array->thing = this;
  objectKind = OBJECT_KIND_ARRAY;
}

GCArrayThing::GCArrayThing() : GCArrayThing(Unregistered{}) {
  GC_RegisterObject(this);
}

void* GCArrayThing::operator new(size_t size) {
  return Runtime_Alloc(size);
}

void GCArrayThing::operator delete(void* p) {
  Runtime_Free(p);
}

GCArrayThing::~GCArrayThing() {
  if (array) {
    for (int32_t i = 0; i < array->length; ++i) RValue_Release(&array->items[i]);
    Runtime_Free(array->items);
    array->items = nullptr;
    array->length = 0;
    array = nullptr;
  }
}

bool GCArrayThing::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!KKObjectBase::Mark(bitmap, bitCount)) return false;
  for (int32_t i = 0; array && i < array->length; ++i) RValue_MarkGrey(&array->items[i]);
  return true;
}

void GCArrayThing::Free() {
  KKObjectBase::Free();
  delete this;
}

// On the collector thread string and array elements are queued for the main
// thread; the thing itself is deleted by the thread at the start of its next
// job, after the main thread has released those elements in place.
void GCArrayThing::FreeDeferred(GCDeferredList* list) {
  ReleaseMembers(list);
  for (int32_t i = 0; array && i < array->length; ++i) {
    RValue* e = &array->items[i];
    uint32_t kind = e->kind & RVALUE_KIND_MASK;
    if (list && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
      DecrefList_Push(list, e, 0);
      continue;
    }
    RValue_Release(e);
    RValue_ConstructUndefined(e);
  }
  if (!list) {
    delete this;
    return;
  }
  if (array) array->length = 0;
  DecrefList_PushThing(list, this);
}

namespace {

RValueArray* NewRecord() {
  GCArrayThing* thing = new GCArrayThing();
  RValueArray* r = thing->array;
  if (ArrayCopyOnWrite) r->refCount = 1;
  return r;
}

bool IsArrayWithRecord(const RValue* v) {
  return (v->kind & RVALUE_KIND_MASK) == VALUE_ARRAY && v->array;
}

}  // namespace

namespace {

// Gives items room for `room` elements, uncleared past the length: the
// elements made next are written once, and the room past them is never read
// before a later growth clears it. False, the array as it was, when the
// memory cannot be had (reported as for an array of `wanted` elements).
bool Reserve(RValueArray* r, int64_t room, int64_t wanted) {
  RValue* items = nullptr;
  try {
    const size_t bytes = static_cast<size_t>(room) * sizeof(RValue);
    items = static_cast<RValue*>(r->items ? Runtime_ReallocUncleared(r->items, bytes) : Runtime_Alloc(bytes));
  } catch (const std::bad_alloc&) {
    // The manager has reported the exhausted heap; the array keeps its old
    // storage and the write does not happen.
    Error_Report("out of memory: array of %lld elements", static_cast<long long>(wanted));
    return false;
  }
  if (!items) return false;
  r->items = items;
  r->reserved = static_cast<int32_t>(room);
  return true;
}

// The first count elements of r, whose room holds them, made the numbers of
// values.
void FillReals(RValueArray* r, const double* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) RValue_ConstructFromReal(&r->items[i], values[i]);
  r->length = count;
}

}  // namespace

// Sizes are computed in 64 bits and the length is capped, so a huge index
// reports instead of wrapping into a short block that is then written past.
// Invariant: items has room for `reserved` elements, never fewer than
// length. This is the one place that reallocates items; it doubles the room,
// so that arrays filled one element at a time grow in linear time and copy
// each element about once.
bool Array_Grow(RValueArray* r, int64_t newLength) {
  if (newLength <= r->length) return true;
  if (newLength > kArrayMaxLength) {
    Error_Report("out of memory: array of %lld elements", static_cast<long long>(newLength));
    return false;
  }
  if (newLength > r->reserved) {
    int64_t room = std::min<int64_t>(std::max<int64_t>(newLength, int64_t{r->reserved} * 2), kArrayMaxLength);
    if (!Reserve(r, room, newLength)) return false;
  }
  size_t oldBytes = static_cast<size_t>(r->length) * sizeof(RValue);
  size_t newBytes = static_cast<size_t>(newLength) * sizeof(RValue);
  std::memset(reinterpret_cast<char*>(r->items) + oldBytes, 0, newBytes - oldBytes);
  r->length = static_cast<int32_t>(newLength);
  return true;
}

RValueArray* Array_Create() {
  return NewRecord();
}

// A new array is recorded against a holder only when one is pushed, as a new
// struct is: the store that keeps it takes its own barrier. Recording it
// against the global object instead would put it in generation 0's
// remembered set, a root of every young collection, where it stayed alive
// after it was dropped.
RValueArray* RValue_NewArray(RValue* v, int32_t length) {
  RValueArray* r = Array_MakeValue(v, GC_TopRoot());
  if (length > 0) Array_Grow(r, length);
  return r;
}

RValueArray* RValue_NewArrayOfReals(RValue* v, const double* values, int32_t count) {
  RValueArray* r = Array_MakeValue(v, GC_TopRoot());
  if (count <= 0) return r;
  if (count > kArrayMaxLength) {
    Error_Report("out of memory: array of %lld elements", static_cast<long long>(count));
    return r;
  }
  if (Reserve(r, count, count)) FillReals(r, values, count);
  return r;
}

namespace {

// Arrays made together by RValue_NewArraysOfReals: enough for a rig's
// nodes, small enough for the stack.
constexpr int32_t kArrayRun = 64;

// Memory handed out again has usually gone cold since it was freed: each
// array's lines are asked for a few arrays ahead of their first writes,
// which would otherwise each wait for memory in turn. Of a long row only
// the start is asked for.
constexpr int32_t kFetchAhead = 8;

void FetchForWrite(const void* thing, size_t thingBytes, const void* items, size_t itemBytes) {
  for (size_t at = 0; at < thingBytes; at += 64) __builtin_prefetch(static_cast<const char*>(thing) + at, 1);
  for (size_t at = 0; at < itemBytes && at < 512; at += 64)
    __builtin_prefetch(static_cast<const char*>(items) + at, 1);
}

// Blocks taken for a run, freed again unless the run keeps them.
struct RunBlocks {
  void** blocks;
  int32_t n;
  bool kept = false;
  ~RunBlocks() {
    if (!kept) {
      for (int32_t i = 0; i < n; ++i) Runtime_Free(blocks[i]);
    }
  }
};

// A run of up to kArrayRun arrays; false, with nothing made and nothing held,
// when the memory or the registry room for the whole run cannot be had.
// Any other failure (an out-of-memory handler that leaves by throwing)
// leaves the same way, with nothing made either.
bool MakeRunOfReals(RValue* slots, int32_t n, const double* values, int32_t width) {
  void* things[kArrayRun];
  void* items[kArrayRun];
  KKObjectBase* made[kArrayRun];
  try {
    Runtime_AllocMany(sizeof(GCArrayThing), things, n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  RunBlocks thingBlocks{things, n};
  const size_t itemBytes = sizeof(RValue) * static_cast<size_t>(width);
  try {
    Runtime_AllocMany(itemBytes, items, n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  RunBlocks itemBlocks{items, n};
  for (int32_t i = 0; i < n && i < kFetchAhead; ++i)
    FetchForWrite(things[i], sizeof(GCArrayThing), items[i], itemBytes);
  for (int32_t i = 0; i < n; ++i) {
    if (i + kFetchAhead < n)
      FetchForWrite(things[i + kFetchAhead], sizeof(GCArrayThing), items[i + kFetchAhead], itemBytes);
    made[i] = ::new (things[i]) GCArrayThing(GCArrayThing::Unregistered{});
  }
  thingBlocks.kept = true;  // each thing now frees its own block when deleted
  try {
    GC_RegisterObjects(made, n);
  } catch (...) {
    for (int32_t i = 0; i < n; ++i) delete static_cast<GCArrayThing*>(made[i]);
    try {
      throw;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  itemBlocks.kept = true;
  KKObjectBase* holder = GC_TopRoot();
  KKObjectBase* owner = Array_CurrentOwner();
  for (int32_t i = 0; i < n; ++i) {
    auto* thing = static_cast<GCArrayThing*>(made[i]);
    RValueArray* r = thing->array;
    r->items = static_cast<RValue*>(items[i]);
    r->reserved = width;
    r->owner = owner;
    if (ArrayCopyOnWrite) r->refCount = 1;
    FillReals(r, values + static_cast<size_t>(i) * static_cast<size_t>(width), width);
    Array_SetValue(&slots[i], r, holder);
  }
  return true;
}

}  // namespace

void RValue_NewArraysOfReals(RValue* slots, int32_t count, const double* values, int32_t width) {
  const size_t step = static_cast<size_t>(std::max(width, 0));
  for (int32_t done = 0; done < count; done += kArrayRun) {
    const int32_t n = std::min(kArrayRun, count - done);
    const double* rows = values + static_cast<size_t>(done) * step;
    if (width > 0 && width <= kArrayMaxLength && MakeRunOfReals(slots + done, n, rows, width)) continue;
    for (int32_t i = 0; i < n; ++i) {
      RValue_NewArrayOfReals(&slots[done + i], rows + static_cast<size_t>(i) * step, width);
    }
  }
}

RValueArray* Array_Clone(RValueArray* source, KKObjectBase* owner, int32_t start, int32_t count) {
  if (!source) return nullptr;
  if (count == 0x7FFFFFFF) count = source->length;
  // Never read past the source, whatever the caller asked for.
  if (start < 0) start = 0;
  if (start > source->length) start = source->length;
  if (count > source->length - start) count = source->length - start;
  if (count < 0) count = 0;
  RValueArray* r = NewRecord();
  r->owner = owner;
  if (count > 0) Array_Grow(r, count);
  GC_PushRoot(r->thing);
  for (int32_t i = 0; i < count; ++i) RValue_CopyInto(&r->items[i], &source->items[start + i]);
  GC_PopRoots(1);
  if (ArrayCopyOnWrite) --source->refCount;
  return r;
}

RValue* Array_GetElementForWrite(RValue* value, int32_t index) {
  RValueArray* r;
  if (!IsArrayWithRecord(value)) {
    r = Array_MakeValue(value, Array_BarrierHolder());
  } else {
    Array_CopySharedIfNeeded(value, Array_BarrierHolder());
    r = value->array;
  }
  // A suppressed report returns here and the write goes ahead.
  if (r->flags & ARRAY_FLAG_IMMUTABLE) Error_Report("Unable to write to immutable array");
  if (index >= r->length && !Array_Grow(r, int64_t{index} + 1)) return nullptr;
  if (index < 0) return nullptr;
  return r->items + index;
}

RValue* Array_GetElementForWrite_Inline(RValue* value, int32_t index) {
  RValue* slot = Array_GetElementForWrite(value, index);
  GC_PushRoot(value->array->thing);
  return slot;
}
