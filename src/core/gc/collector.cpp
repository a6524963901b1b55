// The collector's per-frame step, its adaptive schedule, complete
// collections and the shutdown and game-change entry points.
#include "core/gc/collector.h"

#include <typeinfo>

#include "core/gc/collector_state.h"
#include "core/gc/collector_thread.h"
#include "core/gc/keep_alive.h"
#include "core/objects/struct_pool.h"
#include "platform/clock.h"

int64_t GC_Now() {
  return platform::Clock_Microseconds();
}

void GC_Init() {
  GCState& s = GC_State();
  if (s.active) return;
  for (int32_t g = 0; g < kGCGenerationCount; ++g) {
    s.generations[g].number = g;
    s.generations[g].rememberedSet = new GCObjectSet(16);
  }
  s.active = true;
  // Objects registered before the collector existed get their generation's
  // slot range now.
  GCRegistry& r = s.registry;
  for (int32_t slot = 0; slot < r.capacity; ++slot) {
    if (r.objects[slot]) GC_TouchSlotRange(r.objects[slot]->generation, slot);
  }
}

bool GC_IsActive() {
  return GC_State().active;
}

void GC_SetLoading(bool loading) {
  GC_State().currentAllocationGeneration = loading ? kGCGenerationCount - 1 : 0;
}

void GC_SetEnabled(bool enabled) {
  GC_State().enabled = enabled;
}
bool GC_IsEnabled() {
  return GC_State().enabled;
}
void GC_SetHeadless(bool headless) {
  GC_State().headless = headless;
  if (headless) GC_State().enabled = false;
}
void GC_RequestCollection() {
  GC_State().requested = true;
}
void GC_SetBudget(int64_t microseconds) {
  GC_State().budget = microseconds;
}
int64_t GC_GetBudget() {
  return GC_State().budget;
}
void GC_SetMultithreaded(bool on) {
  GC_State().threadSetting = on;
}
void GC_SetWorkPaced(int32_t objectsPerSlice) {
  GCState& s = GC_State();
  s.workPaced = objectsPerSlice > 0;
  s.sliceObjects = s.workPaced ? objectsPerSlice : 0;
}

bool GC_InProgress() {
  return GC_State().inProgress;
}
bool GC_StepCompleted() {
  return GC_State().stepCompleted;
}
int32_t GC_NextGeneration() {
  return GC_State().nextGeneration;
}

KKObjectBase** GC_EngineRootInstances() {
  static KKObjectBase* roots[3] = {nullptr, nullptr, nullptr};
  return roots;
}

KKObjectBase*& GC_DebuggerRoot() {
  static KKObjectBase* root = nullptr;
  return root;
}

namespace {

// Shrinking rehashes in one go, so only a set that is empty (replaced) or
// small enough to fit the step is shrunk; a larger sparse one keeps its
// table, which the scan walks in slices.
void ShrinkYoungerSets(GCState& s) {
  constexpr int32_t kLargestShrink = 1 << 15;
  for (int32_t g = 0; g < s.nextGeneration; ++g) {
    GCObjectSet*& set = s.generations[g].rememberedSet;
    if (set->capacity <= 16 || set->count * 16 >= set->capacity) continue;
    if (set->count == 0) {
      GCGenerationSet_Delete(set);
      set = new GCObjectSet(16);
    } else if (set->capacity <= kLargestShrink) {
      set->Shrink(16);
    }
  }
}

}  // namespace

namespace {

// One step of the collection in progress (or a new one of the next
// generation); once it completes, the schedule picks the next generation.
void Step(GCState& s, bool forced) {
  GC_CollectGenerations(s.nextGeneration, s.gcFrame, forced);
  if (s.inProgress || s.clearPending) return;
  int32_t g = s.nextGeneration;
  s.lastCollectedGeneration = g;
  s.nextGeneration = GC_ChooseNextGeneration(g);
  s.gcFrame += 1;
}

}  // namespace

// A collection past its marking has begun to free: it is finished rather
// than dropped, so that no object is left half promoted.
void GC_FinishSweep() {
  GCState& s = GC_State();
  if (s.inProgress && s.phase != kGCPhaseMark) Step(s, true);
}

void GC_Collect(int32_t depth) {
  GCState& s = GC_State();
  s.stepCompleted = false;
  if (!s.active || !(s.enabled || s.requested)) return;
  bool forced = s.requested || depth >= 0;
  if (forced) GC_FinishSweep();
  if (forced) s.inProgress = false;
  if (s.requested && depth < 0) depth = kGCGenerationCount - 2;
  s.requested = false;
  if (!s.inProgress) {
    if (depth >= 0) s.nextGeneration = depth;
    ShrinkYoungerSets(s);
  }
  Step(s, forced);
  GC_ClearSpareTables(s.budget);
}

namespace {

// A deeper collection next time: one generation more, at most 3; the
// baseline of generation 3 restarts from its last marked count.
int32_t Deeper(GCState& s, int32_t g) {
  int32_t next = g + 1;
  if (next >= kGCGenerationCount - 1) {
    next = kGCGenerationCount - 2;
    s.generations[next].baselineMarked = s.generations[next].marked;
  }
  return next;
}

}  // namespace

// Survivors growing fast against the baseline, a falling share of freed
// objects, or a collection much slower than the one below it make the next
// collection deeper; otherwise the next one collects generation 0 only.
int32_t GC_ChooseNextGeneration(int32_t g) {
  GCState& s = GC_State();
  GCGeneration& r = s.generations[g];
  // How long a collection took follows the machine, which a replay must not.
  const auto timeOf = [&s](const GCGeneration& x) { return s.workPaced ? int64_t{0} : int64_t{x.time}; };
  if (r.baselineMarked == 0 || !(r.marked > 200 || timeOf(r) > 500)) return 0;
  int32_t divisor = r.baselineMarked - r.baselineFreed;
  float growth = divisor > 0 ? static_cast<float>(r.marked - r.freed) / static_cast<float>(divisor) : 0.0f;
  if (growth > 2.0f) return Deeper(s, g);
  if (g < 3 && r.marked > 0) {
    if (r.ratio == 0.0f) return Deeper(s, g);
    if (r.ratio > 0.0f) {
      float t = static_cast<float>(r.freed) / static_cast<float>(r.marked);
      float ratio = r.ratio;
      r.ratio = ratio * 1.1f;
      if (t < 4.0f && t / ratio < 0.5f) return Deeper(s, g);
    }
  }
  if ((g == 1 || g == 2) && timeOf(s.generations[g - 1]) > 0 &&
      static_cast<double>(timeOf(r)) / static_cast<double>(timeOf(s.generations[g - 1])) > 2.0) {
    return Deeper(s, g);
  }
  return 0;
}

void GC_CollectAll() {
  GCState& s = GC_State();
  if (!s.active || s.headless) return;
  bool enabled = s.enabled;
  s.enabled = true;
  GC_Collect(kGCGenerationCount - 1);
  if (s.useThread) {
    GC_WaitForThread();
    GC_DrainDeferred();
  }
  s.enabled = enabled;
}

namespace {

void WaitAndDrain(GCState& s) {
  GC_FinishSweep();
  if (!s.useThread) return;
  GC_WaitForThread();
  GC_DrainDeferred();
}

}  // namespace

void GC_ReleaseGlobals() {
  GCState& s = GC_State();
  if (!s.active) return;
  WaitAndDrain(s);
  if (KKObjectBase* global = Object_GlobalObject()) GC_RemoveFromRememberedSets(global);
  Object_ReleaseGlobals();
}

void GC_ResetGenerations() {
  GCState& s = GC_State();
  if (!s.active) return;
  WaitAndDrain(s);
  GC_DropSpareTables();
  s.nextGeneration = 0;
  s.gcFrame = 0;
  for (GCGeneration& g : s.generations) {
    GCGenerationSet_EndScan(&g);
    GCGenerationSet_EndMerge(&g);
    g.roots.count = 0;
    g.rememberedSet->ForEach([](GCObjectSet::Element& e) { e.key->flags &= ~OBJECT_FLAG_REMEMBERED; });
    g.rememberedSet->Clear();
    g.minSlot = 0x7FFFFFFF;
    g.maxSlot = -1;
    g.lastFrame = -1;
    g.baselineMarked = g.baselineFreed = g.marked = g.freed = 0;
    g.ratio = 4096.0f;
    g.baselineAge = g.maxAge = g.baselineGeneration = 0;
  }
}

// Method values are deleted; plain structs, accessor pairs and property
// accessors go back to their kind's pool; every other kind deletes itself in
// Free. A plain struct's "dispose" method is not called here: it ran in the
// dispose pass, while the struct was still registered and whole.
void GC_FreeObject(KKObjectBase* object) {
  if (object->registrySlot >= 0) GC_UnregisterObject(object);
  if (object->objectKind == OBJECT_KIND_METHOD) {
    object->ClearWeakRefs();
    delete object;
    return;
  }
  object->generation = 0;
  int32_t kind = object->objectKind;
  if (kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR_PAIR || kind == OBJECT_KIND_PROPERTY) {
    ObjectPool_Return(object);
    return;
  }
  bool plain = GC_IsPlainObject(object);
  object->Free();
  if (plain) delete object;
}

// A plain object of an unpooled kind (the built-in prototypes, kind 29) has
// no subclass Free to delete it.
bool GC_IsPlainObject(const KKObjectBase* object) {
  return typeid(*object) == typeid(KKObjectBase);
}

GCStats GC_GetStats() {
  GCState& s = GC_State();
  GCStats stats{};
  const GCGeneration& last = s.generations[s.lastCollectedGeneration];
  stats.objectsTouched = last.marked;
  stats.objectsCollected = last.freed;
  stats.traversalTime = last.time;
  stats.collectionTime = GC_ThreadCollectionTime();
  stats.gcFrame = s.gcFrame;
  stats.generationCollected = s.lastCollectedGeneration;
  stats.numGenerations = kGCGenerationCount;
  for (int32_t g = 0; g < kGCGenerationCount; ++g) {
    const GCGeneration& r = s.generations[g];
    stats.generations[g] = {r.marked, r.freed, r.time, r.lastFrame};
  }
  return stats;
}
