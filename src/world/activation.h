#pragma once
// Instance (de)activation: the pending (de)activation list that the room
// applies after each stage, the kept snapshots of the room's active and
// deactivated instances that the (de)activation builtins walk, and the
// activation region.
#include <cstdint>

class CInstance;
struct KKObjectBase;

// Snapshot list: created with room for 32, doubling when full.
struct InstanceSnapshot {
  CInstance** items = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

// The pending (de)activation list (doubling; empty after the room applied it).
int32_t Activation_PendingCount();
CInstance* Activation_PendingAt(int32_t i);
// Appends unless present.
void Activation_AddPending(CInstance* instance);
// Appends without the duplicate test (instance_activate_all).
void Activation_AppendPending(CInstance* instance);
void Activation_RemovePending(CInstance* instance);
void Activation_ClearPending();

// The pending depth-change list: each instance at most once, moved to a
// layer of its new depth when the pending changes are applied.
void Run_AddPendingDepthChange(CInstance* instance);
void Run_RemovePendingDepthChange(CInstance* instance);
int32_t Run_PendingDepthChangeCount();
// Hands each listed instance to the room and empties the list.
void Run_ApplyPendingDepthChanges();

extern bool g_ActiveSnapshotStale;
extern bool g_DeactivatedSnapshotStale;
void Instance_MarkSnapshotsStale();

struct ActivationRegion {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool inside = true;
};
extern ActivationRegion g_ActivationRegion;
void ActivationRegion_Set(float left, float top, float width, float height, bool inside);

using SnapshotCallback = void (*)(CInstance* instance);
InstanceSnapshot* Instance_GetActiveSnapshot();
InstanceSnapshot* Instance_GetDeactivatedSnapshot(SnapshotCallback callback);
// The active snapshot rebuilt, calling test on each candidate as it is
// appended (instance_deactivate_region).
InstanceSnapshot* Instance_RebuildActiveSnapshot(SnapshotCallback test);

void Instance_ActivateIfInRegion(CInstance* instance);
void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target);
// Copies a struct's variables into a new instance; methods bound to the
// struct are bound to the instance.
void Instance_CopyStructVariables(CInstance* instance, KKObjectBase* structObject);

// Registers the (de)activation builtins.
void Activation_RegisterBuiltins();
