#pragma once
// What objects need of the collector before the collector itself exists: the
// object registry, the temporary-root stack that stands in for the holder of
// a fresh reference, and the write barrier. The collector replaces the
// barrier's body and adds marking; the calls made here stay as they are.
#include <cstdint>

struct KKObjectBase;

// Registry of every live collected object; registrySlot is the index.
void GC_RegisterObject(KKObjectBase* object);
void GC_UnregisterObject(KKObjectBase* object);
int32_t GC_RegisteredCount();

// Collection counter and current allocation generation (stamped on objects).
uint32_t GC_CollectionCounter();
int32_t GC_AllocationGeneration();

// Temporary roots: the innermost one is the holder of references copied
// while it is pushed.
void GC_PushRoot(KKObjectBase* object);
void GC_PopRoots(int32_t count);
KKObjectBase* GC_TopRoot();
int32_t GC_RootDepth();

// Records that holder now refers to target. Until the collector has
// generations there is nothing to record; every store already calls it so
// that the collector only has to fill it in.
void GC_WriteBarrier(KKObjectBase* holder, KKObjectBase* target);

// Pushes a root for the length of a scope.
class GCRootGuard {
 public:
  explicit GCRootGuard(KKObjectBase* object) { GC_PushRoot(object); }
  ~GCRootGuard() { GC_PopRoots(1); }
  GCRootGuard(const GCRootGuard&) = delete;
  GCRootGuard& operator=(const GCRootGuard&) = delete;
};
