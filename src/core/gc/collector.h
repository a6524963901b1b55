#pragma once
// The generational mark-and-sweep collector of script objects: one bounded
// step per frame on the main thread, five generations, remembered sets kept
// by the write barrier, freeing handed to the collector thread.
//
// Registration, the barrier stack and the write barrier are declared in
// core/gc/gc_roots.h, which every object-making file already includes.
//
// How the runner drives it:
//   start-up, while the game data loads: GC_Init, GC_SetLoading(true), the
//     global object and ObjectContainer_Create, GC_StartThread; at the end of
//     loading GC_SetLoading(false);
//   every frame after drawing (no room change pending): GC_Collect(-1);
//   game end: GC_Collect(4);
//   restart: clear the global object and the container, GC_CollectAll,
//     ObjectPool_FreeAll;
//   shutdown (a game change too, which ends this process through it, after
//     the scripts that still run): GC_ReleaseGlobals, GC_CollectAll,
//     GC_ResetGenerations, then GC_StopThread (core/gc/collector_thread.h).
#include <cstdint>

#include "core/gc/gc_roots.h"
#include "core/values/value.h"

constexpr int32_t kGCGenerationCount = 5;

// Start-up and game data loading.
// Makes the collector active (once per process): remembered sets exist from
// here on and the write barrier records stores.
void GC_Init();
bool GC_IsActive();
// While the game data loads new objects go to the oldest generation (4);
// from its end to generation 0.
void GC_SetLoading(bool loading);
// gc_enable, and the headless mode of the runner (no automatic steps, no
// complete collections).
void GC_SetEnabled(bool enabled);
bool GC_IsEnabled();
void GC_SetHeadless(bool headless);
// gc_collect: the next step is a forced collection of generations 0..3.
void GC_RequestCollection();
// gc_target_frame_time: microseconds one step may use.
void GC_SetBudget(int64_t microseconds);
int64_t GC_GetBudget();
// debug_event "MultithreadGCOn" / "MultithreadGCOff".
void GC_SetMultithreaded(bool on);
// A replay's collector follows the work it does, not the clock: each slice
// handles `objectsPerSlice` objects, the schedule leaves out how long the
// collections took, and a sweep waits for the collector thread instead of
// staying open while the thread lags. A collection then frees on the same
// frame at any machine speed or load. 0 returns to the clock.
void GC_SetWorkPaced(int32_t objectsPerSlice);

// One step (depth -1 once per frame; 0..4 forced to that depth).
void GC_Collect(int32_t depth);
// A complete collection of all five generations, waiting for the thread.
void GC_CollectAll();
// The mark and sweep step itself.
void GC_CollectGenerations(int32_t n, int32_t frame, bool forced);
// Frees one unreachable object on the main thread.
void GC_FreeObject(KKObjectBase* object);
// True for an object that is a KKObjectBase itself, not a subclass.
bool GC_IsPlainObject(const KKObjectBase* object);
// Shutdown, after the last script has run.
void GC_ReleaseGlobals();
void GC_ResetGenerations();

// Marking.
void GC_MarkGrey(KKObjectBase* object, bool forced);
void RValue_MarkGrey(const RValue* value);
// Step 2 and 4 of KKObjectBase::Mark: stamps the object for this collection,
// counts it and sets its bitmap bit; false when it was marked already.
bool GC_MarkSelf(KKObjectBase* object, uint32_t* bitmap, int32_t bitCount);

// Remembered sets.
void GC_RemoveFromRememberedSets(KKObjectBase* object);
bool GC_IsRemembered(KKObjectBase* object, int32_t generation);
int32_t GC_RememberedCount(int32_t generation);
// Whether the object is about to be freed by the sweep in progress (the
// sweep runs in slices across frames): a weak reference must not hand it
// out again.
bool GC_IsCondemned(const KKObjectBase* object);

// Widens generation g's slot range by slot.
void GC_TouchSlotRange(int32_t generation, int32_t slot);
int32_t GC_GetCurrentGeneration();

// Engine objects the collector treats as roots of every collection: the
// hidden instances that are the self of layer scripts, camera scripts and
// extension functions. Each owner sets its entry while it holds its instance
// and clears it when it lets go; null entries are skipped.
KKObjectBase** GC_EngineRootInstances();  // three entries
// The remote debugger's own instance, self of the watches it evaluates
// outside any script: a root of every collection while set.
KKObjectBase*& GC_DebuggerRoot();

// What one generation's last collection did (gc_get_stats).
struct GCGenerationStats {
  int32_t objectsTouched;    // marked
  int32_t objectsCollected;  // freed
  int64_t traversalTime;     // microseconds over all its steps
  int32_t lastFrame;
};
struct GCStats {
  int32_t objectsTouched;  // of the last completed collection
  int32_t objectsCollected;
  int64_t traversalTime;
  int32_t collectionTime;  // the collector thread's last iteration
  int32_t gcFrame;
  int32_t generationCollected;
  int32_t numGenerations;  // 5
  GCGenerationStats generations[kGCGenerationCount];
};
GCStats GC_GetStats();
// Registered objects per generation 0..4 (gc_get_stats); objects of a
// higher generation are not counted.
void GC_CountByGeneration(int32_t counts[kGCGenerationCount]);

// State read by tests and the debug overlay.
bool GC_InProgress();
bool GC_StepCompleted();
int32_t GC_NextGeneration();
int32_t GC_LiveCount();
uint32_t GC_Counter();
