// Writes of variables by id: on an object (with the builtin setters, the
// managed-object checks and property accessors), on a target value and on a
// target id; and the name of a target for messages.
#include <cstring>
#include <vector>

#include "core/code/builtin_variables.h"
#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/errors/error.h"
#include "core/gc/gather_list.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/values/conversions.h"

bool g_RollbackGameActive = false;
int32_t g_RollbackManagedLock = 0;
char g_RollbackLockReason[64] = "No error";

namespace {

const char* ObjectNameOf(KKObjectBase* instance) {
  auto objectIndex = Instance_ModelHooks().instanceObjectIndex;
  const char* name = objectIndex ? Instance_ObjectName(objectIndex(instance)) : nullptr;
  return name ? name : "(null)";
}

bool IsManagedInstance(KKObjectBase* object) {
  const InstanceModelHooks& h = Instance_ModelHooks();
  if (!Instance_IsInstance(object) || !h.instanceObjectIndex || !h.objectFlags) return false;
  int32_t objectIndex = h.instanceObjectIndex(object);
  if (objectIndex < 0 || (h.objectExists && !h.objectExists(objectIndex))) return false;
  return (h.objectFlags(objectIndex) & OBJECT_FLAG_MANAGED) != 0;
}

// True when the write must not happen (after its report).
bool RefusedByRollback(KKObjectBase* object, int32_t id, const RValue* value) {
  if (!g_RollbackGameActive || !IsManagedInstance(object)) return false;
  if (g_RollbackManagedLock > 0) {
    Error_Report("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                 Code_Variable_GetName(-1, id), ObjectNameOf(object), g_RollbackLockReason);
    return true;
  }
  if ((value->kind & RVALUE_KIND_MASK) != VALUE_REF) return false;
  auto find = Instance_ModelHooks().findInstance;
  KKObjectBase* referred = find ? find(value->i32) : nullptr;
  if (!referred || (Instance_Flags(referred) & INSTANCE_FLAG_MANAGED) != 0) return false;
  Error_Report("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
               ObjectNameOf(referred), Code_Variable_GetName(-1, id), ObjectNameOf(object));
  return true;
}

bool IsPropertyAccessor(const RValue* slot) {
  return slot && slot->kind == VALUE_OBJECT && slot->obj && slot->obj->objectKind == OBJECT_KIND_PROPERTY;
}

// Stores into the own slot with the object as a temporary root, because the
// store may allocate.
void StoreOwn(KKObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value) {
  GCRootGuard root(object);
  Array_SetValue(Variable_GetOwnSlot(object, id), value, object, arrayIndex);
}

// Drops what is not live, keeping the order of the rest.
void KeepLive(std::vector<KKObjectBase*>* list) {
  std::erase_if(*list, [](KKObjectBase* instance) { return !Instance_IsLive(instance); });
}

void GatherRoom(std::vector<KKObjectBase*>* out) {
  if (auto list = Instance_ModelHooks().roomInstances) list(out);
}

bool RoomRunning() {
  auto running = Instance_ModelHooks().roomRunning;
  return running && running();
}

}  // namespace

bool KKObjectBase_SetVariable(KKObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value) {
  if (RefusedByRollback(object, id, value)) return true;
  if (Instance_IsInstance(object) && id >= 0 && id < Variable_BuiltIn_FirstGlobal()) {
    return Variable_BuiltIn_Set(AsInstance(object), id, arrayIndex, value);
  }
  GCRootGuard root(object);
  if (!Variable_FindOwnSlot(object, id) && object->prototype) {
    // Only the direct prototype is consulted for a property accessor.
    RValue* inherited = Variable_FindOwnSlot(object->prototype, id);
    if (IsPropertyAccessor(inherited)) {
      Array_SetValue(inherited, value, object, arrayIndex);
      return true;
    }
  }
  Array_SetValue(Variable_GetOwnSlot(object, id), value, object, arrayIndex);
  return true;
}

bool KKObjectBase::SetVariable(int32_t id, int32_t arrayIndex, const RValue* value) {
  return KKObjectBase_SetVariable(this, id, arrayIndex, value);
}

void Variable_SetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value) {
  if ((target->kind & RVALUE_KIND_MASK) == VALUE_OBJECT) {
    if (target->obj) KKObjectBase_SetVariable(target->obj, id, arrayIndex, value);
    return;
  }
  Variable_SetOnId(RValue_AsInt32(target), id, arrayIndex, value);
}

bool Variable_SetOnId(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value) {
  if (target < 0 && target != TARGET_ALL) return false;
  GatherList lease;
  std::vector<KKObjectBase*>& chosen = lease.items();
  if (target == TARGET_ALL) {
    if (RoomRunning()) GatherRoom(&chosen);
    KeepLive(&chosen);
  } else if (target >= kInstanceIdBase) {
    if (KKObjectBase* instance = Instance_FindReachable(target)) chosen.push_back(instance);
  } else {
    // The pending (de)activation list is not visited by the unchecked write.
    const InstanceModelHooks& h = Instance_ModelHooks();
    if (h.objectInstances) h.objectInstances(target, &chosen);
    if (h.pendingObjectChanges) h.pendingObjectChanges(target, &chosen);
    KeepLive(&chosen);
  }
  for (KKObjectBase* instance : chosen) StoreOwn(instance, id, arrayIndex, value);
  return true;
}

bool Variable_SetOnTargetChecked(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value) {
  switch (target->kind & RVALUE_KIND_MASK) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      return Variable_SetOnIdChecked(RValue_AsInt32(target), id, arrayIndex, value);
    case VALUE_OBJECT:
      return target->obj && KKObjectBase_SetVariable(target->obj, id, arrayIndex, value);
    default:
      return false;
  }
}

namespace {

bool SetOnAllChecked(int32_t id, int32_t arrayIndex, const RValue* value) {
  if (!RoomRunning()) return false;
  GatherList lease;
  std::vector<KKObjectBase*>& live = lease.items();
  GatherRoom(&live);
  KeepLive(&live);
  if (live.empty()) {
    Error_Report("Unable to find any instance for object index '%d'", TARGET_ALL);
    return false;
  }
  bool result = false;
  for (KKObjectBase* instance : live) result = KKObjectBase_SetVariable(instance, id, arrayIndex, value);
  return result;
}

bool SetOnInstanceChecked(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value) {
  auto find = Instance_ModelHooks().findInstance;
  KKObjectBase* instance = find ? find(target) : nullptr;
  if (!instance) {
    Error_Report("Unable to find any instance for object index '%d'", target);
    return false;
  }
  if ((Instance_Flags(instance) & INSTANCE_FLAGS_GONE) != 0) return false;
  return KKObjectBase_SetVariable(instance, id, arrayIndex, value);
}

// A match on the two pending lists counts as found even when it is not
// live; only live instances are written.
bool SetOnObjectChecked(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value) {
  const InstanceModelHooks& h = Instance_ModelHooks();
  GatherList lease;
  std::vector<KKObjectBase*>& all = lease.items();
  if (h.objectInstances) h.objectInstances(target, &all);
  size_t own = all.size();  // the pending matches follow
  if (h.pendingObjectChanges) h.pendingObjectChanges(target, &all);
  if (h.pendingActivations) h.pendingActivations(target, &all);
  bool found = all.size() > own;
  bool result = false;
  for (KKObjectBase* instance : all) {
    if (!Instance_IsLive(instance)) continue;
    found = true;
    result = KKObjectBase_SetVariable(instance, id, arrayIndex, value);
  }
  if (found) return result;
  const char* name =
      h.objectExists && h.objectExists(target) && h.objectName ? h.objectName(target) : nullptr;
  Error_Report("Unable to find any instance for object index '%d' name '%s'", target, name ? name : "(null)");
  return false;
}

}  // namespace

bool Variable_SetOnIdChecked(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value) {
  if (target == TARGET_ALL) return SetOnAllChecked(id, arrayIndex, value);
  if (target < 0) return false;
  if (target >= kInstanceIdBase) return SetOnInstanceChecked(target, id, arrayIndex, value);
  return SetOnObjectChecked(target, id, arrayIndex, value);
}

// ---- Target names -------------------------------------------------------

namespace {

KKObjectBase* FirstTarget(CInstance* self, CInstance* other, int32_t target) {
  switch (target) {
    case TARGET_SELF:
      return AsObject(self);
    case TARGET_OTHER:
      return AsObject(other);
    case TARGET_ALL:
      return Instance_FirstLiveInRoom();
    case TARGET_GLOBAL:
      return Object_GlobalObject();
    default:
      break;
  }
  if (target >= kInstanceIdBase) {
    KKObjectBase* instance = Instance_FindReachable(target);
    return instance && Instance_IsLive(instance) ? instance : nullptr;
  }
  return target >= 0 ? Instance_FirstLiveOfObject(target) : nullptr;
}

const char* NotFound() {
  InstanceNotFound = true;
  return "<unknown_object>";
}

const char* InstanceObjectName(KKObjectBase* instance) {
  auto objectIndex = Instance_ModelHooks().instanceObjectIndex;
  int32_t index = objectIndex ? objectIndex(instance) : -1;
  const InstanceModelHooks& h = Instance_ModelHooks();
  const char* name =
      index >= 0 && h.objectExists && h.objectExists(index) && h.objectName ? h.objectName(index) : nullptr;
  return name ? name : NotFound();
}

}  // namespace

const char* Variable_TargetName(CInstance* self, CInstance* other, int32_t target) {
  KKObjectBase* first = FirstTarget(self, other, target);
  if (!first) return NotFound();
  if (Instance_IsInstance(first)) return InstanceObjectName(first);
  if (first->objectKind == OBJECT_KIND_ACCESSOR_PAIR) return "accessor";
  if (first->objectKind == OBJECT_KIND_METHOD) return "function";
  const char* name = first->className;
  if (!name) return NotFound();
  if (std::strncmp(name, "tql_Script", 10) == 0) name += 11;
  if (std::strncmp(name, "___struct___", 12) == 0) return "struct";
  return name;
}
