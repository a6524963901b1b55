#pragma once
// The keep-alive container: engine code that must keep an object alive
// without a script reference puts it here.
#include <cstdint>

#include "core/objects/object_base.h"

struct GCObjectContainer : KKObjectBase {
  GCObjectContainer();
  ~GCObjectContainer() override;
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  bool MarkChildren(uint32_t* bitmap, int32_t bitCount) override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;

  // Calls fn for every object kept alive.
  void ForEachObject(void (*fn)(KKObjectBase* object, void* user), void* user);

  // The objects kept alive (each stored under itself).
  struct Set;
  Set* objects = nullptr;
};

// Creates the container of this game run (once); null before.
GCObjectContainer* ObjectContainer_Create();
GCObjectContainer* ObjectContainer_Get();
// Forgets the container (restart, shutdown: the collector reclaims it) and
// with it the method cache, whose methods only the container kept alive.
void ObjectContainer_Release();
void ObjectContainer_Add(KKObjectBase* object);
void ObjectContainer_Remove(KKObjectBase* object);
bool ObjectContainer_Contains(KKObjectBase* object);
int32_t ObjectContainer_Count();
int32_t ObjectContainer_Capacity();
