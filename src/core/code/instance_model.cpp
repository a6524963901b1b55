// Reads over the instance model's hooks, with "nothing there" while a hook
// is missing.
#include "core/code/instance_model.h"

#include <algorithm>

#include "core/gc/gather_list.h"
#include "core/objects/object_base.h"

InstanceModelHooks& Instance_ModelHooks() {
  static InstanceModelHooks hooks;
  return hooks;
}

bool Instance_IsInstance(const KKObjectBase* object) {
  return object && object->objectKind == OBJECT_KIND_INSTANCE;
}

uint32_t Instance_Flags(KKObjectBase* instance) {
  auto flags = Instance_ModelHooks().instanceFlags;
  return flags ? flags(instance) : 0;
}

bool Instance_IsLive(KKObjectBase* instance) {
  return (Instance_Flags(instance) & INSTANCE_FLAGS_NOT_LIVE) == 0;
}

KKObjectBase* Instance_FindReachable(int32_t id) {
  auto find = Instance_ModelHooks().findInstance;
  KKObjectBase* instance = find ? find(id) : nullptr;
  if (!instance || (Instance_Flags(instance) & INSTANCE_FLAGS_GONE) != 0) return nullptr;
  return instance;
}

const char* Instance_ObjectName(int32_t objectIndex) {
  const InstanceModelHooks& h = Instance_ModelHooks();
  if (!h.objectExists || !h.objectExists(objectIndex)) return "<undefined>";
  return h.objectName ? h.objectName(objectIndex) : nullptr;
}

namespace {

KKObjectBase* FirstLive(const std::vector<KKObjectBase*>& list) {
  for (KKObjectBase* instance : list) {
    if (Instance_IsLive(instance)) return instance;
  }
  return nullptr;
}

}  // namespace

// Every read of a variable through an object index or the room comes here:
// the first-match hooks stop at the first live instance; without them the
// lists are gathered on reused storage.
KKObjectBase* Instance_FirstLiveInRoom() {
  const InstanceModelHooks& h = Instance_ModelHooks();
  if (!h.roomRunning || !h.roomRunning()) return nullptr;
  if (h.firstInRoom) return h.firstInRoom(Instance_IsLive);
  if (!h.roomInstances) return nullptr;
  GatherList lease;
  h.roomInstances(&lease.items());
  return FirstLive(lease.items());
}

void Instance_GatherLiveInRoom(std::vector<KKObjectBase*>* out) {
  const InstanceModelHooks& h = Instance_ModelHooks();
  if (!h.roomRunning || !h.roomRunning() || !h.roomInstances) return;
  const size_t start = out->size();
  h.roomInstances(out);
  out->erase(std::remove_if(out->begin() + static_cast<std::ptrdiff_t>(start), out->end(),
                            [](KKObjectBase* i) { return !Instance_IsLive(i); }),
             out->end());
}

KKObjectBase* Instance_FindLive(int32_t id) {
  auto find = Instance_ModelHooks().findInstance;
  KKObjectBase* instance = find ? find(id) : nullptr;
  return instance && Instance_IsLive(instance) ? instance : nullptr;
}

bool Instance_GatherLiveOfObject(int32_t objectIndex, std::vector<KKObjectBase*>* out) {
  const InstanceModelHooks& h = Instance_ModelHooks();
  if (!h.objectExists || !h.objectExists(objectIndex)) return false;
  const size_t start = out->size();
  if (h.objectInstances) h.objectInstances(objectIndex, out);
  if (h.pendingObjectChanges) h.pendingObjectChanges(objectIndex, out);
  if (h.pendingActivations) h.pendingActivations(objectIndex, out);
  out->erase(std::remove_if(out->begin() + static_cast<std::ptrdiff_t>(start), out->end(),
                            [](KKObjectBase* i) { return !Instance_IsLive(i); }),
             out->end());
  return true;
}

// The target order: the object's allInstances, then the pending
// object-change list, then the pending (de)activation list.
KKObjectBase* Instance_FirstLiveOfObject(int32_t objectIndex) {
  const InstanceModelHooks& h = Instance_ModelHooks();
  if (h.firstOfObject) return h.firstOfObject(objectIndex, Instance_IsLive);
  GatherList lease;
  std::vector<KKObjectBase*>& list = lease.items();
  if (h.objectInstances) h.objectInstances(objectIndex, &list);
  if (h.pendingObjectChanges) h.pendingObjectChanges(objectIndex, &list);
  if (h.pendingActivations) h.pendingActivations(objectIndex, &list);
  return FirstLive(list);
}
