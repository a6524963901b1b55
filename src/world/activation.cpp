// Instance (de)activation. Invariant: (de)activation only flips the
// deactivated bit and queues the instance on the pending list; the room
// moves it between its lists after the current stage. Until then the flags
// and the snapshots carry the change, which is why the (de)activation
// builtins walk snapshots rather than the room's lists.
#include "world/activation.h"

#include "core/memory/memory_manager.h"
#include "world/instance.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"

bool g_ActiveSnapshotStale = true;
bool g_DeactivatedSnapshotStale = true;
ActivationRegion g_ActivationRegion;

namespace {

InstanceSnapshot g_pending;
InstanceSnapshot Run_PendingDepthChanges;
InstanceSnapshot g_active;
InstanceSnapshot g_deactivated;

void Append(InstanceSnapshot* list, CInstance* instance) {
  if (list->count == list->capacity) {
    int32_t capacity = list->capacity == 0 ? 32 : list->capacity * 2;
    auto* items = static_cast<CInstance**>(KK_CALLOC(sizeof(CInstance*) * static_cast<size_t>(capacity)));
    for (int32_t i = 0; i < list->count; ++i) items[i] = list->items[i];
    KK_FREE(list->items);
    list->items = items;
    list->capacity = capacity;
  }
  list->items[list->count++] = instance;
}

bool Contains(const InstanceSnapshot* list, const CInstance* instance) {
  for (int32_t i = 0; i < list->count; ++i)
    if (list->items[i] == instance) return true;
  return false;
}

// Removes every entry of the instance, keeping the others in order.
void Remove(InstanceSnapshot* list, const CInstance* instance) {
  int32_t kept = 0;
  for (int32_t i = 0; i < list->count; ++i)
    if (list->items[i] != instance) list->items[kept++] = list->items[i];
  list->count = kept;
}

// Of deleted, deactivated and destroy-deferred, exactly deactivated.
bool OnlyDeactivated(const CInstance* i) {
  return (i->instanceFlags & INSTANCE_OUT_OF_PLAY) == INSTANCE_DEACTIVATED;
}

void SetFlags(CInstance* instance, uint32_t flags) {
  if (instance->instanceFlags == flags) return;
  instance->instanceFlags = flags;
  Instance_MarkSnapshotsStale();
}

}  // namespace

int32_t Activation_PendingCount() {
  return g_pending.count;
}

CInstance* Activation_PendingAt(int32_t i) {
  return i >= 0 && i < g_pending.count ? g_pending.items[i] : nullptr;
}

void Activation_AddPending(CInstance* instance) {
  if (!Contains(&g_pending, instance)) Append(&g_pending, instance);
}

void Activation_AppendPending(CInstance* instance) {
  Append(&g_pending, instance);
}

void Activation_RemovePending(CInstance* instance) {
  Remove(&g_pending, instance);
}

void Activation_ClearPending() {
  g_pending.count = 0;
}

void Run_AddPendingDepthChange(CInstance* instance) {
  if (!Contains(&Run_PendingDepthChanges, instance)) Append(&Run_PendingDepthChanges, instance);
}

void Run_RemovePendingDepthChange(CInstance* instance) {
  Remove(&Run_PendingDepthChanges, instance);
}

int32_t Run_PendingDepthChangeCount() {
  return Run_PendingDepthChanges.count;
}

void Run_ApplyPendingDepthChanges() {
  CRoom* room = Run_Room();
  for (int32_t i = 0; i < Run_PendingDepthChanges.count; ++i)
    if (room) room->UpdateInstanceDepth(Run_PendingDepthChanges.items[i]);
  Run_PendingDepthChanges.count = 0;
}

void Instance_MarkSnapshotsStale() {
  g_ActiveSnapshotStale = true;
  g_DeactivatedSnapshotStale = true;
}

void ActivationRegion_Set(float left, float top, float width, float height, bool inside) {
  g_ActivationRegion = {left, top, left + width, top + height, inside};
}

// Instances activated this step that have not moved back yet are listed
// too (only while the pending list is not empty).
static void FillActive(SnapshotCallback test) {
  g_active.count = 0;
  g_ActiveSnapshotStale = false;
  CRoom* room = Run_Room();
  if (!room) return;
  auto take = [&](CInstance* first) {
    for (CInstance* i = first; i; i = i->roomNext) {
      if (i->OutOfPlay()) continue;
      if (test) test(i);
      Append(&g_active, i);
    }
  };
  take(Room_FirstActive(room));
  if (g_pending.count > 0) take(Room_FirstDeactivated(room));
}

InstanceSnapshot* Instance_GetActiveSnapshot() {
  if (g_ActiveSnapshotStale) FillActive(nullptr);
  return &g_active;
}

InstanceSnapshot* Instance_RebuildActiveSnapshot(SnapshotCallback test) {
  FillActive(test);
  return &g_active;
}

InstanceSnapshot* Instance_GetDeactivatedSnapshot(SnapshotCallback callback) {
  if (!g_DeactivatedSnapshotStale && !callback) return &g_deactivated;
  g_deactivated.count = 0;
  g_DeactivatedSnapshotStale = false;
  CRoom* room = Run_Room();
  if (!room) return &g_deactivated;
  auto take = [&](CInstance* first) {
    for (CInstance* i = first; i; i = i->roomNext) {
      if (!OnlyDeactivated(i)) continue;
      if (callback) callback(i);
      Append(&g_deactivated, i);
    }
  };
  if (g_pending.count > 0) take(Room_FirstActive(room));
  take(Room_FirstDeactivated(room));
  return &g_deactivated;
}

void CInstance::Activate() {
  if (Has(INSTANCE_IN_DEACTIVATED_LIST)) Activation_AddPending(this);
  if (Has(INSTANCE_DEACTIVATED)) QueueCollisionUpdate();
  SetFlags(this, instanceFlags & ~INSTANCE_DEACTIVATED);
}

void CInstance::Deactivate() {
  if (!Has(INSTANCE_IN_DEACTIVATED_LIST)) Activation_AddPending(this);
  SetFlags(this, instanceFlags | INSTANCE_DEACTIVATED);
}

void CInstance::SetDeactivated(bool on) {
  if (!on && Has(INSTANCE_DEACTIVATED)) QueueCollisionUpdate();
  SetFlags(this, on ? instanceFlags | INSTANCE_DEACTIVATED : instanceFlags & ~INSTANCE_DEACTIVATED);
}
