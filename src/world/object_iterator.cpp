// Walking the instances that an instance-selection id names.
#include "world/activation.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"

namespace {

constexpr int32_t kStateRoom = -2, kStateSingle = -1, kStateObject = 0, kStatePendingChange = 1,
                  kStateActivation = 2, kStateDeactivated = 3, kStateEmpty = 4;

CInstance* FirstMatchFrom(CInstance* i, int32_t id) {
  while (i && !Instance_IsOfObject(i, id)) i = i->roomNext;
  return i;
}

CInstance* PendingChangeMatch(InstanceIterator* it) {
  List<CInstance*>& pending = Instance_PendingObjectChanges();
  for (; it->position < pending.count; ++it->position) {
    if (Instance_IsOfObject(pending.items[it->position], it->id)) return pending.items[it->position];
  }
  return nullptr;
}

CInstance* ActivationMatch(InstanceIterator* it) {
  for (int32_t n = Activation_PendingCount(); it->position < n; ++it->position) {
    CInstance* i = Activation_PendingAt(it->position);
    if (i && Instance_IsOfObject(i, it->id) && i->Has(INSTANCE_IN_DEACTIVATED_LIST)) return i;
  }
  return nullptr;
}

}  // namespace

bool Instance_IsOfObject(const CInstance* instance, int32_t objectIndex) {
  int32_t steps = Object_Count() + 1;
  for (const CObjectTQ* o = instance->objectRecord; o && steps-- > 0; o = o->parent) {
    if (o->index == objectIndex) return true;
  }
  return false;
}

void InstanceIterator_Begin(InstanceIterator* it, int32_t id, KKObjectBase* self, KKObjectBase* other,
                            bool includeDeactivated) {
  *it = InstanceIterator{};
  it->id = id;
  it->includeDeactivated = includeDeactivated;
  if (id == -1 || id == -2 || id == -5) {
    it->single = id == -1 ? self : (id == -2 ? other : Object_GlobalObject());
  } else if (id == -3) {
    it->state = kStateRoom;
    it->roomInstance = Room_FirstActive(Run_Room());
  } else if (id < 100000) {
    it->state = kStateObject;
    it->object = Object_Get(id);
    if (!it->object) {
      it->state = kStateEmpty;
      return;
    }
    it->node = it->object->allInstances.first;
    if (!it->node || !it->node->item) it->state = kStatePendingChange;
  } else {
    it->single = Instance_Find(id);
  }
}

KKObjectBase* InstanceIterator_Current(InstanceIterator* it) {
  switch (it->state) {
    case kStateRoom:
      return it->roomInstance;
    case kStateSingle:
      return it->single;
    case kStateObject:
      return it->node ? it->node->item : nullptr;
    case kStatePendingChange:
      if (CInstance* i = PendingChangeMatch(it)) return i;
      it->position = 0;
      it->state = kStateActivation;
      [[fallthrough]];
    case kStateActivation: {
      if (CInstance* i = ActivationMatch(it)) return i;
      it->position = 0;
      it->state = kStateDeactivated;
      it->deactivated =
          it->includeDeactivated ? FirstMatchFrom(Room_FirstDeactivated(Run_Room()), it->id) : nullptr;
      return it->deactivated;
    }
    case kStateDeactivated:
      it->deactivated = FirstMatchFrom(it->deactivated, it->id);
      return it->deactivated;
    default:
      return nullptr;
  }
}

void InstanceIterator_Next(InstanceIterator* it) {
  switch (it->state) {
    case kStateRoom:
      if (it->roomInstance) it->roomInstance = it->roomInstance->roomNext;
      break;
    case kStateSingle:
      it->single = nullptr;
      break;
    case kStateObject:
      if (it->node) it->node = it->node->next;
      if (!it->node || !it->node->item) {
        it->state = kStatePendingChange;
        it->position = 0;
      }
      break;
    case kStatePendingChange:
    case kStateActivation: {
      int32_t n = it->state == kStatePendingChange ? Instance_PendingObjectChanges().count
                                                   : Activation_PendingCount();
      if (it->position < n) {
        ++it->position;
      } else {
        ++it->state;
        it->position = 0;
      }
      break;
    }
    case kStateDeactivated:
      if (it->deactivated) it->deactivated = it->deactivated->roomNext;
      break;
    default:
      break;
  }
}
