// Instance creation, copy, object change and destruction. Invariant: an
// instance made here is in the room's lists, the id table, its object's
// lists, its layer and the collision tree before its PreCreate event runs;
// destroying only marks it, and it stays in every list until the room's
// sweep after the current stage frees it, so walks never meet freed memory.
#include "world/instance_lifecycle.h"

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "world/activation.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"
#include "world/variables/global_variables.h"

int32_t g_InstancesToFree = 0;
int32_t g_InstancesDeferred = 0;

namespace {

bool IsInstance(KKObjectBase* object) {
  return object && object->objectKind == OBJECT_KIND_INSTANCE;
}

// PreCreate, the creation struct's variables, Create.
CInstance* FinishCreation(CInstance* instance, KKObjectBase* sequence, KKObjectBase* structObject) {
  if (!instance) return nullptr;
  if (sequence) {
    instance->instanceFlags |= INSTANCE_FROM_SEQUENCE | INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_DRIVEN;
    instance->sequenceInstance = sequence;
    GC_WriteBarrier(AsObject(instance), sequence);
  }
  Perform_Event(instance, instance, EV_PRECREATE, 0);
  Instance_CopyStructVariables(instance, structObject);
  Perform_Event(instance, instance, EV_CREATE, 0);
  instance->instanceFlags |= INSTANCE_CREATED;
  return instance;
}

bool ObjectExistsOrReport(int32_t object, const char* text) {
  if (Object_Exists(object)) return true;
  Error_Report("%s%d", text, object);
  return false;
}

void MarkDeleted(CInstance* i) {
  i->instanceFlags |= INSTANCE_DELETED;
  ++g_InstancesToFree;
}

bool RollbackLocked(CInstance* i) {
  return i->objectRecord && (i->objectRecord->flags & OBJECT_MANAGED) && Runner_Globals().rollbackLock != 0;
}

bool HoldsPoint(CInstance* i, float x, float y) {
  return i->CollisionPoint(x, y, true);
}

}  // namespace

CInstance* Instance_CreateDepth(int32_t object, float x, float y, int32_t depth, KKObjectBase* sequence,
                                KKObjectBase* structObject) {
  CRoom* room = Run_Room();
  if (!room) return nullptr;
  if (!ObjectExistsOrReport(object, "Creating instance for non-existing object: ")) return nullptr;
  return FinishCreation(room->CreateInstanceAtDepth(x, y, depth, object), sequence, structObject);
}

CInstance* Instance_CreateLayer(int32_t object, float x, float y, int32_t layerId, KKObjectBase* sequence,
                                KKObjectBase* structObject) {
  CRoom* room = Run_Room();
  CLayer* layer = room ? room->FindLayerByID(layerId) : nullptr;
  if (!layer) {
    DebugConsole->Output("Specified layer does not exist\n");
    return nullptr;
  }
  if (!ObjectExistsOrReport(object, "Creating instance for non-existing object: ")) return nullptr;
  return FinishCreation(room->CreateInstanceOnLayer(x, y, layer, object), sequence, structObject);
}

CInstance* Instance_CreateLayerByName(int32_t object, float x, float y, const char* layerName,
                                      KKObjectBase* sequence, KKObjectBase* structObject) {
  CRoom* room = Run_Room();
  const CLayer* layer = room ? room->FindLayerByName(layerName) : nullptr;
  const int32_t layerId = layer ? layer->id : -1;
  if (layerId < 0) {
    Error_Report("instance_create_layer :: specified layer \"%s\" does not exist", layerName);
    return nullptr;
  }
  return Instance_CreateLayer(object, x, y, layerId, sequence, structObject);
}

CInstance* Instance_Copy(CInstance* self, bool performEvents) {
  CRoom* room = Run_Room();
  if (!room) return nullptr;
  if (!IsInstance(AsObject(self))) {
    Error_Report("instance_copy : source is not an instance");
    return nullptr;
  }
  int32_t id = Instance_NextId();
  auto* copy = new CInstance(self->x, self->y, id, self->object_index, true);
  copy->CopyFrom(self, true);
  copy->id = id;
  copy->instanceFlags &= ~INSTANCE_ON_LAYER;
  room->AddInstance(copy);
  if (!performEvents) return copy;
  Perform_Event(copy, copy, EV_PRECREATE, 0);
  Perform_Event(copy, copy, EV_CREATE, 0);
  copy->instanceFlags |= INSTANCE_CREATED;
  return copy;
}

void Instance_Change(CInstance* instance, int32_t object, bool performEvents) {
  if (!ObjectExistsOrReport(object, "Asking to change into non-existing object: ")) return;
  if (!IsInstance(AsObject(instance))) {
    Error_Report("not an instance");
    return;
  }
  if (object == instance->object_index) return;
  if (performEvents && !instance->Has(INSTANCE_DESTROYED)) {
    Perform_Event(instance, instance, EV_DESTROY, 0);
    Perform_Event(instance, instance, EV_CLEANUP, 0);
  }
  instance->ChangeObject(object);
  if (!performEvents) return;
  Perform_Event(instance, instance, EV_PRECREATE, 0);
  Perform_Event(instance, instance, EV_CREATE, 0);
}

void Instance_PositionChange(float x, float y, int32_t object, bool performEvents) {
  if (!ObjectExistsOrReport(object, "Asking to change into non-existing object: ")) return;
  for (CInstance* i = Room_FirstActive(Run_Room()); i;) {
    CInstance* next = i->roomNext;
    if (!i->Has(INSTANCE_GONE) && HoldsPoint(i, x, y)) Instance_Change(i, object, performEvents);
    i = next;
  }
}

void CInstance::PerformDestroy() {
  if (!IsInstance(AsObject(this))) {
    Error_Report("not an instance");
    return;
  }
  if (Has(INSTANCE_DESTROYED)) return;
  instanceFlags |= INSTANCE_DESTROYED;
  Perform_Event(this, this, EV_DESTROY, 0);
  Perform_Event(this, this, EV_CLEANUP, 0);
  MarkDeleted(this);
  if (Has(INSTANCE_DEACTIVATED))
    g_DeactivatedSnapshotStale = true;
  else
    g_ActiveSnapshotStale = true;
}

void Instance_PositionDestroy(float x, float y) {
  for (CInstance* i = Room_FirstActive(Run_Room()); i;) {
    CInstance* next = i->roomNext;
    if (!i->Has(INSTANCE_GONE) && HoldsPoint(i, x, y)) i->PerformDestroy();
    i = next;
  }
}

// A managed instance in a running rollback game is only flagged; the room's
// sweep destroys it once its frame has passed.
static void DeferDestroy(CInstance* i, bool performDestroyEvent) {
  if (i->Has(INSTANCE_DESTROY_DEFERRED)) return;
  i->instanceFlags |= INSTANCE_DESTROY_DEFERRED;
  ++g_InstancesDeferred;
  i->deferredDestroyFrame = Runner_Globals().frameNumber;
  i->SetFlag(INSTANCE_DEFERRED_DESTROY_EVENT, performDestroyEvent);
}

void Instance_Destroy(CInstance* self, CInstance* other, int32_t id, bool performDestroyEvent,
                      bool immediate) {
  InstanceIterator it;
  InstanceIterator_Begin(&it, id, AsObject(self), AsObject(other), false);
  for (KKObjectBase* object; (object = InstanceIterator_Current(&it)) != nullptr;
       InstanceIterator_Next(&it)) {
    if (!IsInstance(object)) continue;
    CInstance* i = AsInstance(object);
    if (RollbackLocked(i))
      Error_Report(
          "Unable to destroy managed object during draw or destroy event and before the rollback start "
          "event.");
    if (i->Has(INSTANCE_DELETED | INSTANCE_DEACTIVATED)) continue;
    if (!immediate && i->Has(INSTANCE_MANAGED) && Runner_Globals().rollbackStarted) {
      DeferDestroy(i, performDestroyEvent);
    } else if (performDestroyEvent) {
      i->PerformDestroy();
    } else {
      Perform_Event(i, i, EV_CLEANUP, 0);
      MarkDeleted(i);
    }
  }
}
