#pragma once
// The script runtime's view of the running instances, filled by the world
// above it at start-up (Instance_InstallHooks): instances are KKObjectBase
// objects of kind 1 whose builtin variables are reached by registry index;
// their flags, ids and objects, the id table, the running room's active
// list, the object records with their instance lists, the two pending lists,
// the event that runs (for an error's text), the names of rooms and the
// world's builtin variables. While an
// operation is null the runtime behaves as if there were no instances, no
// room and no objects. Variable access, with statements, instance targets,
// an instance converted to a number and the error texts all read it.
#include <cstdint>
#include <vector>

struct ErrorContext;
struct KKObjectBase;

// CInstanceFlags bits that take an instance out of play.
constexpr uint32_t INSTANCE_FLAG_DELETED = 1u << 0;
constexpr uint32_t INSTANCE_FLAG_DEACTIVATED = 1u << 1;
constexpr uint32_t INSTANCE_FLAG_DESTROY_DEFERRED = 1u << 20;
constexpr uint32_t INSTANCE_FLAG_MANAGED = 1u << 21;
// Out of play for every walk, query and count.
constexpr uint32_t INSTANCE_FLAGS_NOT_LIVE = 0x100003;
// Out of reach by id: a deactivated instance can still be read and written.
constexpr uint32_t INSTANCE_FLAGS_GONE = 0x100001;
// Object flag of a managed (rollback) object.
constexpr uint32_t OBJECT_FLAG_MANAGED = 0x80;

struct InstanceModelHooks {
  uint32_t (*instanceFlags)(KKObjectBase* instance) = nullptr;
  int32_t (*instanceId)(KKObjectBase* instance) = nullptr;
  // -1 for an instance without an object.
  int32_t (*instanceObjectIndex)(KKObjectBase* instance) = nullptr;
  // The instance with that id, whatever its flags; null when none.
  KKObjectBase* (*findInstance)(int32_t id) = nullptr;
  // Whether a room is running, and its active list in order.
  bool (*roomRunning)() = nullptr;
  void (*roomInstances)(std::vector<KKObjectBase*>* out) = nullptr;
  // Whether the object table has a record for the index; its name (may be
  // null) and flags.
  bool (*objectExists)(int32_t objectIndex) = nullptr;
  const char* (*objectName)(int32_t objectIndex) = nullptr;
  uint32_t (*objectFlags)(int32_t objectIndex) = nullptr;
  // The object's allInstances list (its own and its descendants'), flagged
  // instances included.
  void (*objectInstances)(int32_t objectIndex, std::vector<KKObjectBase*>* out) = nullptr;
  // The instances on the pending object-change list, and on the pending
  // (de)activation list, whose object or an ancestor of it has the index.
  void (*pendingObjectChanges)(int32_t objectIndex, std::vector<KKObjectBase*>* out) = nullptr;
  void (*pendingActivations)(int32_t objectIndex, std::vector<KKObjectBase*>* out) = nullptr;
  // First-match walks, which stop at the first instance match accepts: over
  // the room's active list, and over an object's allInstances, then its
  // pending object-change matches, then its pending (de)activation matches.
  // Null when none matches. Optional: without them the lists above are
  // gathered whole and searched.
  using InstanceMatch = bool (*)(KKObjectBase* instance);
  KKObjectBase* (*firstInRoom)(InstanceMatch match) = nullptr;
  KKObjectBase* (*firstOfObject)(int32_t objectIndex, InstanceMatch match) = nullptr;
  // The event that runs: fills the error context's event type, number,
  // object and action and the current room.
  void (*currentEvent)(ErrorContext* ctx) = nullptr;
  // A room's name, or null when no room has the index.
  const char* (*roomName)(int32_t room) = nullptr;
  // The world's groups of builtin variables, registered by
  // Variable_BuiltIn_Init: the instance group, then the global group.
  void (*registerInstanceVariables)() = nullptr;
  void (*registerGlobalVariables)() = nullptr;
};
InstanceModelHooks& Instance_ModelHooks();

// Convenience reads over the hooks.
bool Instance_IsInstance(const KKObjectBase* object);
uint32_t Instance_Flags(KKObjectBase* instance);
bool Instance_IsLive(KKObjectBase* instance);
// The instance of an id that is not deleted or destroy-deferred, or null.
KKObjectBase* Instance_FindReachable(int32_t id);
// Object_GetName: "<undefined>" when the object table has no such record.
const char* Instance_ObjectName(int32_t objectIndex);
// The first live instance of the running room, or of an object index (its
// allInstances, then the two pending lists); null when none.
KKObjectBase* Instance_FirstLiveInRoom();
KKObjectBase* Instance_FirstLiveOfObject(int32_t objectIndex);

// The instances a with statement, a target id or a reference selects:
// the live instances of the running room in list order; the live instance
// of an id (null when none or out of play); and, false when no object has
// the index, the live instances of the object's allInstances, then those of
// the pending object-change and (de)activation lists (an instance may
// appear more than once).
void Instance_GatherLiveInRoom(std::vector<KKObjectBase*>* out);
KKObjectBase* Instance_FindLive(int32_t id);
bool Instance_GatherLiveOfObject(int32_t objectIndex, std::vector<KKObjectBase*>* out);
