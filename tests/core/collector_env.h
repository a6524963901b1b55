#pragma once
// Test set-up for the collector: the state of a running game whose data has
// loaded (global object and keep-alive container in the oldest generation,
// new objects in generation 0), and weak references to watch objects die.
#include <gtest/gtest.h>

#include "core/gc/collector.h"
#include "core/gc/collector_state.h"
#include "core/gc/collector_thread.h"
#include "core/gc/keep_alive.h"
#include "core/gc/weak_ref.h"
#include "core/object_env.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"

class CollectorTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    GC_Init();
    GC_SetLoading(true);
    ObjectContainer_Create();
    if (!Object_GlobalObject()) Object_GlobalObject() = NewStruct();
    GC_SetLoading(false);
    GC_SetEnabled(true);
    GC_SetBudget(1000000);
    GC_SetMultithreaded(UseThread());
    GC_StartThread();
    // A clean slate: earlier garbage and a half-done collection are gone,
    // and no slicing knob is left set by a test that stopped half way.
    GC_SetWorkPaced(0);
    GC_State().clearSliceWords = 0;
    GC_Collect(kGCGenerationCount - 2);
    GC_WaitForThread();
    GC_DrainDeferred();
  }
  // What shutdown does, so the next test starts from an empty heap.
  void TearDown() override {
    GC_SetBudget(100);
    GC_SetMultithreaded(true);
    GC_ReleaseGlobals();
    GC_CollectAll();
    GC_ResetGenerations();
  }
  virtual bool UseThread() const { return true; }

  static KKObjectBase* NewStruct() {
    RValue holder;
    return Struct_New(&holder);
  }
  // An object the container keeps, made while loading (so in the oldest
  // generation), holding a new object under "young".
  struct OldHoldingYoung {
    KKObjectBase* old;
    KKObjectBase* young;
  };
  static OldHoldingYoung NewOldHoldingYoung() {
    GC_SetLoading(true);
    KKObjectBase* old = NewStruct();
    ObjectContainer_Add(old);
    GC_SetLoading(false);
    KKObjectBase* young = NewStruct();
    old->AddObject("young", young, 0);
    return {old, young};
  }
  // A weak reference that the container keeps, so the test can tell whether
  // its target is still alive after collections.
  static CWeakRef* Watch(KKObjectBase* object) {
    CWeakRef* weak = WeakRef_Create(object);
    ObjectContainer_Add(weak);
    return weak;
  }
  static bool Alive(const CWeakRef* weak) { return weak->target != nullptr; }
  static KKObjectBase* Global() { return Object_GlobalObject(); }
  // One budgeted step that gets past the clear of the last marks: a
  // registry left large by an earlier test is cleared over several steps
  // before a collection starts.
  static void CollectStep() {
    do GC_Collect(-1);
    while (GC_State().clearPending);
  }
  // Runs one collection of generations 0..depth to the end and lets the
  // collector thread finish its job.
  static void CollectTo(int32_t depth) {
    GC_Collect(depth);
    GC_WaitForThread();
    GC_DrainDeferred();
  }
};
