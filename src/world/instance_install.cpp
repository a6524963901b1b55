// The script runtime's view of the running instances (the instance
// model's table of core/code/instance_model.h), filled here.
#include "world/instance_install.h"

#include <vector>

#include "core/code/builtin_variables.h"
#include "core/code/instance_model.h"
#include "core/errors/error_context.h"
#include "world/activation.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"
#include "world/variables/instance_variables.h"

namespace {

CInstance* Of(KKObjectBase* object) {
  return static_cast<CInstance*>(object);
}

}  // namespace

uint32_t InstanceModel_Flags(KKObjectBase* instance) {
  return Of(instance)->instanceFlags;
}

int32_t InstanceModel_Id(KKObjectBase* instance) {
  return Of(instance)->id;
}

int32_t InstanceModel_ObjectIndex(KKObjectBase* instance) {
  return Of(instance)->objectRecord ? Of(instance)->object_index : -1;
}

KKObjectBase* InstanceModel_Find(int32_t id) {
  return Instance_Find(id);
}

bool InstanceModel_RoomRunning() {
  return Run_Room() != nullptr;
}

const char* InstanceModel_ObjectName(int32_t index) {
  CObjectTQ* o = Object_Get(index);
  return o ? o->name : nullptr;
}

uint32_t InstanceModel_ObjectFlags(int32_t index) {
  CObjectTQ* o = Object_Get(index);
  return o ? static_cast<uint32_t>(o->flags) : 0u;
}

// Error texts name the event that ran and the current room.
void InstanceModel_CurrentEvent(ErrorContext* c) {
  c->eventType = Event_Current().type;
  c->eventNumber = Event_Current().number;
  c->eventObject = Event_Current().object;
  c->eventAction = 0;
  c->roomIndex = Runner_Globals().currentRoom;
}

void InstanceModel_RoomInstances(std::vector<KKObjectBase*>* out) {
  for (CInstance* i = Room_FirstActive(Run_Room()); i; i = i->roomNext) out->push_back(i);
}

void InstanceModel_ObjectInstances(int32_t objectIndex, std::vector<KKObjectBase*>* out) {
  CObjectTQ* object = Object_Get(objectIndex);
  if (!object) return;
  for (auto* n = object->allInstances.first; n; n = n->next) {
    if (n->item) out->push_back(n->item);
  }
}

void InstanceModel_PendingObjectChanges(int32_t objectIndex, std::vector<KKObjectBase*>* out) {
  List<CInstance*>& pending = Instance_PendingObjectChanges();
  for (int32_t k = 0; k < pending.count; ++k) {
    if (Instance_IsOfObject(pending.items[k], objectIndex)) out->push_back(pending.items[k]);
  }
}

void InstanceModel_PendingActivations(int32_t objectIndex, std::vector<KKObjectBase*>* out) {
  for (int32_t k = 0, n = Activation_PendingCount(); k < n; ++k) {
    CInstance* i = Activation_PendingAt(k);
    if (i && Instance_IsOfObject(i, objectIndex)) out->push_back(i);
  }
}

KKObjectBase* InstanceModel_FirstInRoom(InstanceModelHooks::InstanceMatch match) {
  for (CInstance* i = Room_FirstActive(Run_Room()); i; i = i->roomNext) {
    if (match(i)) return i;
  }
  return nullptr;
}

// The same order as ObjectInstances, PendingObjectChanges and
// PendingActivations one after the other.
KKObjectBase* InstanceModel_FirstOfObject(int32_t objectIndex, InstanceModelHooks::InstanceMatch match) {
  if (CObjectTQ* object = Object_Get(objectIndex)) {
    for (auto* n = object->allInstances.first; n; n = n->next) {
      if (n->item && match(n->item)) return n->item;
    }
  }
  List<CInstance*>& pending = Instance_PendingObjectChanges();
  for (int32_t k = 0; k < pending.count; ++k) {
    CInstance* i = pending.items[k];
    if (Instance_IsOfObject(i, objectIndex) && match(i)) return i;
  }
  for (int32_t k = 0, n = Activation_PendingCount(); k < n; ++k) {
    CInstance* i = Activation_PendingAt(k);
    if (i && Instance_IsOfObject(i, objectIndex) && match(i)) return i;
  }
  return nullptr;
}

KKObjectBase* InstanceModel_SelectFirst(int32_t id, KKObjectBase* self, KKObjectBase* other) {
  InstanceIterator it;
  InstanceIterator_Begin(&it, id, self, other, false);
  return InstanceIterator_Current(&it);
}

void Instance_InstallHooks() {
  InstanceModelHooks& h = Instance_ModelHooks();
  h.instanceFlags = InstanceModel_Flags;
  h.instanceId = InstanceModel_Id;
  h.instanceObjectIndex = InstanceModel_ObjectIndex;
  h.findInstance = InstanceModel_Find;
  h.roomRunning = InstanceModel_RoomRunning;
  h.roomInstances = InstanceModel_RoomInstances;
  h.objectExists = Object_Exists;
  h.objectName = InstanceModel_ObjectName;
  h.objectFlags = InstanceModel_ObjectFlags;
  h.objectInstances = InstanceModel_ObjectInstances;
  h.pendingObjectChanges = InstanceModel_PendingObjectChanges;
  h.pendingActivations = InstanceModel_PendingActivations;
  h.firstInRoom = InstanceModel_FirstInRoom;
  h.firstOfObject = InstanceModel_FirstOfObject;
  h.selectFirst = InstanceModel_SelectFirst;
  h.currentEvent = InstanceModel_CurrentEvent;
  h.roomName = Room_GetName;
  h.registerInstanceVariables = Variable_BuiltIn_RegisterInstance;
  h.registerGlobalVariables = Variable_BuiltIn_RegisterGlobals;
}
