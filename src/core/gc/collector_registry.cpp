// The object registry: every collected object has a slot, and the mark
// bitmap has one bit per slot.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/gc/collector_state.h"

static_assert(std::is_trivially_destructible_v<GCState>);
constinit GCState g_gcState;

// The bitmap covers the whole registry; words past those in use (the
// registry grew) start clear. It grows with the registry, where the
// registry's own table is copied anyway, not inside a collection's step;
// room for half as much again spares most copies.
void GC_FitBitmap(GCState& s) {
  const int32_t words = (s.registry.capacity + 31) / 32;
  GCVector<uint32_t>& b = s.bitmap;
  if (words <= b.count) return;
  if (words > b.capacity) b.Reserve(words + words / 2);
  std::memset(b.data + b.count, 0, sizeof(uint32_t) * static_cast<size_t>(words - b.count));
  b.count = words;
}

namespace {

// Grows so that a slot outside the swept range is always free:
// new capacity = (capacity + reserved) * 3 / 2, the new slots pushed on the
// free stack from the highest down, so the lowest pops first.
void Grow(GCRegistry& r, int32_t reserved) {
  int32_t old = r.capacity;
  int32_t grown = (old + reserved) * 3 / 2;
  if (grown < 16) grown = 16;
  r.objects = static_cast<KKObjectBase**>(Runtime_Realloc(r.objects, sizeof(KKObjectBase*) * grown));
  std::memset(r.objects + old, 0, sizeof(KKObjectBase*) * (grown - old));
  r.freeSlots = static_cast<int32_t*>(Runtime_Realloc(r.freeSlots, sizeof(int32_t) * grown));
  for (int32_t slot = grown - 1; slot >= old; --slot) r.freeSlots[r.freeCount++] = slot;
  r.capacity = grown;
  GC_FitBitmap(GC_State());
}

int32_t Scan(const GCRegistry& r, int32_t from, int32_t to) {
  for (int32_t slot = from; slot < to; ++slot) {
    if (!r.objects[slot]) return slot;
  }
  return -1;
}

// The slots not handed out: the collection's range while its promotion
// runs, none otherwise.
void ClosedRange(const GCState& s, int32_t* start, int32_t* end) {
  const bool closed = s.phase == kGCPhasePromote && s.sweepEnd > s.sweepStart;
  *start = closed ? s.sweepStart : 0;
  *end = closed ? s.sweepEnd : 0;
}

int32_t FindSlot(GCState& s) {
  GCRegistry& r = s.registry;
  while (r.freeCount > 0) {
    int32_t slot = r.freeSlots[--r.freeCount];
    if (!GC_SlotClosed(s, slot) && !r.objects[slot]) return slot;
  }
  // Never inside the closed range: from the hint up to it, from past it to
  // the end, wrapping to 0 up to it, then from its end up to the hint.
  int32_t closedStart, closedEnd;
  ClosedRange(s, &closedStart, &closedEnd);
  if (closedEnd == 0) closedStart = r.capacity;
  int32_t slot = Scan(r, r.searchHint, std::min(r.capacity, closedStart));
  if (slot < 0) slot = Scan(r, std::max(r.searchHint, closedEnd), r.capacity);
  if (slot < 0) slot = Scan(r, 0, std::min(closedStart, r.searchHint));
  if (slot < 0) slot = Scan(r, closedEnd, std::min(r.capacity, r.searchHint));
  return slot;
}

int32_t SweptSlots(const GCState& s) {
  int32_t closedStart, closedEnd;
  ClosedRange(s, &closedStart, &closedEnd);
  return closedEnd - closedStart;
}

// FindSlot, the registry grown when it comes up empty.
int32_t TakeSlot(GCState& s, int32_t reserved) {
  int32_t slot = FindSlot(s);
  if (slot < 0) {
    Grow(s.registry, reserved);
    slot = FindSlot(s);
  }
  return slot;
}

// Puts object in the free slot and gives it the generation and stamp of
// what is made now; marked when the collection in progress has still to
// look at the slot.
inline void PlaceObject(GCState& s, KKObjectBase* object, int32_t slot, int32_t generation, uint32_t stamp) {
  GCRegistry& r = s.registry;
  r.objects[slot] = object;
  r.liveCount += 1;
  object->registrySlot = slot;
  object->generation = generation;
  object->creationStamp = stamp;
  if (s.inProgress && GC_SlotMadeMarked(s, slot)) {
    object->markStamp = s.counter;
    s.bitmap.data[slot >> 5] |= 1u << (slot & 31);
  }
}

}  // namespace

int32_t GC_RegisterObject(KKObjectBase* object) {
  if (object->registrySlot >= 0) return object->registrySlot;
  GCState& s = GC_State();
  GCRegistry& r = s.registry;
  if (s.allocationPays) GC_PayForAllocation(1);
  const int32_t reserved = SweptSlots(s);
  if (r.liveCount >= r.capacity - reserved) Grow(r, reserved);
  const int32_t slot = TakeSlot(s, reserved);
  PlaceObject(s, object, slot, s.currentAllocationGeneration, s.counter);
  r.searchHint = slot;
  if (s.active) GC_TouchSlotRange(object->generation, slot);
  return slot;
}

// With room for all of them made first, no slot search can come up empty:
// every slot outside the swept range that holds no object is found by
// FindSlot, and there are at least n of those. Objects made in a row mostly
// take the slots in a row past the last one taken, which are tried before
// a search; the generation's slot range is widened once for the run.
void GC_RegisterObjects(KKObjectBase* const* objects, int32_t n) {
  GCState& s = GC_State();
  GCRegistry& r = s.registry;
  if (s.allocationPays) GC_PayForAllocation(n);
  const int32_t reserved = SweptSlots(s);
  while (int64_t{r.liveCount} + n > int64_t{r.capacity} - reserved) Grow(r, reserved);
  // Read once: the stores into the objects below could otherwise be their
  // own fields as far as the compiler knows.
  const int32_t generation = s.currentAllocationGeneration;
  const uint32_t stamp = s.counter;
  int32_t closedStart, closedEnd;
  ClosedRange(s, &closedStart, &closedEnd);
  KKObjectBase** table = r.objects;
  int32_t capacity = r.capacity;
  int32_t hint = r.searchHint;
  int32_t low = INT32_MAX, high = -1;
  for (int32_t i = 0; i < n; ++i) {
    KKObjectBase* object = objects[i];
    if (object->registrySlot >= 0) continue;
    int32_t slot = hint;
    if (slot < capacity && table[slot]) ++slot;
    if (r.freeCount > 0 || slot >= capacity || table[slot] || (slot >= closedStart && slot < closedEnd)) {
      r.searchHint = hint;
      slot = TakeSlot(s, reserved);
      table = r.objects;
      capacity = r.capacity;
    }
    PlaceObject(s, object, slot, generation, stamp);
    hint = slot;
    low = std::min(low, slot);
    high = std::max(high, slot);
  }
  r.searchHint = hint;
  if (s.active && high >= 0) {
    GC_TouchSlotRange(generation, low);
    GC_TouchSlotRange(generation, high);
  }
}

void GC_UnregisterAt(int32_t slot) {
  GCRegistry& r = GC_State().registry;
  KKObjectBase* object = r.objects[slot];
  r.objects[slot] = nullptr;
  r.freeSlots[r.freeCount++] = slot;
  if (slot < r.searchHint) r.searchHint = slot;
  r.liveCount -= 1;
  object->registrySlot = -1;
}

// Objects deleted outside the collector (instances, tests) also leave the
// remembered sets and the mark stack, so neither keeps a dangling pointer.
// An object the sweep has already unregistered returns at once: the
// collector thread deletes those and must touch nothing shared.
void GC_UnregisterObject(KKObjectBase* object) {
  int32_t slot = object->registrySlot;
  if (slot < 0) return;
  GCState& s = GC_State();
  if (slot >= s.registry.capacity || s.registry.objects[slot] != object) return;
  if (object->flags & OBJECT_FLAG_REMEMBERED) GC_RemoveFromRememberedSets(object);
  if (object->flags & OBJECT_FLAG_GREY) GC_ForgetGrey(object);
  GC_UnregisterAt(slot);
}

int32_t GC_RegisteredCount() {
  return GC_State().registry.liveCount;
}

// The walk stops once it has seen the registry's live count of objects.
void GC_CountByGeneration(int32_t counts[kGCGenerationCount]) {
  const GCRegistry& r = GC_State().registry;
  for (int32_t g = 0; g < kGCGenerationCount; ++g) counts[g] = 0;
  int32_t seen = 0;
  for (int32_t i = 0; i < r.capacity && seen < r.liveCount; ++i) {
    const KKObjectBase* object = r.objects[i];
    if (!object) continue;
    ++seen;
    if (object->generation >= 0 && object->generation < kGCGenerationCount) ++counts[object->generation];
  }
}

int32_t GC_LiveCount() {
  return GC_State().registry.liveCount;
}

void GC_ClearFreeSlots() {
  GC_State().registry.freeCount = 0;
}

void GC_TouchSlotRange(int32_t generation, int32_t slot) {
  GCState& s = GC_State();
  GCGeneration& g = s.generations[generation];
  if (slot < g.minSlot) g.minSlot = slot;
  if (slot > g.maxSlot) g.maxSlot = slot;
  if (!s.inProgress) return;
  if (slot < g.madeMin) g.madeMin = slot;
  if (slot > g.madeMax) g.madeMax = slot;
}

uint32_t GC_CollectionCounter() {
  return GC_State().counter;
}

int32_t GC_AllocationGeneration() {
  return GC_State().currentAllocationGeneration;
}

int32_t GC_GetCurrentGeneration() {
  return GC_State().currentAllocationGeneration;
}

uint32_t GC_Counter() {
  return GC_State().counter;
}
