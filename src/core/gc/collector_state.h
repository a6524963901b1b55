#pragma once
// The collector's process-wide state, shared by the files of the collector
// (registry, write barrier, step, sweep, verification). Main thread only;
// what the collector thread shares lives in core/gc/collector_thread.h.
#include <algorithm>
#include <cstdint>

#include "core/gc/collector.h"
#include "core/gc/gc_vector.h"
#include "core/memory/runtime_memory.h"
#include "core/objects/object_base.h"
#include "core/values/hash.h"

// Remembered sets store each object under itself, hashed by address.
struct ObjectPointerTraits {
  static uint32_t Hash(KKObjectBase* p) {
    return static_cast<uint32_t>(static_cast<int64_t>(reinterpret_cast<intptr_t>(p)) >> 6) * 7u + 1u;
  }
  static bool Equal(KKObjectBase* a, KKObjectBase* b) { return a == b; }
};
using GCObjectSet = RobinHoodMap<KKObjectBase*, KKObjectBase*, ObjectPointerTraits>;

// While a collection of a generation is marking, its remembered set is
// frozen as `scanning` and greyed a slice at a time from scanCursor (a set
// of half a million entries would not fit one frame); entries added
// meanwhile go to a fresh rememberedSet, removals leave a null value in the
// frozen set and are listed in scanRemoved. When the scan reaches the end
// the two sets merge back into one.
//
// When a collection moves the sets up a generation and the receiving
// generation's set is not empty, both sets become `incoming` and their
// entries are copied a slice at a time into a fresh set sized for both (one
// insertion into a set of half a million would rehash it in one frame);
// until the copy ends an entry of either counts as remembered, and a removal
// leaves a null value there.
struct GCGeneration {
  GCObjectSet* rememberedSet = nullptr;
  GCObjectSet* scanning = nullptr;
  int32_t scanCursor = 0;
  GCVector<KKObjectBase*> scanRemoved;
  GCObjectSet* incoming[2] = {nullptr, nullptr};
  int32_t mergeCursor = 0;  // over incoming[0], then incoming[1]
  GCVector<KKObjectBase*> roots;
  int32_t number = 0;
  int32_t minSlot = 0x7FFFFFFF;
  int32_t maxSlot = -1;
  // The slots of the objects given this generation since the collection in
  // progress started: with the sweep's survivors they are its new range.
  int32_t madeMin = 0x7FFFFFFF;
  int32_t madeMax = -1;
  int32_t lastFrame = -1;
  int32_t baselineMarked = 0;
  int32_t baselineFreed = 0;
  int32_t marked = 0;
  int32_t freed = 0;
  float ratio = 4096.0f;
  int32_t baselineAge = 0;
  int32_t maxAge = 0;
  int32_t baselineGeneration = 0;
  int64_t time = 0;
};

struct GCMarkEntry {
  KKObjectBase* object;
  bool forced;
};

// A growable array in fixed chunks that stay allocated: a list that a step
// appends to is never copied, as one block grown by doubling would be (with
// millions of entries, inside a single step), and once its chunks exist a
// later collection touches no new memory.
template <typename T, int32_t kChunkBits>
struct GCChunkedVector {
  static constexpr int32_t kChunkMask = (1 << kChunkBits) - 1;
  GCVector<T*> chunks;
  int32_t count = 0;
  T& At(int32_t i) { return chunks.data[i >> kChunkBits][i & kChunkMask]; }
  void Push(const T& e) {
    if ((count >> kChunkBits) == chunks.count) {
      chunks.Push(static_cast<T*>(Runtime_Alloc(sizeof(T) << kChunkBits)));
    }
    At(count++) = e;
  }
};

// The grey stack.
using GCMarkStack = GCChunkedVector<GCMarkEntry, 16>;

// Invariant of the registry: objects[o->registrySlot] == o for every
// registered object, and an object made during an unfinished collection is
// never swept by it: in a slot of its range that the collection has still to
// look at it is made marked (GC_SlotMadeMarked), the slots the sweep has
// passed it never looks at again, and while the promotion runs no slot of the
// range is handed out.
struct GCRegistry {
  KKObjectBase** objects = nullptr;
  int32_t capacity = 0;
  int32_t liveCount = 0;
  int32_t searchHint = 0;
  int32_t* freeSlots = nullptr;
  int32_t freeCount = 0;
};

// The phases of one collection. Marking, the sweep and the promotion with
// compaction each run in budgeted slices across frames; the collection
// stays in progress until the last slice of the last phase (objects made
// meanwhile are kept: see the registry's invariant).
// The dispose methods of the unreachable objects run between marking and the
// sweep, in slices of their own.
enum GCPhase : int32_t { kGCPhaseMark = 0, kGCPhaseSweep = 1, kGCPhasePromote = 2, kGCPhaseDispose = 3 };

struct GCState {
  bool active = false;
  bool enabled = true;
  bool headless = false;
  bool requested = false;
  bool inProgress = false;
  int32_t collectingGeneration = 0;
  int32_t currentMarkGeneration = kGCGenerationCount;
  uint32_t counter = 1;
  int32_t markedCount = 0;
  int32_t sweepStart = 0;
  int32_t sweepEnd = 0;
  int32_t markResume = 0;
  int32_t phase = kGCPhaseMark;
  int32_t cursor = 0;         // the next slot the dispose pass, sweep or promotion looks at
  int32_t compactCursor = 0;  // the lowest slot the compaction may still fill
  int32_t promoteLast = -1;   // the last slot the promotion covers
  int32_t nextGeneration = 0;
  int32_t lastCollectedGeneration = 0;
  int32_t gcFrame = 0;
  bool stepCompleted = false;
  int32_t currentAllocationGeneration = 4;
  int64_t budget = 100;
  // Tests: when positive, a marking, sweep or promotion slice ends after this
  // many objects instead of at its deadline, so every slice boundary can be
  // reached without depending on the clock.
  int32_t sliceObjects = 0;
  // Tests: when positive, a step clears at most this many words of the
  // bitmap before a collection starts (otherwise the deadline decides).
  int32_t clearSliceWords = 0;
  int32_t previousLiveCount = -1;
  // The lowest and highest slot that the sweep in progress left an object in.
  int32_t keptMin = 0x7FFFFFFF;
  int32_t keptMax = -1;
  // Between the frame steps of a dispose pass, or of a sweep that hands its
  // objects to the collector thread, each object made moves the pass a few
  // slots further first (GC_PayForAllocation): a game can make more objects
  // a frame than one budgeted step looks at.
  bool allocationPays = false;
  // Frame steps that found the swept objects' hand-over waiting for the
  // thread: past kGCHandOverPatience of them the step waits.
  int32_t handOverWaits = 0;
  // GC_SetWorkPaced: slices by sliceObjects, no clock in the schedule, no
  // waiting out a busy thread.
  bool workPaced = false;
  float smoothedGrowth = 0.0f;
  bool useThread = true;
  bool threadSetting = true;
  int32_t disposeId = -1;
  int32_t plainDisposeId = -1;
  bool disposeRan = false;  // a dispose method ran in this collection

  GCRegistry registry;
  GCVector<uint32_t> bitmap;  // count = words in use
  int32_t clearCursor = 0;    // words cleared since the last collection started
  bool clearPending = false;  // a step ended before the clear did
  GCMarkStack markStack;
  GCGeneration generations[kGCGenerationCount];
};

// A constant-initialised global rather than a function-local static: the
// registry, the barrier and every object's constructor reach it, and a
// guarded static costs each of them a call. It needs no destructor, so
// objects freed during static destruction still find it.
extern constinit GCState g_gcState;
inline GCState& GC_State() {
  return g_gcState;
}

constexpr int32_t kGCCheckInterval = 32;
constexpr float kGCPacingGain = 3.0f;
constexpr float kGCPacingSmoothing = 0.02f;

inline bool GC_SlotInSweepRange(const GCState& s, int32_t slot) {
  return slot >= s.sweepStart && slot < s.sweepEnd;
}
// The first slot of the collection's range still to be looked at: the
// sweep's cursor once the sweep runs, the range's start before it.
inline int32_t GC_UnsweptStart(const GCState& s) {
  return s.phase == kGCPhaseSweep ? std::max(s.sweepStart, s.cursor) : s.sweepStart;
}
// While the promotion runs (it moves objects down into the range's free
// slots) the whole range is closed to new objects.
inline bool GC_SlotClosed(const GCState& s, int32_t slot) {
  return s.phase == kGCPhasePromote && GC_SlotInSweepRange(s, slot);
}
// Before then an object made in a slot the collection has still to look at
// is made marked, so that the collection keeps it and marking traces what
// it is given through the write barrier.
inline bool GC_SlotMadeMarked(const GCState& s, int32_t slot) {
  return s.phase != kGCPhasePromote && slot >= GC_UnsweptStart(s) && slot < s.sweepEnd;
}

// What an object made during a dispose pass or a sweep pays: it looks at up
// to this many slots, and a sweep stops once it has freed
// kGCSweepFreesPerObject objects. Freeing twice what is made keeps the sweep
// ahead of any rate of allocation. A dispose pass stops at the first object
// with a method to call: only the frame step calls them.
constexpr int32_t kGCHandOverPatience = 4;
constexpr int32_t kGCSweepLooksPerObject = 8;
constexpr int32_t kGCSweepFreesPerObject = 2;
// Moves the pass in progress on for `made` objects about to be registered
// (only while allocationPays is set).
void GC_PayForAllocation(int32_t made);
// Whether a slice that has handled `done` objects stops here: every 256 objects
// it reads the clock against its deadline. A forced slice (no deadline) runs
// to the end, and every slice handles at least one object, so a collection
// always moves on.
int64_t GC_Now();
inline bool GC_SliceOver(const GCState& s, int32_t done, int64_t deadline) {
  if (deadline == INT64_MAX || done == 0) return false;
  if (s.sliceObjects > 0) return done % s.sliceObjects == 0;
  return done % 256 == 0 && GC_Now() > deadline;
}
// While the promotion runs in slices, the objects at and past its cursor up
// to its last slot still have to move up a generation (those below n - 1),
// while objects behind the cursor, and those made past the last slot, keep
// theirs. The remembered sets were already moved up for the promotion, so
// the write barrier and the removal from the sets work with the generation
// an object has once the promotion is over: filed under its present one, a
// reference from a not-yet-promoted holder to an object that stays young
// would be lost when the holder moves up, and the young object freed while
// held.
inline int32_t GC_SettledGeneration(const GCState& s, const KKObjectBase* o) {
  const int32_t g = o->generation;
  if (!s.inProgress || s.phase != kGCPhasePromote || g >= s.collectingGeneration - 1) return g;
  const int32_t slot = o->registrySlot;
  return slot >= s.cursor && slot <= s.promoteLast ? g + 1 : g;
}
inline bool GC_IsMarked(const GCState& s, const KKObjectBase* o) {
  return o->markStamp == s.counter;
}

struct GCState;
// Greys up to `count` more entries of the frozen set, merging the sets back
// once the scan reaches the end; false when no scan was in progress.
bool GCGenerationSet_ScanMore(GCState& s, GCGeneration* record, int32_t count);
// Ends a scan at once (a collection dropped or reset): the sets merge back.
void GCGenerationSet_EndScan(GCGeneration* record);
// Moves the set of generation `from` up into generation `from` + 1's; a
// copy that cannot be a pointer swap is left to GCGenerationSet_MergeMore.
void GCGenerationSet_MoveUp(GCGeneration* from, GCGeneration* to);
// Copies up to `count` more incoming entries; true once none is left.
bool GCGenerationSet_MergeMore(GCGeneration* record, int32_t count);
// Deletes a set no longer used; a large table is left to the collector
// thread to free.
void GCGenerationSet_Delete(GCObjectSet* set);
// Ends a merge at once.
void GCGenerationSet_EndMerge(GCGeneration* record);
// A new empty set of the given capacity, on a spare table when one of that
// size is cleared and waiting.
GCObjectSet* GCGenerationSet_New(int32_t capacity);
// Large tables of deleted sets are kept as spares, as the next collection's
// merge needs a table of the same size: a fresh one faults its pages in one
// by one while the merge fills it. Spares are cleared a slice at a time
// until the budget (microseconds) is spent; GC_DropSpareTables frees them.
void GC_ClearSpareTables(int64_t budget);
void GC_DropSpareTables();
int32_t GC_SpareTableCount(bool clearedOnly);
void GCGenerationSet_Add(GCGeneration* record, KKObjectBase* object);
void GCGenerationSet_Remove(GCGeneration* record, KKObjectBase* object);
void GC_AddToGenerationList(GCGeneration* record, KKObjectBase* object, bool forced);

// Sizes the mark bitmap to the registry, new words clear.
void GC_FitBitmap(GCState& s);
// Registry internals for the sweep and compaction.
void GC_UnregisterAt(int32_t slot);
void GC_ClearFreeSlots();
// Drops a deleted object from the mark stack.
void GC_ForgetGrey(KKObjectBase* object);

// The schedule after a completed collection of generation g.
int32_t GC_ChooseNextGeneration(int32_t g);
// Runs what is left of a collection past its marking to the end, unbudgeted
// (before a forced collection, a reset of the generations, a release).
void GC_FinishSweep();

// Verification (KK_GC_VERIFY builds): every object of the swept range that
// the roots of this collection reach is marked. Reports and aborts otherwise.
void GC_VerifyMarks(int32_t n);
