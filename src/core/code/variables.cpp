// Reads of variables by id: on an object, on a target value and on a target
// id, with the messages of failed reads.
#include "core/code/variables.h"

#include <cstring>

#include "core/code/builtin_variables.h"
#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/objects/array_write.h"
#include "core/values/conversions.h"
#include "core/vm/exec/vm_exec.h"

KKObjectBase* VariableOwner = nullptr;
bool InstanceNotFound = false;

namespace {

constexpr const char* kIndexMessage = "Variable Index [%d] out of range [%d] - %d.%d(%d,%d)";

KKObjectBase* ContextSelf() {
  return VM_ContextSelf();
}

// Restores VariableOwner on every exit, an error included.
class OwnerScope {
 public:
  explicit OwnerScope(KKObjectBase* owner) : saved_(VariableOwner) { VariableOwner = owner; }
  ~OwnerScope() { VariableOwner = saved_; }
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;
  void Set(KKObjectBase* owner) { VariableOwner = owner; }

 private:
  KKObjectBase* saved_;
};

bool ReadBuiltin(KKObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out) {
  const BuiltinVariableEntry* e = Variable_BuiltIn_Entry(id);
  if (!e || !e->getter) return false;
  return e->getter(AsInstance(object), arrayIndex, out);
}

// The first object of the lookup chain after object itself: its prototype,
// else the static object of the code the innermost byte-code context runs.
KKObjectBase* ChainStart(KKObjectBase* object) {
  if (object->prototype) return object->prototype;
  return VM_ContextStaticObject();
}

bool IsNumberLikeTarget(uint32_t kind) {
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
         kind == VALUE_REF;
}

int32_t InstanceIdOf(CInstance* instance) {
  auto id = Instance_ModelHooks().instanceId;
  KKObjectBase* object = AsObject(instance);
  return id && Instance_IsInstance(object) ? id(object) : TARGET_NOONE;
}

void ClearAccessFlags() {
  ArrayIndexError.flag = false;
  InstanceNotFound = false;
}

}  // namespace

RValue* Variable_FindOwnSlot(KKObjectBase* object, int32_t id) {
  if (object->slots && id >= 0 && static_cast<uint32_t>(id) < object->slotCount) return &object->slots[id];
  return KKObjectBase_FindVarRef(object, id);
}

RValue* Variable_GetOwnSlot(KKObjectBase* object, int32_t id) {
  if (object->slots && id >= 0 && static_cast<uint32_t>(id) < object->slotCount) return &object->slots[id];
  return object->GetOwnVarRef(id);
}

// Invariant: VariableOwner is the object whose slot is being accessed only
// for the length of that access; it is back to its earlier value on return.
bool Variable_GetFromObject(KKObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                            bool grow) {
  RValue_Release(out);
  RValue_ConstructUnset(out);
  if (Instance_IsInstance(object) && id >= 0 && id < Variable_BuiltIn_FirstGlobal()) {
    return ReadBuiltin(object, id, arrayIndex, out);
  }
  OwnerScope owner(object);
  if (RValue* slot = Variable_FindOwnSlot(object, id)) {
    return Array_Access(out, slot, object, arrayIndex, forWrite, grow);
  }
  for (KKObjectBase* p = ChainStart(object); p; p = p->prototype) {
    if (RValue* slot = Variable_FindOwnSlot(p, id)) {
      owner.Set(p);
      return Array_Access(out, slot, object, arrayIndex, forWrite, grow);
    }
  }
  if (!forWrite) return false;
  RValue* slot = Variable_GetOwnSlot(object, id);
  Array_MakeUnownedValue(slot, object);
  return Array_Access(out, slot, object, arrayIndex, forWrite, grow);
}

bool Variable_GetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                          bool grow) {
  ClearAccessFlags();
  int32_t shownTarget = -1;
  const void* shownObject = nullptr;
  bool ok;
  if ((target->kind & RVALUE_KIND_MASK) == VALUE_OBJECT) {
    KKObjectBase* object = target->obj;
    auto objectIndex = Instance_ModelHooks().instanceObjectIndex;
    if (Instance_IsInstance(object) && objectIndex) shownTarget = objectIndex(object);
    shownObject = object;
    ok = object && Variable_GetFromObject(object, id, arrayIndex, out, forWrite, grow);
  } else {
    shownTarget = RValue_AsInt32(target);
    shownObject = ContextSelf();
    ok = Variable_GetFromId(shownTarget, id, arrayIndex, out, forWrite, grow);
  }
  if (ok) return true;
  if (ArrayIndexError.flag) {
    Error_Report(kIndexMessage, ArrayIndexError.index, ArrayIndexError.length, shownTarget, id, id,
                 arrayIndex);
  } else {
    Error_Report("Unable to get variable %s from object %p\n", Code_Variable_GetName(shownTarget, id),
                 shownObject);
  }
  return false;
}

namespace {

// Outcome of the target selection of a read by id: a result to pass on
// as it is, or one that is reported when false.
enum class ReadOutcome { kSucceeded, kFailedQuietly, kFailed };

ReadOutcome Outcome(bool ok) {
  return ok ? ReadOutcome::kSucceeded : ReadOutcome::kFailed;
}

ReadOutcome ReadById(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow) {
  if (target == TARGET_ALL) {
    auto running = Instance_ModelHooks().roomRunning;
    if (!running || !running()) return ReadOutcome::kFailedQuietly;
    KKObjectBase* first = Instance_FirstLiveInRoom();
    if (!first) return ReadOutcome::kFailed;
    bool ok = Variable_GetFromObject(first, id, arrayIndex, out, forWrite, grow);
    return ok ? ReadOutcome::kSucceeded : ReadOutcome::kFailedQuietly;
  }
  if (target == TARGET_GLOBAL) {
    KKObjectBase* global = Object_GlobalObject();
    return Outcome(global && Variable_GetFromObject(global, id, arrayIndex, out, forWrite, grow));
  }
  // An instance id or object index that selects nothing reads as success
  // with out untouched.
  if (target >= 0) {
    KKObjectBase* instance =
        target >= kInstanceIdBase ? Instance_FindReachable(target) : Instance_FirstLiveOfObject(target);
    return Outcome(!instance || Variable_GetFromObject(instance, id, arrayIndex, out, forWrite, grow));
  }
  if (target == TARGET_NOONE) {
    RValue_Release(out);
    RValue_ConstructUndefined(out);
    return ReadOutcome::kSucceeded;
  }
  return ReadOutcome::kFailed;
}

}  // namespace

bool Variable_GetFromId(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                        bool grow) {
  ClearAccessFlags();
  ReadOutcome outcome = ReadById(target, id, arrayIndex, out, forWrite, grow);
  if (outcome == ReadOutcome::kSucceeded) return true;
  if (outcome == ReadOutcome::kFailedQuietly) return false;
  if (ArrayIndexError.flag) {
    Error_Report(kIndexMessage, ArrayIndexError.index, ArrayIndexError.length, target, id, id, arrayIndex);
  } else {
    int32_t shown = target;
    if (target == TARGET_SELF && ContextSelf()) shown = InstanceIdOf(AsInstance(ContextSelf()));
    Error_Report("Variable Get %d (%d, %d)", shown, id, arrayIndex);
  }
  return false;
}

bool Variable_GetOnIdSilent(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                            bool grow) {
  InstanceNotFound = false;
  KKObjectBase* instance = nullptr;
  if (target == TARGET_ALL) {
    instance = Instance_FirstLiveInRoom();
  } else if (target >= kInstanceIdBase) {
    instance = Instance_FindReachable(target);
  } else if (target >= 0) {
    instance = Instance_FirstLiveOfObject(target);
  }
  if (instance) return Variable_GetFromObject(instance, id, arrayIndex, out, forWrite, grow);
  InstanceNotFound = true;
  return false;
}

void Variable_GetOnIdReporting(int32_t target, int32_t id, int32_t arrayIndex, RValue* out) {
  ArrayIndexError.flag = false;
  if (Variable_GetOnIdSilent(target, id, arrayIndex, out, false, false)) return;
  if (ArrayIndexError.flag) {
    Error_Report(kIndexMessage, ArrayIndexError.index, ArrayIndexError.length, target, id, id, arrayIndex);
  } else if (InstanceNotFound) {
    const char* name = Instance_ObjectName(target);
    Error_Report("Unable to find any instance for object index '%d' name '%s'", target,
                 name ? name : "(null)");
  } else {
    Error_Report("Variable Get %d (%d, %d)", target, id, arrayIndex);
  }
}

void Variable_GetOnTargetScoped(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out,
                                CInstance* self, CInstance* other) {
  uint32_t kind = target->kind & RVALUE_KIND_MASK;
  if (IsNumberLikeTarget(kind)) {
    int32_t n = RValue_AsInt32(target);
    if (n == TARGET_OTHER) n = InstanceIdOf(other);
    if (n == TARGET_SELF) n = InstanceIdOf(self);
    Variable_GetOnIdReporting(n, id, arrayIndex, out);
  } else if (kind == VALUE_OBJECT && target->obj) {
    Variable_GetFromObject(target->obj, id, arrayIndex, out, false, false);
  }
}
