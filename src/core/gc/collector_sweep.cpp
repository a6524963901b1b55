// One collection of generations 0..n: marking (resumable across frames), the
// dispose pass, the sweep, remembered-set promotion, registry compaction and
// the statistics the schedule reads.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/collector_state.h"
#include "core/gc/collector_thread.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"

namespace {

// Before a collection starts, the marks of the last one are cleared from
// clearCursor on, in slices against the deadline: a registry of millions of
// slots has a bitmap of a megabyte, too much to clear in one step.
bool ClearBitmapUntil(GCState& s, int64_t deadline) {
  GC_FitBitmap(s);
  const int32_t slice = s.clearSliceWords > 0 ? s.clearSliceWords : 4096;  // words between clock reads
  GCVector<uint32_t>& b = s.bitmap;
  while (s.clearCursor < b.count) {
    const int32_t n = std::min(slice, b.count - s.clearCursor);
    std::memset(b.data + s.clearCursor, 0, sizeof(uint32_t) * static_cast<size_t>(n));
    s.clearCursor += n;
    if (s.clearCursor >= b.count || deadline == INT64_MAX) continue;
    if (s.clearSliceWords > 0 || GC_Now() > deadline) return false;
  }
  return true;
}

// The lowest and highest registry slot that generations 0..n touch; hi is
// -1 when they touch none.
void SlotRangeOf(const GCState& s, int32_t n, int32_t* lo, int32_t* hi) {
  *lo = 0x7FFFFFFF;
  *hi = -1;
  for (int32_t g = 0; g <= n; ++g) {
    *lo = std::min(*lo, s.generations[g].minSlot);
    *hi = std::max(*hi, s.generations[g].maxSlot);
  }
}

void ComputeSweepRange(GCState& s, int32_t n) {
  int32_t lo, hi;
  SlotRangeOf(s, n, &lo, &hi);
  s.sweepStart = hi < 0 ? 0 : lo;
  s.sweepEnd = hi < 0 ? 0 : hi + 1;
}

void AbandonMarkStack(GCState& s) {
  for (int32_t i = 0; i < s.markStack.count; ++i) {
    if (KKObjectBase* o = s.markStack.At(i).object) o->flags &= ~OBJECT_FLAG_GREY;
  }
  s.markStack.count = 0;
}

void StartCollection(GCState& s, int32_t n) {
  s.counter += 1;
  s.clearCursor = 0;  // marking dirties the bitmap from here on
  s.collectingGeneration = n;
  GCGeneration& r = s.generations[n];
  r.time = 0;
  ComputeSweepRange(s, n);
  for (GCGeneration& g : s.generations) {
    g.madeMin = 0x7FFFFFFF;
    g.madeMax = -1;
  }
  AbandonMarkStack(s);
  s.inProgress = true;
  s.markedCount = 0;
  s.currentMarkGeneration = n;
  s.markResume = 0;
  s.phase = kGCPhaseMark;
  r.maxAge = 0;
  // A scan left by a dropped collection ends first; then the set freezes
  // and marking greys it a slice at a time.
  for (GCGeneration& g : s.generations) {
    GCGenerationSet_EndScan(&g);
    GCGenerationSet_EndMerge(&g);
  }
  r.scanning = r.rememberedSet;
  r.scanCursor = 0;
  r.rememberedSet = new GCObjectSet(16);
}

// The engine objects that are roots of every collection: the hidden
// instances while their owners hold them (each owner clears its entry when it
// lets go), the debugger's instance, the global object and the keep-alive
// container (which a collection started after loading would otherwise find
// only through remembered sets).
void PushRootList(GCState& s, GCGeneration& r) {
  r.roots.count = 0;
  KKObjectBase** hidden = GC_EngineRootInstances();
  for (int32_t i = 0; i < 3; ++i) {
    if (hidden[i]) GC_AddToGenerationList(&r, hidden[i], true);
  }
  if (KKObjectBase* debugger = GC_DebuggerRoot()) GC_AddToGenerationList(&r, debugger, true);
  if (KKObjectBase* global = Object_GlobalObject()) GC_AddToGenerationList(&r, global, true);
  if (KKObjectBase* container = ObjectContainer_Get()) GC_AddToGenerationList(&r, container, true);
  for (int32_t i = 0; i < r.roots.count; ++i) GC_MarkGrey(r.roots.data[i], true);
  (void)s;
}

int32_t PacingMinimumSteps(GCState& s) {
  int32_t live = s.registry.liveCount;
  if (s.previousLiveCount >= 0) {
    float grown = static_cast<float>(std::max(0, live - s.previousLiveCount));
    s.smoothedGrowth =
        grown * kGCPacingGain * kGCPacingSmoothing + (1.0f - kGCPacingSmoothing) * s.smoothedGrowth;
  }
  s.previousLiveCount = live;
  return static_cast<int32_t>(s.smoothedGrowth);
}

// However many objects the pacing asks for, a step marks for no longer than
// this many budgets; the sweep and the promotion stop there too. With the
// budget of spare tables cleared after it (GC_Collect) and the slices' own
// granularity, a step of the default 100 us budget stays under a
// millisecond.
constexpr int64_t kGCPacingBudgets = 8;

// Marks until the stack is empty (true) or, unless forced, the deadline has
// passed (false); the pacing's minimum count of objects yields to a hard
// limit of kGCPacingBudgets budgets.
bool MarkUntil(GCState& s, int64_t deadline, int32_t minSteps, bool forced) {
  const int64_t hardDeadline = deadline + (kGCPacingBudgets - 1) * s.budget;
  int32_t steps = 0;
  uint32_t* bitmap = s.bitmap.data;
  int32_t bitCount = s.registry.capacity;
  GCGeneration* record = &s.generations[s.collectingGeneration];
  constexpr int32_t kScanSlice = 256;
  while (s.markStack.count > 0 || GCGenerationSet_ScanMore(s, record, kScanSlice)) {
    if (s.markStack.count == 0) {
      // The scan greyed nothing new (its entries were marked already): the
      // clock is still read, once a scan slice.
      if (forced || s.sliceObjects > 0) continue;
      const int64_t now = GC_Now();
      if (now > hardDeadline || (steps >= minSteps && now > deadline)) return false;
      continue;
    }
    GCMarkEntry e = s.markStack.At(--s.markStack.count);
    if (s.markStack.count >= 4) {
      if (KKObjectBase* ahead = s.markStack.At(s.markStack.count - 4).object) __builtin_prefetch(ahead, 1);
    }
    if (!e.object) continue;
    e.object->flags &= ~OBJECT_FLAG_GREY;
    if (!e.forced && e.object->generation > s.currentMarkGeneration) continue;
    e.object->Mark(bitmap, bitCount);
    ++steps;
    if (forced) continue;
    if (s.sliceObjects > 0) {
      if (steps % s.sliceObjects == 0) return false;
      continue;
    }
    if ((steps % kGCCheckInterval) != 0) continue;
    const int64_t now = GC_Now();
    if (now > hardDeadline || (steps >= minSteps && now > deadline)) return false;
  }
  return true;
}

bool BitSet(const GCState& s, int32_t slot) {
  return (s.bitmap.data[slot >> 5] >> (slot & 31)) & 1u;
}

// What the dispose pass calls for an unreachable object: its "@@Dispose@@"
// member, or for a plain struct without a slot array a callable "dispose"
// property.
const RValue* DisposeMethodOf(GCState& s, KKObjectBase* o) {
  if (s.disposeId >= 0) {
    if (RValue* m = o->GetDisposeMethod()) {
      if ((m->kind & RVALUE_KIND_MASK) != VALUE_UNSET) return m;
    }
  }
  if (s.plainDisposeId >= 0 && o->objectKind == OBJECT_KIND_STRUCT && !o->slots) {
    RValue* m = KKObjectBase_FindInChain(o, s.plainDisposeId);
    if (m && Value_GetMethod(m)) return m;
  }
  return nullptr;
}

void EndCollectionEarly(GCState& s) {
  s.inProgress = false;
  s.allocationPays = false;
  s.phase = kGCPhaseMark;
  s.sweepStart = s.sweepEnd = 0;
}

// The dispose pass starts at the sweep range's first slot; without either
// method name in the game there is nothing to look for.
void StartDispose(GCState& s) {
  if (s.disposeId < 0) s.disposeId = Code_Variable_FindSlot("@@Dispose@@");
  if (s.plainDisposeId < 0) s.plainDisposeId = Code_Variable_FindSlot("dispose");
  s.disposeRan = false;
  s.cursor = s.disposeId < 0 && s.plainDisposeId < 0 ? s.sweepEnd : s.sweepStart;
  s.phase = kGCPhaseDispose;
}

// Calls the dispose methods of the unreachable objects from the cursor until
// the range ends (true) or the deadline has passed (false). When any ran,
// the collection ends without freeing: the methods may have made their
// objects reachable again. The registry is read afresh at every slot: a
// method may have made objects.
bool DisposeUntil(GCState& s, int32_t n, int64_t deadline) {
  int32_t looked = 0;
  for (; s.cursor < s.sweepEnd; ++s.cursor) {
    if (GC_SliceOver(s, looked++, deadline)) return false;
    const int32_t slot = s.cursor;
    KKObjectBase* o = s.registry.objects[slot];
    if (!o || BitSet(s, slot) || o->generation > n || (o->flags & OBJECT_FLAG_DISPOSED)) continue;
    const RValue* method = DisposeMethodOf(s, o);
    if (!method) continue;
    RValue copy = *method;
    RValue result;
    o->flags |= OBJECT_FLAG_DISPOSED;
    s.disposeRan = true;
    try {
      Method_TryCallSelf(AsInstance(o), &result, &copy, 0, nullptr);
    } catch (...) {
      EndCollectionEarly(s);
      throw;
    }
    // A method's own time counts against the slice at once.
    if (deadline != INT64_MAX && s.sliceObjects <= 0 && GC_Now() > deadline) {
      ++s.cursor;
      return s.cursor >= s.sweepEnd;
    }
  }
  return true;
}

void SweepOne(GCState& s, int32_t n, int32_t slot, KKObjectBase* o) {
  if (o->registrySlot != slot) {
    DebugConsole->Output("Entry in wrong slot - entry = %d, actual = %d\n", o->registrySlot, slot);
  }
  if (o->flags & OBJECT_FLAG_REMEMBERED) {
    for (int32_t g = 0; g <= n; ++g) GCGenerationSet_Remove(&s.generations[g], o);
    o->flags &= ~OBJECT_FLAG_REMEMBERED;
  }
  if (s.useThread) {
    o->ClearWeakRefs();
    GC_UnregisterAt(slot);
    GC_ThreadBatchAdd(o);
  } else {
    o->registrySlot = slot;
    GC_FreeObject(o);
  }
}

// Looks at the slot under the cursor: frees an unreachable object of the
// collected generations there (true) or notes what it leaves. The registry
// is read afresh at every slot: it may have grown since the last one.
inline bool SweepSlot(GCState& s, int32_t n) {
  constexpr int32_t kAhead = 16;  // the unmarked objects are scattered: fetch them early
  KKObjectBase** objects = s.registry.objects;
  const int32_t slot = s.cursor;
  const int32_t ahead = slot + kAhead;
  if (ahead < s.sweepEnd && objects[ahead] && !BitSet(s, ahead)) __builtin_prefetch(objects[ahead], 1);
  KKObjectBase* o = objects[slot];
  if (!o) return false;
  if (BitSet(s, slot)) {
    s.keptMin = std::min(s.keptMin, slot);
    s.keptMax = slot;
    return false;
  }
  if (o->generation > n) return false;
  SweepOne(s, n, slot, o);
  ++s.generations[n].freed;
  return true;
}

// Sweeps from the cursor until the range ends (true) or the deadline has
// passed (false), counting what it frees into the generation's record.
bool SweepUntil(GCState& s, int32_t n, int64_t deadline) {
  int32_t looked = 0;
  for (; s.cursor < s.sweepEnd; ++s.cursor) {
    if (GC_SliceOver(s, looked++, deadline)) return false;
    SweepSlot(s, n);
  }
  return true;
}

// After a collection of generations 0 or 1 (which moves no object), their
// objects are those the sweep kept and those made meanwhile: the range of
// each shrinks to those, so the range does not keep every slot the
// generation ever used (a run of garbage would widen it for good).
void NarrowSweptRanges(GCState& s, int32_t n) {
  for (int32_t g = 0; g <= n; ++g) {
    GCGeneration& r = s.generations[g];
    r.minSlot = std::min(s.keptMin, r.madeMin);
    r.maxSlot = std::max(s.keptMax, r.madeMax);
  }
}

// Set k moves into set k + 1 from the top down, so only generation n - 1
// can receive into a set that is not empty; that copy is left to the
// promotion's slices (MergeUntil).
void MoveRememberedSetsUp(GCState& s, int32_t n) {
  for (int32_t k = n - 2; k >= 0; --k) GCGenerationSet_MoveUp(&s.generations[k], &s.generations[k + 1]);
}

bool MergeUntil(GCState& s, int32_t n, int64_t deadline) {
  // A fresh table faults its pages in as the copy lands, nearly one page per
  // entry copied, and a fault can cost tens of microseconds: the clock is
  // read every few entries.
  constexpr int32_t kMergeSlice = 4;
  GCGeneration* record = &s.generations[n - 1];
  for (int32_t calls = 1; !GCGenerationSet_MergeMore(record, kMergeSlice); ++calls) {
    if (deadline == INT64_MAX) continue;
    if (s.sliceObjects > 0 ? calls % s.sliceObjects == 0 : GC_Now() > deadline) return false;
  }
  return true;
}

// Survivors of generations below n - 1 move up one generation, and the
// objects of the collected slot range slide down into the free slots below
// them, so the young generations' ranges stay short. Done in slices: the
// range stays closed to new objects until the last one.
void StartPromotion(GCState& s, int32_t n) {
  int32_t first, last;
  SlotRangeOf(s, n, &first, &last);
  for (int32_t g = 0; g <= n; ++g) {
    s.generations[g].minSlot = 0x7FFFFFFF;
    s.generations[g].maxSlot = -1;
  }
  s.cursor = first;
  s.compactCursor = first;
  s.promoteLast = last;
  s.phase = kGCPhasePromote;
}

bool PromoteUntil(GCState& s, int32_t n, int64_t deadline) {
  constexpr int32_t kAhead = 16;  // objects are scattered: fetch them early
  const int32_t last = s.promoteLast;
  int32_t looked = 0;
  for (; s.cursor <= last; ++s.cursor) {
    KKObjectBase** objects = s.registry.objects;
    const int32_t m = s.cursor;
    if (m + kAhead <= last && objects[m + kAhead]) __builtin_prefetch(objects[m + kAhead], 1);
    if (GC_SliceOver(s, looked++, deadline)) return false;
    KKObjectBase* o = objects[m];
    if (!o) continue;
    if (o->generation < n - 1) o->generation += 1;
    while (s.compactCursor < m && objects[s.compactCursor]) ++s.compactCursor;
    int32_t slot = m;
    if (s.compactCursor < m) {
      objects[s.compactCursor] = o;
      objects[m] = nullptr;
      o->registrySlot = s.compactCursor;
      slot = s.compactCursor;
    }
    GC_TouchSlotRange(o->generation, slot);
  }
  GC_ClearFreeSlots();
  if (last >= 0) {
    KKObjectBase** objects = s.registry.objects;
    while (s.compactCursor <= last && objects[s.compactCursor]) ++s.compactCursor;
    s.registry.searchHint = s.compactCursor;
  }
  return true;
}

void UpdateStatistics(GCState& s, int32_t n, int32_t frame) {
  GCGeneration& r = s.generations[n];
  if (r.lastFrame == -1) {
    r.baselineFreed = r.freed;
    r.baselineMarked = s.markedCount;
    r.baselineGeneration = n;
  } else if (frame > r.lastFrame + 1) {
    r.baselineGeneration = n;
    for (int32_t k = n + 1; k < kGCGenerationCount; ++k) {
      if (s.generations[k].lastFrame <= r.lastFrame) continue;
      r.baselineMarked = s.markedCount;
      r.ratio = s.markedCount ? static_cast<float>(r.freed) / static_cast<float>(s.markedCount) : 4096.0f;
      r.baselineAge = r.maxAge;
      r.baselineGeneration = k;
    }
  }
  r.lastFrame = frame;
  r.marked = s.markedCount;
}

// Marking; false while the collection stays in progress.
bool MarkPhase(GCState& s, GCGeneration& r, int64_t start, bool forced) {
  PushRootList(s, r);
  int32_t minSteps = PacingMinimumSteps(s);
  return MarkUntil(s, start + s.budget, minSteps, forced);
}

// The swept objects go to the thread once it has finished its last job and
// that job's deferred list is drained; false while it is still busy (the
// swept range is open to new objects meanwhile). A thread that falls behind
// for several frames (starved of processor time) is waited for: otherwise
// no collection could start, and the garbage would grow without bound.
// Paced by work, the step always waits: how far the thread got follows
// the machine.
bool HandOverSwept(GCState& s, bool forced) {
  if (!s.useThread) return true;
  if (!forced && !s.workPaced && GC_ThreadBusy() && ++s.handOverWaits <= kGCHandOverPatience) return false;
  s.handOverWaits = 0;
  GC_WaitForThread();
  GC_DrainDeferred();
  GC_ThreadHandOver();
  return true;
}

}  // namespace

// A collection runs its phases in order; each step goes on from where the
// last one stopped, within the budget unless forced.
void GC_CollectGenerations(int32_t n, int32_t frame, bool forced) {
  GCState& s = GC_State();
  s.allocationPays = false;
  bool starting = !s.inProgress;
  if (starting && (n < 0 || n >= kGCGenerationCount)) return;
  int64_t start = GC_Now();
  // The sweep and the promotion free and move what marking found: they take
  // the pacing's larger share, so that a collection ends in few frames.
  const int64_t deadline = forced ? INT64_MAX : start + kGCPacingBudgets * s.budget;
  if (starting) {
    // Tests that slice by object counts get the clear whole.
    s.clearPending = !ClearBitmapUntil(s, s.sliceObjects > 0 ? INT64_MAX : deadline);
    if (s.clearPending) return;
    StartCollection(s, n);
  } else if (s.phase == kGCPhaseMark) {
    GC_FitBitmap(s);
  }
  n = s.collectingGeneration;
  GCGeneration& r = s.generations[n];
  if (s.phase == kGCPhaseMark) {
    if (!MarkPhase(s, r, start, forced)) {
      r.time += GC_Now() - start;
      return;
    }
    GC_VerifyMarks(n);
    s.useThread = s.threadSetting && GC_ThreadRunning();  // no thread: free here
    s.currentMarkGeneration = kGCGenerationCount;
    StartDispose(s);
  }
  if (s.phase == kGCPhaseDispose) {
    if (!DisposeUntil(s, n, deadline)) {
      r.time += GC_Now() - start;
      // Looking for methods frees nothing, but without the thread the sweep
      // after it is the frame step's alone, and so is this pass.
      s.allocationPays = s.useThread;
      return;
    }
    if (s.disposeRan) {
      r.time += GC_Now() - start;
      EndCollectionEarly(s);
      return;
    }
    r.freed = 0;
    s.keptMin = 0x7FFFFFFF;
    s.keptMax = -1;
    s.cursor = s.sweepStart;
    s.phase = kGCPhaseSweep;
  }
  if (s.phase == kGCPhaseSweep) {
    if (!SweepUntil(s, n, deadline)) {
      r.time += GC_Now() - start;
      // Only the thread's hand-over is safe between two stores of a
      // script: freeing here would release values a script may hold.
      s.allocationPays = s.useThread;
      return;
    }
    if (!HandOverSwept(s, forced)) {
      r.time += GC_Now() - start;
      return;
    }
    MoveRememberedSetsUp(s, n);
    if (n > 1) {
      StartPromotion(s, n);
    } else {
      NarrowSweptRanges(s, n);
    }
  }
  if (s.phase == kGCPhasePromote && (!MergeUntil(s, n, deadline) || !PromoteUntil(s, n, deadline))) {
    r.time += GC_Now() - start;
    return;
  }
  UpdateStatistics(s, n, frame);
  r.time += GC_Now() - start;
  EndCollectionEarly(s);
  s.stepCompleted = true;
}

bool GC_IsCondemned(const KKObjectBase* object) {
  const GCState& s = GC_State();
  if (!s.inProgress || !object) return false;
  // While the dispose methods run, every unmarked object of the range is
  // still to be freed; the sweep has freed those behind its cursor.
  int32_t first;
  if (s.phase == kGCPhaseDispose) {
    first = s.sweepStart;
  } else if (s.phase == kGCPhaseSweep) {
    first = s.cursor;
  } else {
    return false;
  }
  const int32_t slot = object->registrySlot;
  return slot >= first && slot < s.sweepEnd && !BitSet(s, slot) &&
         object->generation <= s.collectingGeneration;
}

namespace {

// Looks on from the dispose cursor for an unreachable object with a method
// to call, at most `looks` slots; false once it has found one (the frame
// step calls it).
bool SkipDisposeSlots(GCState& s, int32_t n, int64_t looks) {
  for (int64_t looked = 0; s.cursor < s.sweepEnd && looked < looks; ++looked, ++s.cursor) {
    const int32_t slot = s.cursor;
    KKObjectBase* o = s.registry.objects[slot];
    if (!o || BitSet(s, slot) || o->generation > n || (o->flags & OBJECT_FLAG_DISPOSED)) continue;
    if (DisposeMethodOf(s, o)) return false;
  }
  return true;
}

}  // namespace

// The objects made during a dispose pass or a sweep pay for it: each looks
// at a few slots under the cursor, and the frame step's share stays within
// its budget however much a frame makes. The frame step does the rest (the
// methods, the hand-over, the statistics) once the cursor has reached the
// end.
void GC_PayForAllocation(int32_t made) {
  GCState& s = GC_State();
  const int32_t n = s.collectingGeneration;
  const int64_t looks = int64_t{made} * kGCSweepLooksPerObject;
  if (s.phase == kGCPhaseDispose) {
    if (!SkipDisposeSlots(s, n, looks)) s.allocationPays = false;
  } else {
    const int64_t frees = int64_t{made} * kGCSweepFreesPerObject;
    int64_t freed = 0;
    for (int64_t looked = 0; s.cursor < s.sweepEnd && looked < looks && freed < frees; ++looked, ++s.cursor) {
      freed += SweepSlot(s, n) ? 1 : 0;
    }
  }
  if (s.cursor >= s.sweepEnd) s.allocationPays = false;
}
