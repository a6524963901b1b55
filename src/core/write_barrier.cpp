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

#include "core/array.h"
#include "core/collector_state.h"

namespace {

bool Unmarked(const GCState& s, const KKObjectBase* o) {
  return o->markStamp < s.counter && o->generation <= s.collectingGeneration;
}

}  // namespace

void GC_WriteBarrier(KKObjectBase* parent, KKObjectBase* child) {
  GCState& s = GC_State();
  if (!s.active || !parent || !child) return;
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
  GCVector<GCMarkEntry>& stack = GC_State().markStack;
  for (int32_t i = 0; i < stack.count; ++i) {
    if (stack.data[i].object == object) stack.data[i].object = nullptr;
  }
  object->flags &= ~OBJECT_FLAG_GREY;
}

void GC_PushRoot(KKObjectBase* object) {
  GC_State().barrierStack.Push(object);
}

int32_t GC_PopRoots(int32_t count) {
  GCVector<KKObjectBase*>& stack = GC_State().barrierStack;
  stack.count = count >= stack.count ? 0 : stack.count - count;
  return stack.count;
}

KKObjectBase* GC_TopRoot() {
  const GCVector<KKObjectBase*>& stack = GC_State().barrierStack;
  return stack.count > 0 ? stack.data[stack.count - 1] : nullptr;
}

KKObjectBase* GC_RootAt(int32_t i) {
  const GCVector<KKObjectBase*>& stack = GC_State().barrierStack;
  return i >= 0 && i < stack.count ? stack.data[i] : nullptr;
}

int32_t GC_RootDepth() {
  return GC_State().barrierStack.count;
}

namespace {

// The frozen set's entry for object, null when it has none or it was removed.
KKObjectBase** FrozenEntry(GCGeneration* record, KKObjectBase* object) {
  if (!record->scanning) return nullptr;
  KKObjectBase** value = record->scanning->FindValue(object);
  return value && *value ? value : nullptr;
}

}  // namespace

void GCGenerationSet_Add(GCGeneration* record, KKObjectBase* object) {
  object->flags |= OBJECT_FLAG_REMEMBERED;
  if (FrozenEntry(record, object)) return;
  if (!record->rememberedSet->Find(object)) record->rememberedSet->Insert(object, object);
}

void GCGenerationSet_Remove(GCGeneration* record, KKObjectBase* object) {
  record->rememberedSet->Remove(object);
  if (KKObjectBase** frozen = FrozenEntry(record, object)) {
    *frozen = nullptr;
    record->scanRemoved.Push(object);
  }
}

void GCGenerationSet_EndScan(GCGeneration* record) {
  GCObjectSet* frozen = record->scanning;
  if (!frozen) return;
  for (int32_t i = 0; i < record->scanRemoved.count; ++i) frozen->Remove(record->scanRemoved.data[i]);
  record->scanRemoved.count = 0;
  record->rememberedSet->ForEach([&](GCObjectSet::Element& e) {
    if (!frozen->Find(e.key)) frozen->Insert(e.key, e.key);
  });
  delete record->rememberedSet;
  record->rememberedSet = frozen;
  record->scanning = nullptr;
  record->scanCursor = 0;
}

bool GCGenerationSet_ScanMore(GCState& s, GCGeneration* record, int32_t count) {
  GCObjectSet* frozen = record->scanning;
  if (!frozen) return false;
  for (; record->scanCursor < frozen->capacity && count > 0; ++record->scanCursor) {
    GCObjectSet::Element& e = frozen->elements[record->scanCursor];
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
  return record->rememberedSet->Find(object) != nullptr || FrozenEntry(record, object);
}

int32_t GC_RememberedCount(int32_t generation) {
  GCState& s = GC_State();
  if (!s.active) return 0;
  const GCGeneration& record = s.generations[generation];
  int32_t frozen = record.scanning ? record.scanning->count - record.scanRemoved.count : 0;
  return record.rememberedSet->count + frozen;
}

void GC_AddToGenerationList(GCGeneration* record, KKObjectBase* object, bool forced) {
  if (forced || object->generation == record->number) record->roots.Push(object);
}
