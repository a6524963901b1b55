#include "core/gc_roots.h"

#include <vector>

#include "core/object_base.h"

namespace {

// Invariant: g_registry[o->registrySlot] == o for every registered object;
// removal moves the last entry into the hole and updates its slot.
// Never destroyed: objects still registered at exit stay reachable through
// it, as they are for the collector.
std::vector<KKObjectBase*>& Registry() {
  static auto* registry = new std::vector<KKObjectBase*>();
  return *registry;
}

std::vector<KKObjectBase*>& Roots() {
  static auto* roots = new std::vector<KKObjectBase*>();
  return *roots;
}

}  // namespace

void GC_RegisterObject(KKObjectBase* object) {
  if (object->registrySlot >= 0) return;
  object->registrySlot = static_cast<int32_t>(Registry().size());
  Registry().push_back(object);
}

void GC_UnregisterObject(KKObjectBase* object) {
  std::vector<KKObjectBase*>& registry = Registry();
  int32_t slot = object->registrySlot;
  if (slot < 0 || slot >= static_cast<int32_t>(registry.size()) || registry[slot] != object) return;
  registry[slot] = registry.back();
  registry[slot]->registrySlot = slot;
  registry.pop_back();
  object->registrySlot = -1;
}

int32_t GC_RegisteredCount() {
  return static_cast<int32_t>(Registry().size());
}

uint32_t GC_CollectionCounter() {
  return 0;
}
int32_t GC_AllocationGeneration() {
  return 0;
}

void GC_PushRoot(KKObjectBase* object) {
  Roots().push_back(object);
}

void GC_PopRoots(int32_t count) {
  std::vector<KKObjectBase*>& roots = Roots();
  while (count-- > 0 && !roots.empty()) roots.pop_back();
}

KKObjectBase* GC_TopRoot() {
  return Roots().empty() ? nullptr : Roots().back();
}
int32_t GC_RootDepth() {
  return static_cast<int32_t>(Roots().size());
}

void GC_WriteBarrier(KKObjectBase* holder, KKObjectBase* target) {
  (void)holder;
  (void)target;
}
