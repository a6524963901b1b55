// What the script runtime reaches of instances and objects through its hooks.
#include "world/instance_install.h"

#include <vector>

#include "core/code/builtin_variables.h"
#include "core/code/instance_model.h"
#include "core/errors/error_context.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/variables/instance_variables.h"
#include "world/object.h"
#include "world/variables/global_variables.h"
#include "world/object_lists.h"
#include "world/rooms/room_table.h"

namespace {

CInstance* Of(KKObjectBase* object) {
  return static_cast<CInstance*>(object);
}

void RoomInstances(std::vector<KKObjectBase*>* out) {
  CRoom* room = Instance_CurrentRoom();
  auto first = Instance_Hooks().runner.firstActive;
  if (!room || !first) return;
  for (CInstance* i = first(room); i; i = i->roomNext) out->push_back(i);
}

void ObjectInstances(int32_t objectIndex, std::vector<KKObjectBase*>* out) {
  CObjectTQ* object = Object_Get(objectIndex);
  if (!object) return;
  for (auto* n = object->allInstances.first; n; n = n->next) {
    if (n->item) out->push_back(n->item);
  }
}

void PendingObjectChanges(int32_t objectIndex, std::vector<KKObjectBase*>* out) {
  List<CInstance*>& pending = Instance_PendingObjectChanges();
  for (int32_t k = 0; k < pending.count; ++k) {
    if (Instance_IsOfObject(pending.items[k], objectIndex)) out->push_back(pending.items[k]);
  }
}

void PendingActivations(int32_t objectIndex, std::vector<KKObjectBase*>* out) {
  const InstanceRunnerHooks& runner = Instance_Hooks().runner;
  int32_t n = runner.activationCount ? runner.activationCount() : 0;
  for (int32_t k = 0; k < n; ++k) {
    CInstance* i = runner.activationAt(k);
    if (i && Instance_IsOfObject(i, objectIndex)) out->push_back(i);
  }
}

KKObjectBase* FirstInRoom(InstanceModelHooks::InstanceMatch match) {
  CRoom* room = Instance_CurrentRoom();
  auto first = Instance_Hooks().runner.firstActive;
  if (!room || !first) return nullptr;
  for (CInstance* i = first(room); i; i = i->roomNext) {
    if (match(i)) return i;
  }
  return nullptr;
}

// The same order as ObjectInstances, PendingObjectChanges and
// PendingActivations one after the other.
KKObjectBase* FirstOfObject(int32_t objectIndex, InstanceModelHooks::InstanceMatch match) {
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
  const InstanceRunnerHooks& runner = Instance_Hooks().runner;
  int32_t n = runner.activationCount ? runner.activationCount() : 0;
  for (int32_t k = 0; k < n; ++k) {
    CInstance* i = runner.activationAt(k);
    if (i && Instance_IsOfObject(i, objectIndex) && match(i)) return i;
  }
  return nullptr;
}

}  // namespace

void Instance_InstallHooks() {
  InstanceModelHooks& h = Instance_ModelHooks();
  h.instanceFlags = [](KKObjectBase* o) { return Of(o)->instanceFlags; };
  h.instanceId = [](KKObjectBase* o) { return Of(o)->id; };
  h.instanceObjectIndex = [](KKObjectBase* o) { return Of(o)->objectRecord ? Of(o)->object_index : -1; };
  h.findInstance = [](int32_t id) -> KKObjectBase* { return Instance_Find(id); };
  h.roomRunning = [] { return Instance_CurrentRoom() != nullptr; };
  h.roomInstances = RoomInstances;
  h.objectExists = Object_Exists;
  h.objectName = [](int32_t index) -> const char* {
    CObjectTQ* o = Object_Get(index);
    return o ? o->name : nullptr;
  };
  h.objectFlags = [](int32_t index) {
    CObjectTQ* o = Object_Get(index);
    return o ? static_cast<uint32_t>(o->flags) : 0u;
  };
  h.objectInstances = ObjectInstances;
  h.pendingObjectChanges = PendingObjectChanges;
  h.pendingActivations = PendingActivations;
  h.firstInRoom = FirstInRoom;
  h.firstOfObject = FirstOfObject;
  // Error texts name the event that ran and the current room.
  h.currentEvent = [](ErrorContext* c) {
    c->eventType = Event_Current().type;
    c->eventNumber = Event_Current().number;
    c->eventObject = Event_Current().object;
    c->eventAction = 0;
    c->roomIndex = Runner_Globals().currentRoom;
  };
  h.roomName = Room_GetName;
  h.registerInstanceVariables = Variable_BuiltIn_RegisterInstance;
  h.registerGlobalVariables = Variable_BuiltIn_RegisterGlobals;
}
