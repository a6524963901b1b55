#pragma once
// Stand-in for the instance model (instances, objects, the running room and
// the pending lists) just rich enough for variable access by id. Installs
// its hooks while alive and removes them after.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/instance_model.h"
#include "core/object_base.h"

struct StandInInstance : KKObjectBase {
  StandInInstance(int32_t instanceId, int32_t object)
      : KKObjectBase(0, VALUE_UNSET), id(instanceId), objectIndex(object) {
    objectKind = OBJECT_KIND_INSTANCE;
  }
  int32_t id;
  int32_t objectIndex;
  uint32_t instanceFlags = 0;
  double x = 0;  // behind the builtin variable "stand_x"
};

struct StandInObject {
  std::string name;
  int32_t parent = -1;
  uint32_t flags = 0;
};

class StandInWorld {
 public:
  StandInWorld();
  ~StandInWorld();
  StandInWorld(const StandInWorld&) = delete;
  StandInWorld& operator=(const StandInWorld&) = delete;

  int32_t AddObject(const std::string& name, int32_t parent = -1);
  // A new instance of the object, in the room's active list and the
  // allInstances lists of its object and the object's ancestors.
  StandInInstance* AddInstance(int32_t objectIndex);
  // A new instance that is only on a pending list (not yet in the room).
  StandInInstance* AddPendingActivation(int32_t objectIndex);
  StandInInstance* AddPendingObjectChange(int32_t objectIndex);

  bool IsA(int32_t objectIndex, int32_t ancestor) const;
  static StandInWorld* Current();

  std::deque<StandInObject> objects;
  std::deque<StandInInstance> instances;
  std::vector<StandInInstance*> room, pendingActivation, pendingObjectChange;
  bool roomRunning = true;
  int32_t nextId = 100000;

 private:
  StandInInstance* Make(int32_t objectIndex);
};

// Registers the builtin variable "stand_x" of the stand-in instances (the
// instance group) and the read-only global "stand_score" (the global group).
void StandIn_RegisterBuiltinVariables();
