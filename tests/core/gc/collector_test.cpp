#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "collector_env.h"
#include "core/code/runner_globals.h"
#include "core/code/variable_names.h"
#include "core/gc/collector_state.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"

namespace {

struct DisposeLog {
  int calls = 0;
  bool selfWasRegistered = false;
  bool selfHadClass = false;
};
DisposeLog g_dispose;

RValue& RecordDispose(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  KKObjectBase* object = AsObject(self);
  ++g_dispose.calls;
  g_dispose.selfWasRegistered = object->registrySlot >= 0;
  g_dispose.selfHadClass = object->className != nullptr;
  return result;
}

KKObjectBase* NewStructWithMethod(const char* name) {
  RValue holder;
  KKObjectBase* s = Struct_New(&holder);
  s->className = "Disposable";
  s->AddObject(name, Method_New(RecordDispose, nullptr), RVALUE_FLAG_ALL_ATTRIBUTES);
  return s;
}

// Member names for many objects ("k12"). Built with snprintf: GCC 12 warns
// falsely (-Wrestrict) on a literal + std::string in optimised builds.
std::string NumberedName(const char* prefix, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d", prefix, i);
  return name;
}

TEST_F(CollectorTest, LoadingObjectsSurviveFrameStepsUntilCollectAll) {
  GC_SetLoading(true);
  KKObjectBase* loaded = NewStruct();
  GC_SetLoading(false);
  EXPECT_EQ(loaded->generation, 4);
  CWeakRef* watch = Watch(loaded);
  for (int depth : {0, 1, 2, 3, -1, -1, 3}) CollectTo(depth);
  EXPECT_TRUE(Alive(watch));
  GC_CollectAll();
  EXPECT_FALSE(Alive(watch));
}

TEST_F(CollectorTest, UnreachableYoungObjectIsFreedReachableOneKept) {
  KKObjectBase* kept = NewStruct();
  Global()->AddObject("kept", kept, 0);
  CWeakRef* keptWatch = Watch(kept);
  CWeakRef* lostWatch = Watch(NewStruct());
  CollectTo(0);
  EXPECT_TRUE(Alive(keptWatch));
  EXPECT_FALSE(Alive(lostWatch));
}

// The young object is stored only in an old one: its own generation's
// remembered set finds it, and deeper collections find it through the old
// object, which sits in the sets of the generations in between.
TEST_F(CollectorTest, YoungObjectHeldOnlyByOldObjectSurvivesEveryDepth) {
  auto [old, young] = NewOldHoldingYoung();
  EXPECT_TRUE(GC_IsRemembered(young, 0));
  for (int g = 1; g < 4; ++g) EXPECT_TRUE(GC_IsRemembered(old, g)) << g;
  CWeakRef* watch = Watch(young);
  for (int depth : {0, 1, 2, 3, 0, 3}) {
    CollectTo(depth);
    EXPECT_TRUE(Alive(watch)) << "after a collection of 0.." << depth;
  }
}

// A new array or struct in value, the object returned.
struct YoungObjectCase {
  const char* kind;
  KKObjectBase* (*make)(RValue* value);
};
const YoungObjectCase kYoungObjects[] = {
    {"array", [](RValue* v) { return static_cast<KKObjectBase*>(RValue_NewArray(v, 2)->thing); }},
    {"struct", [](RValue* v) { return Struct_New(v); }},
};

// An array made while no holder is pushed (what builtins returning a new
// array do) is no more remembered than a struct made the same way: once
// dropped, a young collection frees it; stored into an old object, the
// store's own barrier keeps it at every depth.
TEST_F(CollectorTest, ArrayMadeWithoutAHolderLivesOnlyWhileHeld) {
  ASSERT_EQ(GC_RootDepth(), 0);
  for (const YoungObjectCase& c : kYoungObjects) {
    SCOPED_TRACE(c.kind);
    RValue dropped;
    KKObjectBase* lost = c.make(&dropped);
    EXPECT_FALSE(GC_IsRemembered(lost, 0));
    CWeakRef* lostWatch = Watch(lost);
    RValue_Release(&dropped);
    CollectTo(0);
    EXPECT_FALSE(Alive(lostWatch)) << "a dropped young object outlived a collection of generation 0";

    GC_SetLoading(true);
    KKObjectBase* old = NewStruct();
    ObjectContainer_Add(old);
    GC_SetLoading(false);
    RValue held;
    KKObjectBase* young = c.make(&held);
    KKObjectBase_AddValue(old, "young", &held, 0);
    RValue_Release(&held);
    CWeakRef* heldWatch = Watch(young);
    for (int depth : {0, 1, 2, 3, 0}) {
      CollectTo(depth);
      EXPECT_TRUE(Alive(heldWatch)) << "after a collection of 0.." << depth;
    }
  }
}

// A counted copy of an array or struct value made while an older holder is
// the innermost barrier target records the young object against it (the
// write barrier of every value copy): remembered, it outlives a young
// collection that only the holder's member keeps it through.
TEST_F(CollectorTest, ACountedCopyRecordsTheYoungObjectAgainstTheHolder) {
  for (const YoungObjectCase& c : kYoungObjects) {
    SCOPED_TRACE(c.kind);
    GC_SetLoading(true);
    KKObjectBase* old = NewStruct();
    ObjectContainer_Add(old);
    GC_SetLoading(false);
    RValue made;
    KKObjectBase* young = c.make(&made);
    ASSERT_LT(young->generation, old->generation);
    EXPECT_FALSE(GC_IsRemembered(young, young->generation));
    RValue* slot = old->GetVarSlot(Code_Variable_FindAllocSlot("copied"));
    {
      GCRootGuard holder(old);
      RValue_CopyInto(slot, &made);
    }
    EXPECT_TRUE(GC_IsRemembered(young, young->generation));
    RValue_Release(&made);
    CWeakRef* watch = Watch(young);
    CollectTo(0);
    EXPECT_TRUE(Alive(watch));
  }
}

// Whether the collection in progress would still free object: unmarked in
// a slot of its range that it has still to look at.
bool LeftToSweep(const KKObjectBase* object) {
  const GCState& s = GC_State();
  const int32_t slot = object->registrySlot;
  return GC_InProgress() && slot >= GC_UnsweptStart(s) && slot < s.sweepEnd && !GC_IsMarked(s, object);
}

// Arrays made in a run into the slots of an old array are recorded against
// it, the innermost holder, as one made alone is: they outlive collections
// of every depth while it holds them and go once it lets them go. Made while
// a collection is paused, none is swept by it, wherever it paused: the free
// slots among the young objects it covers are taken first, marked when it
// has still to look at them. The pauses come by object counts, not by the
// clock, so each case stops where it says.
TEST_F(CollectorTest, ArraysMadeInARunLiveWhileTheirHolderHoldsThem) {
  constexpr int kCount = 70;  // more than one run
  struct Pause {
    const char* name;
    int32_t phase;
  };
  for (const Pause& pause : {Pause{"marking", kGCPhaseMark}, Pause{"sweep", kGCPhaseSweep}}) {
    SCOPED_TRACE(pause.name);
    GC_SetLoading(true);
    KKObjectBase* old = NewStruct();
    ObjectContainer_Add(old);
    RValue list, kept;
    RValue_NewArray(&list, kCount);
    RValue_NewArray(&kept, 0);
    KKObjectBase_AddValue(old, "list", &list, 0);
    KKObjectBase_AddValue(old, "kept", &kept, 0);
    GC_SetLoading(false);
    RValueArray* held = KKObjectBase_FindVarRefByName(old, "list")->array;
    std::vector<double> values(2 * kCount);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);

    // Young structs, every other one kept: the others leave free slots among
    // them once a collection frees them.
    RValue* keep = KKObjectBase_FindVarRefByName(old, "kept");
    for (int i = 0; i < 1000; ++i) {
      RValue made;
      Struct_New(&made);
      if (i % 2 == 0) continue;
      GCRootGuard root(keep->array->thing);
      RValue_ArraySet(keep, &made, nullptr, i / 2);
    }
    if (pause.phase == kGCPhaseMark) {
      CollectTo(0);
      GC_State().sliceObjects = 1;
      CollectStep();
    } else {
      GC_State().sliceObjects = 100;
      do GC_Collect(-1);
      while (GC_InProgress() &&
             !(GC_State().phase == kGCPhaseSweep && GC_State().cursor > GC_State().sweepStart));
    }
    ASSERT_TRUE(GC_InProgress());
    ASSERT_EQ(GC_State().phase, pause.phase);
    const int32_t sweepStart = GC_State().sweepStart, sweepEnd = GC_State().sweepEnd;
    {
      GCRootGuard root(held->thing);
      RValue_NewArraysOfReals(held->items, kCount, values.data(), 2);
    }
    std::vector<CWeakRef*> watches;
    bool inRange = false;
    for (int i = 0; i < kCount; ++i) {
      GCArrayThing* thing = held->items[i].array->thing;
      EXPECT_FALSE(LeftToSweep(thing)) << i << " in slot " << thing->registrySlot;
      EXPECT_TRUE(GC_IsRemembered(thing, 0)) << i;
      inRange |= thing->registrySlot >= sweepStart && thing->registrySlot < sweepEnd;
      watches.push_back(Watch(thing));
    }
    EXPECT_TRUE(inRange) << "no array took a free slot of the paused collection's range";
    GC_State().sliceObjects = 0;
    while (GC_InProgress()) GC_Collect(-1);
    for (int depth : {0, 1, 2, 3, 0}) {
      CollectTo(depth);
      for (int i = 0; i < kCount; ++i) ASSERT_TRUE(Alive(watches[i])) << i << " after 0.." << depth;
    }
    EXPECT_EQ(held->items[kCount - 1].array->items[1].real, values.back());
    for (int i = 0; i < kCount; ++i) RValue_AssignUndefined(&held->items[i]);
    CollectTo(3);
    for (int i = 0; i < kCount; ++i) EXPECT_FALSE(Alive(watches[i])) << i;
  }
}

// A counted copy of a reference is recorded against the innermost pushed
// holder (here an old object, so the young one goes into the remembered
// sets), and against nothing while none is pushed.
TEST_F(CollectorTest, CountedCopyIsRecordedAgainstTheInnermostHolder) {
  ASSERT_EQ(GC_RootDepth(), 0);
  GC_SetLoading(true);
  KKObjectBase* old = NewStruct();
  ObjectContainer_Add(old);
  GC_SetLoading(false);
  for (bool pushed : {false, true}) {
    SCOPED_TRACE(pushed ? "holder pushed" : "no holder");
    RValue made;
    KKObjectBase* young = Struct_New(&made);
    RValue copy;
    if (pushed) GC_PushRoot(old);
    RValue_Assign(&copy, &made);
    if (pushed) GC_PopRoots(1);
    EXPECT_EQ(GC_IsRemembered(young, 0), pushed);
    for (int g = 1; g < 4; ++g) EXPECT_EQ(GC_IsRemembered(old, g), pushed) << g;
  }
}

// Survivors move up only from collections of 0..2 and deeper: generation g
// below n - 1 becomes g + 1.
TEST_F(CollectorTest, PromotionFollowsTheDepth) {
  KKObjectBase* young = NewStruct();
  Global()->AddObject("young", young, 0);
  CollectTo(0);
  CollectTo(1);
  EXPECT_EQ(young->generation, 0);
  CollectTo(2);
  EXPECT_EQ(young->generation, 1);
  CollectTo(3);
  EXPECT_EQ(young->generation, 2);
  CollectTo(3);
  EXPECT_EQ(young->generation, 2);  // 3 - 1 is the limit of a collection of 0..3
}

TEST_F(CollectorTest, RegistryStaysConsistentAfterCompaction) {
  std::vector<KKObjectBase*> kept;
  for (int i = 0; i < 300; ++i) {
    KKObjectBase* s = NewStruct();
    if (i % 3 == 0) {
      Global()->AddObject(NumberedName("k", i).c_str(), s, 0);
      kept.push_back(s);
    }
  }
  CollectTo(3);
  GCState& state = GC_State();
  for (KKObjectBase* s : kept) {
    ASSERT_GE(s->registrySlot, 0);
    EXPECT_EQ(state.registry.objects[s->registrySlot], s);
  }
  // New objects still get free slots and are found again.
  KKObjectBase* fresh = NewStruct();
  EXPECT_EQ(state.registry.objects[fresh->registrySlot], fresh);
}

// Marking is paused after a few objects (budget 0); the barrier then greys an
// unmarked object that is stored into an object already marked, and objects
// made during the paused collection are not swept by it.
TEST_F(CollectorTest, BarrierKeepsObjectsStoredDuringAnUnfinishedCollection) {
  RValue list;
  RValue_NewArray(&list, 0);
  KKObjectBase_AddValue(Global(), "list", &list, 0);
  RValue* stored = KKObjectBase_FindVarRefByName(Global(), "list");
  // The holder is element 0: marking reaches it last.
  KKObjectBase* holder = nullptr;
  for (int i = 0; i < 400; ++i) {
    RValue element;
    KKObjectBase* s = Struct_New(&element);
    if (i == 0) holder = s;
    GCRootGuard root(stored->array->thing);
    RValue_ArraySet(stored, &element, nullptr, i);
  }
  KKObjectBase* moved = NewStruct();
  holder->AddObject("moved", moved, 0);
  CWeakRef* movedWatch = Watch(moved);

  GC_SetBudget(0);
  CollectStep();
  ASSERT_TRUE(GC_InProgress());
  ASSERT_NE(moved->markStamp, GC_Counter()) << "marking reached the object before the pause";
  ASSERT_EQ(ObjectContainer_Get()->markStamp, GC_Counter());
  ObjectContainer_Add(moved);
  RValue_AssignUndefined(KKObjectBase_FindVarRefByName(holder, "moved"));
  CWeakRef* freshWatch = Watch(NewStruct());
  while (GC_InProgress()) GC_Collect(-1);
  GC_SetBudget(1000000);
  GC_WaitForThread();
  GC_DrainDeferred();
  EXPECT_TRUE(Alive(movedWatch));
  EXPECT_TRUE(Alive(freshWatch));
  CollectTo(3);  // the paused collection's depth came from the schedule
  EXPECT_FALSE(Alive(freshWatch));
}

// With a tight budget the sweep and the promotion run over several frame
// steps: objects about to be freed are not handed out by weak references
// meanwhile, survivors keep their registry slots consistent, and a forced
// collection arriving mid-sweep finishes the one in progress first.
TEST_F(CollectorTest, SweepAndPromotionRunInSlices) {
  std::vector<KKObjectBase*> kept;
  std::vector<CWeakRef*> lost;
  auto makeHeap = [&] {
    for (int i = 0; i < 3000; ++i) {
      KKObjectBase* s = NewStruct();
      if (i % 10 == 0) {
        Global()->AddObject(NumberedName("s", static_cast<int>(kept.size())).c_str(), s, 0);
        kept.push_back(s);
      } else {
        lost.push_back(Watch(s));
      }
    }
  };
  // A dispose method's name lives for the whole run once made (an earlier
  // test of the process may have made it): made here, the dispose pass
  // always runs before the sweep, finding no method.
  Code_Variable_FindAllocSlot("@@Dispose@@");
  makeHeap();
  GC_SetBudget(0);
  GC_State().nextGeneration = 2;
  std::vector<int32_t> phases;
  bool condemnedHidden = false;
  do {
    CollectStep();
    if (phases.empty() || phases.back() != GC_State().phase) phases.push_back(GC_State().phase);
    if (GC_InProgress() && GC_State().phase == kGCPhaseSweep) {
      for (CWeakRef* w : lost) {
        if (!w->target || !GC_IsCondemned(w->target)) continue;
        RValue result;
        WeakRef_GetRef(AsInstance(w), nullptr, result, 0, nullptr);
        condemnedHidden = result.IsUndefined();
        break;
      }
    }
  } while (GC_InProgress());
  EXPECT_EQ(phases, (std::vector<int32_t>{kGCPhaseMark, kGCPhaseDispose, kGCPhaseSweep, kGCPhasePromote,
                                          kGCPhaseMark}));
  EXPECT_TRUE(condemnedHidden);
  GC_WaitForThread();
  GC_DrainDeferred();
  for (CWeakRef* w : lost) EXPECT_FALSE(Alive(w));
  for (KKObjectBase* k : kept) {
    ASSERT_GE(k->registrySlot, 0);
    EXPECT_EQ(GC_State().registry.objects[k->registrySlot], k);
    EXPECT_EQ(k->generation, 1);
  }
  // A forced collection in the middle of a sweep completes it, then runs.
  lost.clear();
  makeHeap();
  GC_State().nextGeneration = 0;
  while (!(GC_InProgress() && GC_State().phase == kGCPhaseSweep)) GC_Collect(-1);
  GC_SetBudget(1000000);
  CollectTo(3);
  EXPECT_FALSE(GC_InProgress());
  for (CWeakRef* w : lost) EXPECT_FALSE(Alive(w));
  for (KKObjectBase* k : kept) EXPECT_EQ(GC_State().registry.objects[k->registrySlot], k);
}

// A collection of 0..2 moves generation 0's set up into generation 1's,
// which already holds entries: the two are copied into one a slice at a
// time during the promotion. Meanwhile every entry of either still counts,
// a removal takes effect at once, a store adds as usual, and afterwards
// every young object an old one holds is still remembered and alive.
TEST_F(CollectorTest, RememberedSetsMovedUpAreCopiedInSlices) {
  GC_SetLoading(true);
  KKObjectBase* old = NewStruct();
  ObjectContainer_Add(old);
  GC_SetLoading(false);
  std::vector<KKObjectBase*> young;
  std::vector<CWeakRef*> watched;
  // Enough entries that the tables left after the copy are large ones, which
  // the collector thread frees.
  for (int i = 0; i < 12000; ++i) {
    young.push_back(NewStruct());
    old->AddObject(NumberedName("y", i).c_str(), young.back(), 0);
    watched.push_back(Watch(young.back()));
  }
  ASSERT_TRUE(GC_IsRemembered(old, 1));
  GC_SetBudget(0);
  GC_State().sliceObjects = 16;
  GC_State().nextGeneration = 2;
  GCGeneration& one = GC_State().generations[1];
  int mergeSteps = 0;
  KKObjectBase* removed = young[7];
  KKObjectBase* late = nullptr;
  do {
    GC_Collect(-1);
    if (!one.incoming[1]) continue;
    ++mergeSteps;
    if (mergeSteps == 1) {
      const int32_t before = GC_RememberedCount(1);
      for (KKObjectBase* y : young) ASSERT_TRUE(GC_IsRemembered(y, 1));
      GC_RemoveFromRememberedSets(removed);
      EXPECT_FALSE(GC_IsRemembered(removed, 1));
      EXPECT_EQ(GC_RememberedCount(1), before - 1);
      GC_WriteBarrier(old, removed);  // put back, as a store would
      late = NewStruct();
      old->AddObject("late", late, 0);
      watched.push_back(Watch(late));
    }
  } while (GC_InProgress());
  GC_State().sliceObjects = 0;
  GC_SetBudget(1000000);
  EXPECT_GT(mergeSteps, 2) << "the copy should span several steps";
  ASSERT_NE(late, nullptr);
  for (KKObjectBase* y : young) {
    EXPECT_EQ(y->generation, 1);
    EXPECT_TRUE(GC_IsRemembered(y, 1));
  }
  EXPECT_TRUE(GC_IsRemembered(late, late->generation));
  for (int depth : {0, 1, 2, 0, 3}) {
    CollectTo(depth);
    for (CWeakRef* w : watched) ASSERT_TRUE(Alive(w)) << "after a collection of 0.." << depth;
  }
}

// The table of a large deleted set waits as a spare, is cleared a slice at
// a time, and serves the next set of its size empty; a larger table takes
// the place of a smaller spare.
TEST_F(CollectorTest, LargeSetTablesAreKeptClearedAndReused) {
  GC_DropSpareTables();
  auto filled = [](int32_t capacity) {
    auto* set = new GCObjectSet(capacity);
    for (uintptr_t i = 1; i <= 1000; ++i) set->Insert(reinterpret_cast<KKObjectBase*>(i << 6), nullptr);
    return set;
  };
  GCGenerationSet_Delete(filled(1 << 12));  // too small to keep
  GCGenerationSet_Delete(filled(1 << 14));
  GCGenerationSet_Delete(filled(1 << 15));
  EXPECT_EQ(GC_SpareTableCount(false), 2);
  EXPECT_EQ(GC_SpareTableCount(true), 0);
  GCObjectSet* fresh = GCGenerationSet_New(1 << 14);  // not cleared yet: a new table
  GCGenerationSet_Delete(filled(1 << 16));            // takes the smaller spare's place
  GC_ClearSpareTables(INT64_MAX / 2);
  EXPECT_EQ(GC_SpareTableCount(true), 2);
  GCObjectSet* reused = GCGenerationSet_New(1 << 16);
  EXPECT_EQ(GC_SpareTableCount(false), 1);
  EXPECT_EQ(reused->capacity, 1 << 16);
  EXPECT_EQ(reused->count, 0);
  int32_t live = 0;
  reused->ForEach([&](GCObjectSet::Element&) { ++live; });
  EXPECT_EQ(live, 0);
  KKObjectBase* key = reinterpret_cast<KKObjectBase*>(uintptr_t{1} << 6);
  reused->Insert(key, key);
  EXPECT_NE(reused->Find(key), nullptr);
  delete reused;
  delete fresh;
  GC_DropSpareTables();
  EXPECT_EQ(GC_SpareTableCount(false), 0);
}

// A large remembered set is greyed a slice at a time: entries added or
// removed while the scan is under way are kept or dropped as asked, and
// every young object held only by an old one survives.
TEST_F(CollectorTest, RememberedSetIsScannedInSlices) {
  std::vector<CWeakRef*> watched;
  std::vector<KKObjectBase*> olds;
  for (int i = 0; i < 2000; ++i) {
    auto [old, young] = NewOldHoldingYoung();
    olds.push_back(old);
    watched.push_back(Watch(young));
  }
  const int32_t before = GC_RememberedCount(0);
  GC_SetBudget(0);
  GC_State().nextGeneration = 0;
  // A registry left large by earlier work has its marks cleared over
  // several steps before the collection starts.
  do {
    GC_Collect(-1);
  } while (GC_State().clearPending);
  ASSERT_NE(GC_State().generations[0].scanning, nullptr) << "the whole set was greyed in one step";
  KKObjectBase* dropped = watched[0]->target;
  olds[0]->AddReal("young", 0, 0);  // no longer held: its entry may go
  GC_RemoveFromRememberedSets(dropped);
  EXPECT_FALSE(GC_IsRemembered(dropped, 0));
  auto [lateOld, lateYoung] = NewOldHoldingYoung();
  EXPECT_TRUE(GC_IsRemembered(lateYoung, 0));
  EXPECT_EQ(GC_RememberedCount(0), before);  // one out, one in
  while (GC_InProgress()) GC_Collect(-1);
  GC_SetBudget(1000000);
  GC_WaitForThread();
  GC_DrainDeferred();
  EXPECT_EQ(GC_State().generations[0].scanning, nullptr);
  EXPECT_TRUE(GC_IsRemembered(lateYoung, 0));
  EXPECT_FALSE(GC_IsRemembered(dropped, 0));
  for (size_t i = 1; i < watched.size(); ++i) ASSERT_TRUE(Alive(watched[i])) << i;
}

TEST_F(CollectorTest, GcCollectForcesTheNextStepToGenerationThree) {
  GC_SetBudget(0);
  for (int i = 0; i < 200; ++i) Global()->AddObject(NumberedName("m", i).c_str(), NewStruct(), 0);
  GC_RequestCollection();
  GC_Collect(-1);
  EXPECT_TRUE(GC_StepCompleted());
  EXPECT_FALSE(GC_InProgress());
  EXPECT_EQ(GC_GetStats().generationCollected, 3);
}

// The last collection's marks are cleared a slice per step before the next
// collection starts: meanwhile no collection runs and the schedule stands
// still, and a mark left from the last collection keeps nothing alive.
TEST_F(CollectorTest, MarksAreClearedInSlicesBeforeACollectionStarts) {
  KKObjectBase* dropped = NewStruct();
  Global()->AddObject("held", dropped, 0);
  CollectTo(0);  // marks it
  CWeakRef* droppedWatch = Watch(dropped);
  KKObjectBase* kept = NewStruct();
  CWeakRef* keptWatch = Watch(kept);
  Global()->AddObject("held", kept, 0);
  GC_State().clearSliceWords = 8;
  GC_State().nextGeneration = 3;
  const int32_t words = GC_State().bitmap.count;
  const int32_t frame = GC_GetStats().gcFrame;
  int32_t clearingSteps = 0;
  for (;;) {
    GC_Collect(-1);
    if (GC_InProgress() || GC_StepCompleted()) break;
    ++clearingSteps;
    ASSERT_EQ(GC_GetStats().gcFrame, frame);
    ASSERT_EQ(GC_NextGeneration(), 3);
  }
  EXPECT_EQ(clearingSteps, (words + 7) / 8 - 1);
  while (GC_InProgress()) GC_Collect(-1);
  GC_State().clearSliceWords = 0;
  GC_WaitForThread();
  GC_DrainDeferred();
  EXPECT_EQ(GC_GetStats().generationCollected, 3);
  EXPECT_FALSE(Alive(droppedWatch));
  EXPECT_TRUE(Alive(keptWatch));
}

// The schedule reads how long the last collections took; paced by work it
// does not, so that a loaded machine collects no deeper than a quiet one.
TEST_F(CollectorTest, PacedByWorkTheNextGenerationLeavesOutCollectionTimes) {
  // Generation 0: few survivors, which only a slow collection lets the ratio
  // test see. Generation 1: many, a collection much slower than the one
  // below it the only reason to go deeper.
  struct Case {
    int32_t generation, marked, baselineMarked, freed;
    float ratio;
    int64_t time, timeBelow;
  };
  for (const Case c :
       {Case{0, 150, 100, 100, 0.0f, 100000, 0}, Case{1, 300, 200, 250, -1.0f, 100000, 1000}}) {
    SCOPED_TRACE(testing::Message() << "generation " << c.generation);
    for (const bool paced : {false, true}) {
      GCGeneration& r = GC_State().generations[c.generation];
      GCGeneration& below = GC_State().generations[0];
      const struct {
        int32_t baselineMarked, baselineFreed, marked, freed;
        float ratio;
        int64_t time;
      } was = {r.baselineMarked, r.baselineFreed, r.marked, r.freed, r.ratio, r.time};
      const int64_t belowTime = below.time;
      r.baselineMarked = c.baselineMarked;
      r.baselineFreed = 0;
      r.marked = c.marked;
      r.freed = c.freed;
      r.ratio = c.ratio;
      r.time = c.time;
      if (c.generation > 0) below.time = c.timeBelow;
      GC_SetWorkPaced(paced ? 64 : 0);
      const int32_t next = GC_ChooseNextGeneration(c.generation);
      GC_SetWorkPaced(0);
      r.baselineMarked = was.baselineMarked;
      r.baselineFreed = was.baselineFreed;
      r.marked = was.marked;
      r.freed = was.freed;
      r.ratio = was.ratio;
      r.time = was.time;
      below.time = belowTime;
      if (paced)
        EXPECT_EQ(next, 0);
      else
        EXPECT_GT(next, c.generation) << "the slow collection should have made the next one deeper";
    }
  }
}

TEST_F(CollectorTest, DisabledCollectorWithoutRequestDoesNothing) {
  GC_SetEnabled(false);
  int32_t frame = GC_GetStats().gcFrame;
  CWeakRef* watch = Watch(NewStruct());
  GC_Collect(-1);
  EXPECT_EQ(GC_GetStats().gcFrame, frame);
  EXPECT_FALSE(GC_StepCompleted());
  EXPECT_TRUE(Alive(watch));
  GC_RequestCollection();  // a request runs even while disabled
  GC_Collect(-1);
  GC_WaitForThread();
  EXPECT_FALSE(Alive(watch));
  GC_SetEnabled(true);
}

TEST_F(CollectorTest, StatisticsCoverFiveGenerations) {
  for (int i = 0; i < 10; ++i) NewStruct();
  CollectTo(0);
  GCStats stats = GC_GetStats();
  EXPECT_EQ(stats.numGenerations, 5);
  EXPECT_EQ(stats.generationCollected, 0);
  EXPECT_GE(stats.objectsCollected, 10);
  EXPECT_EQ(stats.generations[0].objectsCollected, stats.objectsCollected);
  EXPECT_GT(stats.generations[0].objectsTouched, 0);
  EXPECT_GE(stats.gcFrame, 1);
}

// Dispose methods run only while the runner's main loop does.
struct RunnerRunningScope {
  explicit RunnerRunningScope(bool running) : saved(Runner_Running()) { Runner_Running() = running; }
  ~RunnerRunningScope() { Runner_Running() = saved; }
  bool saved;
};

// "@@Dispose@@": called once for an unreachable struct, which survives that
// collection; the next collection frees it without calling again. Once the
// game is ending (the runner's loop no longer runs) no dispose method is
// called, and the object goes in the first collection.
TEST_F(CollectorTest, DisposeMethodRunsOnceWhileTheRunnerRuns) {
  Code_Variable_FindAllocSlot("@@Dispose@@");
  for (const bool runnerRunning : {true, false}) {
    SCOPED_TRACE(runnerRunning ? "running" : "stopped");
    RunnerRunningScope scope(runnerRunning);
    g_dispose = {};
    CWeakRef* watch = Watch(NewStructWithMethod("@@Dispose@@"));
    CollectTo(0);
    EXPECT_EQ(g_dispose.calls, runnerRunning ? 1 : 0);
    EXPECT_EQ(Alive(watch), runnerRunning);
    CollectTo(0);
    EXPECT_EQ(g_dispose.calls, runnerRunning ? 1 : 0);
    EXPECT_FALSE(Alive(watch));
  }
}

// The dispose methods run in slices of their own: while they do, what is
// about to be freed reads as gone through weak references, and a method
// that runs in a later slice still ends the collection without freeing.
TEST_F(CollectorTest, DisposePassRunsInSlices) {
  RunnerRunningScope running(true);
  Code_Variable_FindAllocSlot("@@Dispose@@");
  g_dispose = {};
  std::vector<CWeakRef*> lost;
  for (int i = 0; i < 300; ++i) lost.push_back(Watch(NewStruct()));
  CWeakRef* disposable = Watch(NewStructWithMethod("@@Dispose@@"));
  GC_SetBudget(0);
  GC_State().sliceObjects = 16;
  int disposeSteps = 0;
  bool hiddenWhileDisposing = false;
  do {
    GC_Collect(-1);
    if (!GC_InProgress() || GC_State().phase != kGCPhaseDispose) continue;
    ++disposeSteps;
    RValue result;
    WeakRef_GetRef(AsInstance(lost.front()), nullptr, result, 0, nullptr);
    hiddenWhileDisposing = result.IsUndefined();
  } while (GC_InProgress());
  GC_State().sliceObjects = 0;
  GC_SetBudget(1000000);
  EXPECT_GT(disposeSteps, 2) << "the pass should span several steps";
  EXPECT_TRUE(hiddenWhileDisposing);
  EXPECT_EQ(g_dispose.calls, 1);
  // The method ran: nothing was freed, and the next collection frees all.
  EXPECT_TRUE(Alive(disposable));
  for (CWeakRef* w : lost) EXPECT_TRUE(Alive(w));
  CollectTo(0);
  GC_WaitForThread();
  EXPECT_EQ(g_dispose.calls, 1);
  EXPECT_FALSE(Alive(disposable));
  for (CWeakRef* w : lost) EXPECT_FALSE(Alive(w));
}

TEST_F(CollectorTest, ObjectsWithTheirOwnMarkingAreKept) {
  RValue array;
  RValue_NewArray(&array, 2);
  KKObjectBase_AddValue(Global(), "array", &array, 0);
  KKObjectBase* element = NewStruct();
  RValue* arraySlot = KKObjectBase_FindVarRefByName(Global(), "array");
  {
    GCRootGuard root(arraySlot->array->thing);
    RValue_SetObject(&arraySlot->array->items[1], element);
    GC_WriteBarrier(arraySlot->array->thing, element);
  }
  KKObjectBase* bound = NewStruct();
  CScriptRef* method = Method_New(RecordDispose, bound);
  Global()->AddObject("method", method, 0);
  KKObjectBase* proto = NewStruct();
  KKObjectBase* child = NewStruct();
  child->prototype = proto;
  GC_WriteBarrier(child, proto);
  Global()->AddObject("child", child, 0);
  CWeakRef* watches[] = {Watch(element), Watch(bound), Watch(proto), Watch(arraySlot->array->thing)};
  CollectTo(0);
  CollectTo(3);
  for (CWeakRef* w : watches) EXPECT_TRUE(Alive(w));
}

TEST_F(CollectorTest, ShutdownSequenceFreesEverything) {
  Global()->AddObject("member", NewStruct(), 0);
  ASSERT_GT(GC_LiveCount(), 2);
  GC_ReleaseGlobals();
  GC_CollectAll();
  GC_ResetGenerations();
  EXPECT_EQ(GC_LiveCount(), 0);
  EXPECT_EQ(Object_GlobalObject(), nullptr);
  EXPECT_EQ(ObjectContainer_Get(), nullptr);
  EXPECT_EQ(GC_NextGeneration(), 0);
  ObjectPool_FreeAll();
}

// An engine class's prototype goes with the container at a game change: the
// first object of the next game makes a fresh one instead of reusing freed
// memory.
TEST_F(CollectorTest, AClassPrototypeIsRemadeAfterAGameChange) {
  static KKObjectBase* holder = nullptr;
  NewStruct()->SetupPrototype(&holder, "Gauge", "[[Gauge]]", nullptr, 0);
  ASSERT_NE(holder, nullptr);
  GC_ReleaseGlobals();
  GC_CollectAll();
  GC_ResetGenerations();
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(GC_LiveCount(), 0);
  ObjectContainer_Create();
  KKObjectBase* next = NewStruct();
  next->SetupPrototype(&holder, "Gauge", "[[Gauge]]", nullptr, 0);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(next->prototype, holder);
  EXPECT_TRUE(ObjectContainer_Contains(holder));
  EXPECT_STREQ(holder->className, "[[Gauge]]");
}

// Freeing on the collector thread: strings and pooled structs come back on
// the main thread only at the drain.
class CollectorThreadTest : public CollectorTest {};

TEST_F(CollectorThreadTest, StringOfADeadStructIsReleasedAtTheDrain) {
  RValue text;
  RValue_InitString(&text, "held by a dead struct");
  KKObjectBase* dead = NewStruct();
  KKObjectBase_AddValue(dead, "text", &text, 0);
  ASSERT_EQ(text.str->refCount, 2);
  int32_t pooled = ObjectPool_Count(OBJECT_KIND_STRUCT);
  GC_Collect(0);
  GC_WaitForThread();
  EXPECT_EQ(text.str->refCount, 2) << "the collector thread must not release strings";
  EXPECT_EQ(ObjectPool_Count(OBJECT_KIND_STRUCT), pooled);
  GC_DrainDeferred();
  EXPECT_EQ(text.str->refCount, 1);
  EXPECT_GT(ObjectPool_Count(OBJECT_KIND_STRUCT), pooled);
}

// The thread empties a dead struct's small map in place: its string goes
// back at the drain, its other slots stay with the map, and the struct's
// next members find nothing of the old ones.
TEST_F(CollectorThreadTest, ADeadStructComesBackWithItsMapEmptied) {
  RValue text;
  RValue_InitString(&text, "member of a dead struct");
  KKObjectBase* dead = NewStruct();
  KKObjectBase_AddValue(dead, "text", &text, 0);
  dead->AddReal("number", 3, 0);
  dead->AddObject("other", NewStruct(), 0);
  MemberMap* map = dead->variables;
  CollectTo(0);
  GC_WaitForThread();
  GC_DrainDeferred();
  EXPECT_EQ(text.str->refCount, 1);
  KKObjectBase* again = nullptr;
  std::vector<KKObjectBase*> taken;
  while (ObjectPool_Count(OBJECT_KIND_STRUCT) > 0 && again != dead) {
    again = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    taken.push_back(again);
  }
  ASSERT_EQ(again, dead);
  EXPECT_EQ(again->variables, map);
  EXPECT_EQ(MemberMap_Count(map), 0);
  for (const char* name : {"text", "number", "other"}) EXPECT_FALSE(again->HasVariable(name)) << name;
  again->AddReal("number", 4, 0);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(again, "number")->real, 4);
  EXPECT_FALSE(again->HasVariable("text"));
  for (KKObjectBase* o : taken) ObjectPool_Return(o);
}

TEST_F(CollectorThreadTest, ArrayElementsAreReleasedAtTheDrainBeforeTheThingIsDeleted) {
  RValue text;
  RValue_InitString(&text, "element");
  {
    RValue array;
    RValue_NewArray(&array, 3);
    RValue_CopyAssign(&array.array->items[2], &text);
  }
  ASSERT_EQ(text.str->refCount, 2);
  // A new array is recorded against the global object (its default holder),
  // so generation 0's remembered set keeps it; a collection of 0..1 does not.
  CollectTo(1);
  EXPECT_EQ(text.str->refCount, 1);
  CWeakRef* watch = Watch(NewStruct());
  CollectTo(0);  // the thread deletes the thing at the start of this job
  EXPECT_FALSE(Alive(watch));
}

// The thread's list of what a sweep condemned grows in chunks: a collection
// that frees more than one chunk holds frees every object, and the next one
// fills the same chunks again.
TEST_F(CollectorThreadTest, ACollectionFreesMoreThanOneChunkOfObjects) {
  constexpr int32_t kDead = 40000;  // two chunks and a part
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<CWeakRef*> watches;
    for (int32_t i = 0; i < kDead; ++i) {
      KKObjectBase* dead = NewStruct();
      if (i % 997 == 0 || i == kDead - 1) watches.push_back(Watch(dead));
    }
    const int32_t pooled = ObjectPool_Count(OBJECT_KIND_STRUCT);
    CollectTo(0);
    GC_WaitForThread();
    GC_DrainDeferred();
    for (CWeakRef* w : watches) EXPECT_FALSE(Alive(w));
    EXPECT_GE(ObjectPool_Count(OBJECT_KIND_STRUCT), pooled + kDead);
  }
}

TEST_F(CollectorThreadTest, ThreadStopsAndStartsAgain) {
  ASSERT_TRUE(GC_ThreadRunning());
  NewStruct();
  GC_Collect(0);
  GC_StopThread();  // joins; a job in flight is finished
  EXPECT_FALSE(GC_ThreadRunning());
  EXPECT_FALSE(GC_ThreadBusy());
  GC_DrainDeferred();
  GC_StartThread();
  EXPECT_TRUE(GC_ThreadRunning());
}

TEST_F(CollectorThreadTest, WithoutTheThreadFrameStepsFreeOnTheMainThread) {
  GC_StopThread();
  CollectTo(0);  // the batch of the last collection made with the thread
  CWeakRef* watch = Watch(NewStruct());
  GC_Collect(-1);
  GC_Collect(-1);
  EXPECT_FALSE(GC_InProgress());
  EXPECT_FALSE(Alive(watch));
  GC_StartThread();
}

// A game that makes more garbage a frame than one step sweeps (here a tree
// of 511 structs a frame against slices of 64 objects) still has it freed:
// the objects made during a sweep pay for it, and take the slots it has
// passed. The registered count and the registry stay within a few frames'
// worth, with a kept object at the low end of generation 0's range.
TEST_F(CollectorThreadTest, GarbageMadeFasterThanAStepSweepsStaysBounded) {
  constexpr int kDepth = 8;
  constexpr int32_t kTreeSize = (2 << kDepth) - 1;
  auto makeTree = [](auto& self, int depth) -> KKObjectBase* {
    KKObjectBase* node = NewStruct();
    if (depth > 0) {
      node->AddObject("l", self(self, depth - 1), 0);
      node->AddObject("r", self(self, depth - 1), 0);
    }
    return node;
  };
  ObjectContainer_Add(NewStruct());
  const int32_t before = GC_LiveCount();
  const int32_t capacityBefore = GC_State().registry.capacity;
  GC_State().sliceObjects = 64;
  int32_t most = 0;
  for (int frame = 0; frame < 300; ++frame) {
    makeTree(makeTree, kDepth);
    GC_Collect(-1);
    GC_WaitForThread();  // the rest of the frame
    most = std::max(most, GC_LiveCount() - before);
  }
  const int32_t capacity = GC_State().registry.capacity;
  GC_State().sliceObjects = 0;
  EXPECT_LT(most, 8 * kTreeSize) << "the garbage of past frames was left registered";
  EXPECT_LE(capacity, std::max(capacityBefore, before + 16 * kTreeSize))
      << "the registry grew past its garbage";
}

// An object whose release on the collector thread waits for the test's
// word, so the thread stays busy for as long as the test likes. Of a kind
// that no pool takes back, so it deletes itself.
std::atomic<bool> g_releaseHeld{true};
struct HeldOnTheThread : KKObjectBase {
  HeldOnTheThread() : KKObjectBase(0, VALUE_UNSET) {
    GC_RegisterObject(this);
    objectKind = OBJECT_KIND_CONTAINER;
  }
  void Free() override {
    KKObjectBase::Free();
    delete this;
  }
  void FreeDeferred(GCDeferredList* list) override {
    while (!g_releaseHeld.load(std::memory_order_acquire)) std::this_thread::yield();
    KKObjectBase::FreeDeferred(list);
    delete this;
  }
};

// Frame steps until the collection in progress (or the next) is over.
int FramesToFinish() {
  int frames = 0;
  do {
    GC_Collect(-1);
    ++frames;
  } while (GC_InProgress() && frames < 100);
  return frames;
}

// Paced by work (a replay), a collection whose sweep finds the thread still
// busy waits for it in that frame: left open, it would end on a frame that
// followed how quickly the thread got processor time.
TEST_F(CollectorThreadTest, PacedByWorkASweepWaitsOutABusyThreadInItsFrame) {
  GC_SetWorkPaced(64);
  NewStruct();
  const int idle = FramesToFinish();
  GC_WaitForThread();
  GC_DrainDeferred();
  g_releaseHeld = false;
  new HeldOnTheThread();
  FramesToFinish();
  ASSERT_TRUE(GC_ThreadBusy()) << "the held object should keep the thread busy";
  NewStruct();
  // Long after this thread's frames would have given up on the thread.
  std::thread release([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    g_releaseHeld = true;
  });
  const int busy = FramesToFinish();
  release.join();
  GC_SetWorkPaced(0);
  EXPECT_EQ(busy, idle);
}

// Objects made while a sweep is part done may take the slots behind its
// cursor: that sweep never looks at them again, they survive it, and a later
// collection frees them once they are dropped.
TEST_F(CollectorThreadTest, ObjectsMadeDuringASweepTakeSweptSlotsAndSurvive) {
  std::vector<CWeakRef*> lost;
  for (int i = 0; i < 2000; ++i) lost.push_back(Watch(NewStruct()));
  GC_State().sliceObjects = 100;
  while (
      !(GC_InProgress() && GC_State().phase == kGCPhaseSweep && GC_State().cursor > GC_State().sweepStart)) {
    GC_Collect(-1);
  }
  GC_State().sliceObjects = 0;
  const int32_t sweepStart = GC_State().sweepStart;
  std::vector<KKObjectBase*> made;
  std::vector<CWeakRef*> madeWatches;
  bool behindCursor = false;
  for (int i = 0; i < 300; ++i) {
    KKObjectBase* s = NewStruct();
    Global()->AddObject(NumberedName("made", i).c_str(), s, 0);
    behindCursor |= s->registrySlot >= sweepStart && s->registrySlot < GC_State().cursor;
    made.push_back(s);
    madeWatches.push_back(Watch(s));
  }
  EXPECT_TRUE(behindCursor) << "no object took a slot the sweep had passed";
  while (GC_InProgress()) GC_Collect(-1);
  GC_WaitForThread();
  GC_DrainDeferred();
  for (CWeakRef* w : lost) EXPECT_FALSE(Alive(w));
  for (size_t i = 0; i < made.size(); ++i) {
    ASSERT_TRUE(Alive(madeWatches[i]));
    EXPECT_EQ(GC_State().registry.objects[made[i]->registrySlot], made[i]);
  }
  for (int i = 0; i < 300; ++i) {
    RValue_AssignUndefined(KKObjectBase_FindVarRefByName(Global(), NumberedName("made", i).c_str()));
  }
  CollectTo(3);  // deep enough that the global object's old remembered stores go
  for (CWeakRef* w : madeWatches) EXPECT_FALSE(Alive(w));
}

// The same behaviours with freeing on the main thread.
class CollectorMainThreadTest : public CollectorTest {
 protected:
  bool UseThread() const override { return false; }
};

TEST_F(CollectorMainThreadTest, StringOfADeadStructIsReleasedBySweep) {
  RValue text;
  RValue_InitString(&text, "held by a dead struct");
  KKObjectBase* dead = NewStruct();
  KKObjectBase_AddValue(dead, "text", &text, 0);
  GC_Collect(0);
  EXPECT_EQ(text.str->refCount, 1);
}

// A plain struct's "dispose" method runs in the dispose pass, while the
// struct is still registered and whole; the struct goes to its pool only in
// a later collection.
TEST_F(CollectorMainThreadTest, PlainDisposeRunsBeforeTheSweep) {
  Code_Variable_FindAllocSlot("dispose");
  g_dispose = {};
  CWeakRef* watch = Watch(NewStructWithMethod("dispose"));
  CollectTo(0);
  EXPECT_EQ(g_dispose.calls, 1);
  EXPECT_TRUE(g_dispose.selfWasRegistered);
  EXPECT_TRUE(g_dispose.selfHadClass);
  EXPECT_TRUE(Alive(watch));
  CollectTo(0);
  EXPECT_EQ(g_dispose.calls, 1);
  EXPECT_FALSE(Alive(watch));
}

TEST_F(CollectorMainThreadTest, YoungObjectHeldOnlyByOldObjectSurvives) {
  auto [old, young] = NewOldHoldingYoung();
  CWeakRef* watch = Watch(young);
  for (int depth : {0, 2, 3}) CollectTo(depth);
  EXPECT_TRUE(Alive(watch));
  old->AddReal("young", 0, 0);
  CollectTo(3);
  EXPECT_FALSE(Alive(watch));
}

}  // namespace

namespace {

// Every object reachable from the global object, by walking object members.
std::vector<KKObjectBase*> Reachable() {
  std::vector<KKObjectBase*> found{Object_GlobalObject()};
  std::set<KKObjectBase*> seen{Object_GlobalObject()};
  for (size_t i = 0; i < found.size(); ++i) {
    KKObjectBase* o = found[i];
    if (!o->variables) continue;
    MemberMap_ForEach(o->variables, [&](int32_t, RValue* slot) {
      KKObjectBase* child = RValue_GetObject(slot);
      if (child && seen.insert(child).second) found.push_back(child);
    });
  }
  return found;
}

// Every reference from an older to a younger reachable object is remembered
// as the write barrier keeps it: the child in its own generation's set and
// the holder in each set in between. A lost entry shows here at once, before
// the next young collection frees the child while it is still held. Only
// meaningful while no promotion is half done.
void ExpectOldToYoungRemembered(int frame) {
  for (KKObjectBase* holder : Reachable()) {
    if (!holder->variables) continue;
    MemberMap_ForEach(holder->variables, [&](int32_t, RValue* slot) {
      KKObjectBase* child = RValue_GetObject(slot);
      if (!child || child->generation >= holder->generation) return;
      bool remembered = GC_IsRemembered(child, child->generation);
      for (int32_t g = child->generation + 1; g < holder->generation; ++g) {
        remembered = remembered && GC_IsRemembered(holder, g);
      }
      EXPECT_TRUE(remembered) << "frame " << frame << ": generation " << holder->generation
                              << " holds generation " << child->generation;
    });
  }
}

class CollectorStressTest : public CollectorTest {
 protected:
  void RewireAcrossSteps(int32_t sliceObjects, uint32_t seed);
};

// Scripts rewire the graph between tiny collection steps: members are moved
// from object to object (the write barrier's classic case), dropped, and new
// objects are linked in. Whatever the global object reaches must stay alive.
// With sliceObjects set, each slice ends after that many objects and the test
// picks the depth of each collection, so the run depends neither on the clock
// nor on the schedule's timings.
void CollectorStressTest::RewireAcrossSteps(int32_t sliceObjects, uint32_t seed) {
  const char* names[] = {"a", "b", "c"};
  std::mt19937 random(seed);
  for (int i = 0; i < 3; ++i) Global()->AddObject(names[i], NewStruct(), 0);
  GC_SetBudget(0);
  GC_State().sliceObjects = sliceObjects;
  int pausedSteps = 0;
  for (int frame = 0; frame < 400; ++frame) {
    for (int op = 0; op < 20; ++op) {
      std::vector<KKObjectBase*> live = Reachable();
      KKObjectBase* from = live[random() % live.size()];
      KKObjectBase* to = live[random() % live.size()];
      const char* name = names[random() % 3];
      const char* other = names[random() % 3];
      switch (random() % 4) {
        case 0: {  // move a member: read it, clear it, store it elsewhere
          RValue* slot = KKObjectBase_FindVarRefByName(from, name);
          KKObjectBase* moved = slot ? RValue_GetObject(slot) : nullptr;
          if (!moved) break;
          from->AddReal(name, 0, 0);
          to->AddObject(other, moved, 0);
          break;
        }
        case 1:
          if (from != Global()) from->AddReal(name, 0, 0);
          break;
        case 2:
          to->AddObject(name, NewStruct(), 0);
          break;
        default:
          to->AddObject(name, from, 0);
          break;
      }
    }
    if (sliceObjects > 0 && !GC_InProgress()) GC_State().nextGeneration = static_cast<int32_t>(random() % 4);
    GC_Collect(-1);
    pausedSteps += GC_InProgress() ? 1 : 0;
    for (KKObjectBase* o : Reachable()) {
      ASSERT_GE(o->registrySlot, 0) << "frame " << frame;
      ASSERT_EQ(GC_State().registry.objects[o->registrySlot], o) << "frame " << frame;
    }
    if (!GC_InProgress() || GC_State().phase != kGCPhasePromote) ExpectOldToYoungRemembered(frame);
    if (HasFailure()) return;
    if (frame % 50 == 49) {
      GC_Collect(static_cast<int>(random() % 4));
      GC_WaitForThread();
      GC_DrainDeferred();
    }
  }
  fprintf(stderr, "DBGP slice %d paused %d\n", sliceObjects, pausedSteps);
  GC_State().sliceObjects = 0;
  // A slice handles exactly sliceObjects objects. At 32 this small heap is
  // marked in one slice, and whether the rest spans steps follows the slot
  // ranges earlier tests left in the registry (none at all after some), so
  // only the smaller slices are held to it.
  if (sliceObjects < 32) {
    EXPECT_GT(pausedSteps, 40) << "marking should often span several steps";
  }
}

TEST_F(CollectorStressTest, RandomRewiringAcrossIncrementalSteps) {
  RewireAcrossSteps(0, 12345);
}

// Without the collector thread, whose progress would decide when marking ends.
class CollectorSliceTest : public CollectorStressTest {
  bool UseThread() const override { return false; }
};

TEST_F(CollectorSliceTest, RandomRewiringAcrossEverySliceBoundary) {
  for (int32_t slice : {1, 2, 3, 5, 8, 13, 32}) {
    SCOPED_TRACE(testing::Message() << "slices of " << slice);
    RewireAcrossSteps(slice, 12345);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
