#include "core/gc/keep_alive.h"

#include "core/gc/collector.h"
#include "core/gc/gc_roots.h"
#include "core/objects/method_cache.h"
#include "core/objects/var_hash_map.h"

// Each object is stored under itself.
struct GCObjectContainer::Set : ObjectPointerHashMap {};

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

bool GCObjectContainer::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!KKObjectBase::Mark(bitmap, bitCount)) return false;
  objects->ForEach([](Set::Element& e) { GC_MarkGrey(static_cast<KKObjectBase*>(e.value), false); });
  return true;
}

bool GCObjectContainer::MarkChildren(uint32_t* bitmap, int32_t bitCount) {
  KKObjectBase::MarkChildren(bitmap, bitCount);
  objects->ForEach(
      [&](Set::Element& e) { static_cast<KKObjectBase*>(e.value)->MarkThisOnly(bitmap, bitCount); });
  return true;
}

void GCObjectContainer::ForEachObject(void (*fn)(KKObjectBase* object, void* user), void* user) {
  objects->ForEach([&](Set::Element& e) { fn(static_cast<KKObjectBase*>(e.value), user); });
}

void GCObjectContainer::Free() {
  KKObjectBase::Free();
  if (g_container == this) g_container = nullptr;
  delete this;
}

void GCObjectContainer::FreeDeferred(GCDeferredList* list) {
  KKObjectBase::FreeDeferred(list);
  if (g_container == this) g_container = nullptr;
  delete this;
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
  // The method cache's methods lived only through the container.
  MethodCache_Clear();
}

void ObjectContainer_Add(KKObjectBase* object) {
  if (!g_container || !object) return;
  g_container->objects->Insert(object, object);
  GC_WriteBarrier(g_container, object);
}

void ObjectContainer_Remove(KKObjectBase* object) {
  if (!g_container) return;
  GCObjectContainer::Set* set = g_container->objects;
  set->Remove(object);
  if (set->count * 4 < set->capacity) set->Shrink(8);
}

bool ObjectContainer_Contains(KKObjectBase* object) {
  return g_container && g_container->objects->Find(object) != nullptr;
}

int32_t ObjectContainer_Count() {
  return g_container ? g_container->objects->count : 0;
}

int32_t ObjectContainer_Capacity() {
  return g_container ? g_container->objects->capacity : 0;
}
