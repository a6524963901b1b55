#include "core/keep_alive.h"

#include <algorithm>
#include <vector>

#include "core/gc_roots.h"

// The container's set follows the sizing of the open-addressing pointer map:
// capacity a power of two starting at 8, doubled once an insertion finds more
// than 0.6 of it used, shrunk by the owner's rule after removals.
struct GCObjectContainer::Set {
  std::vector<KKObjectBase*> items;
  int32_t capacity = 8;

  int32_t GrowThreshold() const { return static_cast<int32_t>(capacity * 0.6); }
  void Shrink(int32_t minimum) {
    int32_t wanted = std::max(minimum, static_cast<int32_t>(items.size() * 1.6666666));
    int32_t newCapacity = 1;
    while (newCapacity < wanted) newCapacity <<= 1;
    if (capacity >= newCapacity) capacity = newCapacity;
  }
};

namespace {

GCObjectContainer* g_container = nullptr;

}  // namespace

GCObjectContainer::GCObjectContainer() : KKObjectBase(0, VALUE_UNSET), objects(new Set()) {
  GC_RegisterObject(this);
  objectKind = OBJECT_KIND_CONTAINER;
}

GCObjectContainer::~GCObjectContainer() {
  delete objects;
}

bool GCObjectContainer::MarkChildren(uint32_t* bitmap, int32_t bitCount) {
  KKObjectBase::MarkChildren(bitmap, bitCount);
  for (KKObjectBase* o : objects->items) o->MarkThisOnly(bitmap, bitCount);
  return true;
}

GCObjectContainer* ObjectContainer_Create() {
  if (!g_container) g_container = new GCObjectContainer();
  return g_container;
}

GCObjectContainer* ObjectContainer_Get() {
  return g_container;
}

void ObjectContainer_Release() {
  g_container = nullptr;
}

void ObjectContainer_Add(KKObjectBase* object) {
  if (!g_container || !object) return;
  GCObjectContainer::Set* set = g_container->objects;
  if (std::find(set->items.begin(), set->items.end(), object) != set->items.end()) return;
  if (set->GrowThreshold() < static_cast<int32_t>(set->items.size())) set->capacity *= 2;
  set->items.push_back(object);
  GC_WriteBarrier(g_container, object);
}

PhysicsObjectDestroyFn& ObjectContainer_PhysicsDestroyHook() {
  static PhysicsObjectDestroyFn hook = nullptr;
  return hook;
}

void ObjectContainer_Remove(KKObjectBase* object) {
  if (object && object->objectKind == OBJECT_KIND_INSTANCE && ObjectContainer_PhysicsDestroyHook()) {
    ObjectContainer_PhysicsDestroyHook()(object);
  }
  if (!g_container) return;
  GCObjectContainer::Set* set = g_container->objects;
  auto it = std::find(set->items.begin(), set->items.end(), object);
  if (it != set->items.end()) set->items.erase(it);
  if (static_cast<int32_t>(set->items.size()) * 4 < set->capacity) set->Shrink(8);
}

bool ObjectContainer_Contains(KKObjectBase* object) {
  if (!g_container) return false;
  const std::vector<KKObjectBase*>& items = g_container->objects->items;
  return std::find(items.begin(), items.end(), object) != items.end();
}

int32_t ObjectContainer_Count() {
  return g_container ? static_cast<int32_t>(g_container->objects->items.size()) : 0;
}

int32_t ObjectContainer_Capacity() {
  return g_container ? g_container->objects->capacity : 0;
}
