// The write barrier, greying, the barrier target stack and the remembered
// sets.
//
// Invariant of the remembered sets: when an object A of generation a holds a
// reference to an object B of a younger generation b < a, then B is in the
// remembered set of generation b and A is in the sets of every generation
// strictly between b and a. A collection of generations 0..n therefore
// reaches every object of those generations that older objects hold by
// starting from generation n's set alone: B itself when n = b, A (whose
// members are then traced) when b < n < a.
//
// Invariant while a collection is in progress (incremental marking): a
// marked object, or one outside the swept slot range (made after the
// collection started), never holds an unmarked, unqueued object of the
// collected generations inside the range; the barrier greys such a child
// when the reference is stored.
//
// While the promotion is under way, generations are those the objects will
// have once it is over (GC_SettledGeneration): the sets have already moved up.
#include <algorithm>
#include <cstring>

#include "core/gc/collector_state.h"
#include "core/gc/collector_thread.h"
#include "core/objects/array.h"

namespace {

bool Unmarked(const GCState& s, const KKObjectBase* o) {
  return o->markStamp < s.counter && o->generation <= s.collectingGeneration;
}

[[gnu::noinline]] void WriteBarrier(GCState& s, KKObjectBase* parent, KKObjectBase* child) {
  bool greyed = false;
  // Only marking needs greying: past it, what is unmarked is unreachable.
  bool childInRange = s.inProgress && s.phase == kGCPhaseMark && GC_SlotInSweepRange(s, child->registrySlot);
  if (childInRange && Unmarked(s, child) &&
      (GC_IsMarked(s, parent) || !GC_SlotInSweepRange(s, parent->registrySlot))) {
    GC_MarkGrey(child, false);
    greyed = true;
  }
  const int32_t parentGeneration = GC_SettledGeneration(s, parent);
  const int32_t childGeneration = GC_SettledGeneration(s, child);
  if (parentGeneration <= childGeneration) return;
  GCGenerationSet_Add(&s.generations[childGeneration], child);
  if (childInRange && !greyed && Unmarked(s, child)) GC_MarkGrey(child, false);
  for (int32_t g = childGeneration + 1; g < parentGeneration; ++g) {
    GCGenerationSet_Add(&s.generations[g], parent);
  }
}

// Most stores need nothing: outside a collection there is nothing to grey,
// and the generations are the objects' own, so a holder no older than what
// it now holds records nothing. That case returns here, before the call.
bool NothingToRecord(const GCState& s, const KKObjectBase* parent, const KKObjectBase* child) {
  return !s.inProgress && parent->generation <= child->generation;
}

}  // namespace

void GC_WriteBarrier(KKObjectBase* parent, KKObjectBase* child) {
  GCState& s = GC_State();
  if (!s.active || !parent || !child || NothingToRecord(s, parent, child)) return;
  WriteBarrier(s, parent, child);
}

// Every counted copy of a reference comes here: one look at the state.
void GC_WriteBarrierFromTop(KKObjectBase* child) {
  GCState& s = GC_State();
  if (!s.active || !child) return;
  KKObjectBase* parent = GC_TopRoot();
  if (parent && !NothingToRecord(s, parent, child)) WriteBarrier(s, parent, child);
}

void GC_MarkGrey(KKObjectBase* object, bool forced) {
  GCState& s = GC_State();
  if (!object || (object->flags & OBJECT_FLAG_GREY) || object->markStamp == s.counter) return;
  if (!forced && object->generation > s.currentMarkGeneration) return;
  object->flags |= OBJECT_FLAG_GREY;
  s.markStack.Push({object, forced});
}

void RValue_MarkGrey(const RValue* value) {
  switch (value->kind & RVALUE_KIND_MASK) {
    case VALUE_ARRAY:
      if (value->array) GC_MarkGrey(reinterpret_cast<KKObjectBase*>(value->array->thing), false);
      break;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR:
      if (value->obj) GC_MarkGrey(value->obj, false);
      break;
    default:
      break;
  }
}

bool GC_MarkSelf(KKObjectBase* object, uint32_t* bitmap, int32_t bitCount) {
  GCState& s = GC_State();
  if (object->markStamp >= s.counter) return false;
  object->markStamp = s.counter;
  s.markedCount += 1;
  object->flags &= ~OBJECT_FLAG_DISPOSED;
  int32_t slot = object->registrySlot;
  if (bitmap && slot >= 0 && slot < bitCount) bitmap[slot >> 5] |= 1u << (slot & 31);
  return true;
}

void GC_ForgetGrey(KKObjectBase* object) {
  GCMarkStack& stack = GC_State().markStack;
  for (int32_t i = 0; i < stack.count; ++i) {
    if (stack.At(i).object == object) stack.At(i).object = nullptr;
  }
  object->flags &= ~OBJECT_FLAG_GREY;
}

constinit GCVector<KKObjectBase*> g_gcBarrierStack;

namespace {

// The frozen set's entry for object, null when it has none or it was removed.
KKObjectBase** FrozenEntry(GCGeneration* record, KKObjectBase* object) {
  if (!record->scanning) return nullptr;
  KKObjectBase** value = record->scanning->FindValue(object);
  return value && *value ? value : nullptr;
}

// Incoming set i's entry for object, null when it has none or it was removed.
KKObjectBase** IncomingEntry(GCGeneration* record, int32_t i, KKObjectBase* object) {
  if (!record->incoming[i]) return nullptr;
  KKObjectBase** value = record->incoming[i]->FindValue(object);
  return value && *value ? value : nullptr;
}

bool InIncoming(GCGeneration* record, KKObjectBase* object) {
  return IncomingEntry(record, 0, object) || IncomingEntry(record, 1, object);
}

}  // namespace

void GCGenerationSet_Add(GCGeneration* record, KKObjectBase* object) {
  object->flags |= OBJECT_FLAG_REMEMBERED;
  if (FrozenEntry(record, object) || InIncoming(record, object)) return;
  if (!record->rememberedSet->Find(object)) record->rememberedSet->Insert(object, object);
}

void GCGenerationSet_Remove(GCGeneration* record, KKObjectBase* object) {
  record->rememberedSet->Remove(object);
  if (KKObjectBase** frozen = FrozenEntry(record, object)) {
    *frozen = nullptr;
    record->scanRemoved.Push(object);
  }
  for (int32_t i = 0; i < 2; ++i) {
    if (KKObjectBase** entry = IncomingEntry(record, i, object)) *entry = nullptr;
  }
}

namespace {

constexpr int32_t kLargeTable = 1 << 14;

// At most two spares (a merge's new table and the one it replaces), none
// above 64 MB. `cleared` counts the bytes already zeroed from the start.
struct SpareTable {
  GCObjectSet::Element* block = nullptr;
  int32_t capacity = 0;
  size_t cleared = 0;
};
constinit SpareTable g_spares[2];
constexpr size_t kLargestSpare = size_t{64} << 20;

size_t TableBytes(int32_t capacity) {
  return sizeof(GCObjectSet::Element) * static_cast<size_t>(capacity);
}

// A large table is left to the collector thread to free when it runs.
void FreeTable(GCObjectSet::Element* block, int32_t capacity) {
  const GCState& s = GC_State();
  if (capacity >= kLargeTable && s.useThread && GC_ThreadRunning()) {
    GC_ThreadFreeAdd(block);
  } else {
    MemoryManager_Free(block);
  }
}

// Keeps the set's table as a spare, in a free place or in that of a smaller
// spare (the larger tables are the ones merges need again).
bool KeepSpare(GCObjectSet* set) {
  if (set->capacity < kLargeTable || TableBytes(set->capacity) > kLargestSpare) return false;
  SpareTable* place = nullptr;
  for (SpareTable& spare : g_spares) {
    if (!spare.block) {
      place = &spare;
      break;
    }
    if (spare.capacity < set->capacity && (!place || spare.capacity < place->capacity)) place = &spare;
  }
  if (!place) return false;
  if (place->block) FreeTable(place->block, place->capacity);
  *place = {set->elements, set->capacity, 0};
  set->elements = nullptr;
  return true;
}

}  // namespace

GCObjectSet* GCGenerationSet_New(int32_t capacity) {
  for (SpareTable& spare : g_spares) {
    if (!spare.block || spare.capacity != capacity || spare.cleared < TableBytes(capacity)) continue;
    auto* set = new GCObjectSet(spare.block, capacity);
    spare = {};
    return set;
  }
  return new GCObjectSet(capacity);
}

void GC_ClearSpareTables(int64_t budget) {
  constexpr size_t kSlice = size_t{64} << 10;  // bytes between clock reads
  int64_t deadline = -1;                       // read from the clock only when there is clearing to do
  for (SpareTable& spare : g_spares) {
    const size_t bytes = spare.block ? TableBytes(spare.capacity) : 0;
    if (spare.cleared < bytes && deadline < 0) deadline = GC_Now() + budget;
    while (spare.cleared < bytes) {
      const size_t n = std::min(kSlice, bytes - spare.cleared);
      std::memset(reinterpret_cast<char*>(spare.block) + spare.cleared, 0, n);
      spare.cleared += n;
      if (GC_Now() > deadline) return;
    }
  }
}

void GC_DropSpareTables() {
  for (SpareTable& spare : g_spares) {
    MemoryManager_Free(spare.block);
    spare = {};
  }
}

int32_t GC_SpareTableCount(bool clearedOnly) {
  int32_t n = 0;
  for (const SpareTable& spare : g_spares) {
    if (spare.block && (!clearedOnly || spare.cleared >= TableBytes(spare.capacity))) ++n;
  }
  return n;
}

void GCGenerationSet_Delete(GCObjectSet* set) {
  if (!KeepSpare(set)) FreeTable(set->elements, set->capacity);
  set->elements = nullptr;
  delete set;
}

void GCGenerationSet_MoveUp(GCGeneration* from, GCGeneration* to) {
  GCGenerationSet_EndMerge(from);
  GCGenerationSet_EndMerge(to);
  GCObjectSet* moving = from->rememberedSet;
  from->rememberedSet = new GCObjectSet(16);
  if (moving->count == 0) {
    GCGenerationSet_Delete(moving);
    return;
  }
  if (to->rememberedSet->count == 0) {
    GCGenerationSet_Delete(to->rememberedSet);
    to->rememberedSet = moving;
    return;
  }
  // Sized so that no insertion of the copy grows it (growth rehashes at 0.6).
  const int64_t wanted = (static_cast<int64_t>(moving->count) + to->rememberedSet->count) * 5 / 3 + 1;
  int32_t capacity = 16;
  while (capacity < wanted) capacity *= 2;
  to->incoming[0] = to->rememberedSet;
  to->incoming[1] = moving;
  to->mergeCursor = 0;
  to->rememberedSet = GCGenerationSet_New(capacity);
}

// The copy visits each incoming set's slots in a scattered order (an odd
// stride is a permutation of a power-of-two table): copied in slot order,
// entries would arrive sorted by home slot and pile up in runs.
bool GCGenerationSet_MergeMore(GCGeneration* record, int32_t count) {
  constexpr uint32_t kStride = 0x9E3779B1u;
  for (GCObjectSet*& from : record->incoming) {
    if (!from) continue;
    for (; record->mergeCursor < from->capacity && count > 0; ++record->mergeCursor, --count) {
      const uint32_t slot =
          (static_cast<uint32_t>(record->mergeCursor) * kStride) & static_cast<uint32_t>(from->mask);
      GCObjectSet::Element& e = from->elements[slot];
      if (e.hash == 0 || !e.value) continue;
      if (!record->rememberedSet->Find(e.key)) record->rememberedSet->Insert(e.key, e.key);
    }
    if (record->mergeCursor < from->capacity) return false;
    GCGenerationSet_Delete(from);
    from = nullptr;
    record->mergeCursor = 0;
  }
  return true;
}

void GCGenerationSet_EndMerge(GCGeneration* record) {
  GCGenerationSet_MergeMore(record, INT32_MAX);
}

void GCGenerationSet_EndScan(GCGeneration* record) {
  GCObjectSet* frozen = record->scanning;
  if (!frozen) return;
  for (int32_t i = 0; i < record->scanRemoved.count; ++i) frozen->Remove(record->scanRemoved.data[i]);
  record->scanRemoved.count = 0;
  record->rememberedSet->ForEach([&](GCObjectSet::Element& e) {
    if (!frozen->Find(e.key)) frozen->Insert(e.key, e.key);
  });
  GCGenerationSet_Delete(record->rememberedSet);
  record->rememberedSet = frozen;
  record->scanning = nullptr;
  record->scanCursor = 0;
}

bool GCGenerationSet_ScanMore(GCState& s, GCGeneration* record, int32_t count) {
  GCObjectSet* frozen = record->scanning;
  if (!frozen) return false;
  // Empty slots count too, a sixteenth each: a sparse set is long to walk.
  int32_t visits = count * 16;
  for (; record->scanCursor < frozen->capacity && count > 0 && visits > 0; ++record->scanCursor) {
    GCObjectSet::Element& e = frozen->elements[record->scanCursor];
    --visits;
    if (e.hash == 0 || !e.value) continue;
    KKObjectBase* o = e.value;
    if (o->generation == record->number)
      record->maxAge = std::max(record->maxAge, static_cast<int32_t>(s.counter - o->creationStamp));
    GC_MarkGrey(o, true);
    --count;
  }
  if (record->scanCursor >= frozen->capacity) GCGenerationSet_EndScan(record);
  return true;
}

void GC_RemoveFromRememberedSets(KKObjectBase* object) {
  GCState& s = GC_State();
  if (!s.active) return;
  const int32_t settled = GC_SettledGeneration(s, object);
  int32_t top = settled < kGCGenerationCount ? settled : kGCGenerationCount - 1;
  for (int32_t g = 0; g <= top; ++g) GCGenerationSet_Remove(&s.generations[g], object);
  object->flags &= ~OBJECT_FLAG_REMEMBERED;
}

bool GC_IsRemembered(KKObjectBase* object, int32_t generation) {
  GCState& s = GC_State();
  if (!s.active) return false;
  GCGeneration* record = &s.generations[generation];
  return record->rememberedSet->Find(object) != nullptr || FrozenEntry(record, object) ||
         InIncoming(record, object);
}

int32_t GC_RememberedCount(int32_t generation) {
  GCState& s = GC_State();
  if (!s.active) return 0;
  GCGeneration& record = s.generations[generation];
  int32_t frozen = record.scanning ? record.scanning->count - record.scanRemoved.count : 0;
  int32_t count = record.rememberedSet->count + frozen;
  // Entries still to be copied that the fresh set and the other incoming set
  // do not already count.
  for (int32_t i = 0; i < 2; ++i) {
    if (!record.incoming[i]) continue;
    record.incoming[i]->ForEach([&](GCObjectSet::Element& e) {
      if (!e.value || record.rememberedSet->Find(e.key)) return;
      if (i == 1 && IncomingEntry(&record, 0, e.key)) return;
      ++count;
    });
  }
  return count;
}

void GC_AddToGenerationList(GCGeneration* record, KKObjectBase* object, bool forced) {
  if (forced || object->generation == record->number) record->roots.Push(object);
}
