#pragma once
// What objects need of the collector: the object registry, the barrier
// target stack that stands for the holder of a fresh reference, and the
// write barrier (core/gc/collector.h has the rest of the collector).
#include <cstdint>

#include "core/gc/gc_vector.h"

struct KKObjectBase;

// Registry of every live collected object; registrySlot is the index.
// Registering also stamps the object with the current allocation generation
// and the collection counter; it returns the slot.
int32_t GC_RegisterObject(KKObjectBase* object);
// The same for n objects made together: the registry grows first, so that
// when it cannot (the allocation failure leaves as Runtime_Alloc's does)
// none of them is registered.
void GC_RegisterObjects(KKObjectBase* const* objects, int32_t n);
void GC_UnregisterObject(KKObjectBase* object);
int32_t GC_RegisteredCount();

// Collection counter and current allocation generation (stamped on objects).
uint32_t GC_CollectionCounter();
int32_t GC_AllocationGeneration();

// The barrier target stack: the innermost entry is the holder of references
// copied while it is pushed. It is not a root set: the collector never marks
// through it. Every new array and most element writes push, look at or pop
// it, so these are inline on a plain global.
extern constinit GCVector<KKObjectBase*> g_gcBarrierStack;

inline void GC_PushRoot(KKObjectBase* object) {
  g_gcBarrierStack.Push(object);
}
// Pops count entries (never below empty); returns the new depth.
inline int32_t GC_PopRoots(int32_t count) {
  GCVector<KKObjectBase*>& s = g_gcBarrierStack;
  s.count = count >= s.count ? 0 : s.count - count;
  return s.count;
}
inline KKObjectBase* GC_TopRoot() {
  const GCVector<KKObjectBase*>& s = g_gcBarrierStack;
  return s.count > 0 ? s.data[s.count - 1] : nullptr;
}
inline int32_t GC_RootDepth() {
  return g_gcBarrierStack.count;
}
// Entry i of the barrier target stack (0 the outermost).
inline KKObjectBase* GC_RootAt(int32_t i) {
  const GCVector<KKObjectBase*>& s = g_gcBarrierStack;
  return i >= 0 && i < s.count ? s.data[i] : nullptr;
}

// Records that holder now refers to target: every store of an object
// reference into an object goes through it (or through a value copy while the
// holder is on top of the barrier stack).
void GC_WriteBarrier(KKObjectBase* holder, KKObjectBase* target);
// The same with the innermost barrier target as the holder (none: nothing).
void GC_WriteBarrierFromTop(KKObjectBase* target);

// Pushes a barrier target for the length of a scope.
class GCRootGuard {
 public:
  explicit GCRootGuard(KKObjectBase* object) { GC_PushRoot(object); }
  ~GCRootGuard() { GC_PopRoots(1); }
  GCRootGuard(const GCRootGuard&) = delete;
  GCRootGuard& operator=(const GCRootGuard&) = delete;
};
