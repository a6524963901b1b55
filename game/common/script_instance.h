#pragma once
// Instance variables of compiled code: a variable read or written on self,
// through an object index or an instance id (the lenient form that skips a
// target without instances, and the strict form that raises the runtime's
// "Unable to find any instance" errors), builtin instance variables found
// by name, methods bound to the instance that declares them and called on
// the instance that holds them. `with` blocks are the core's WithScope:
//
//   for (WithScope with(self, other, RValue(kObjDoor)); with.Next();) { ... }
#include <cstdint>
#include <vector>

#include "core/code/builtin_variables.h"
#include "core/code/script_interface.h"
#include "core/code/variables.h"
#include "core/objects/method_value.h"
#include "game/common/script_face.h"

namespace tql {

// ---- Builtin instance variables ------------------------------------------

// A builtin variable's id, found by its name when it is used: a name the
// game data lists as a user variable cannot hide it. -1 when the runner
// has no such builtin.
inline int32_t BuiltinId(const char* name) {
  return Variable_BuiltIn_Find(name);
}
inline RValue GetBuiltin(CInstance* self, const char* name, int32_t index = kNoArrayIndex) {
  RValue out;
  RValue_ConstructUndefined(&out);
  const int32_t id = BuiltinId(name);
  if (id < 0) {
    ReportUnknownName("builtin variable", name, "read as undefined");
    return out;
  }
  if (!self) return out;  // no instance to read it on: undefined, as a missing instance reads
  Variable_BuiltIn_Get(self, id, index, &out);
  return out;
}
inline void SetBuiltin(CInstance* self, const char* name, const RValue& value,
                       int32_t index = kNoArrayIndex) {
  const int32_t id = BuiltinId(name);
  if (id < 0) {
    ReportUnknownName("builtin variable", name, "not written");
    return;
  }
  if (!self) return;
  Variable_BuiltIn_Set(self, id, index, &value);
}

// ---- Variables on self ---------------------------------------------------

// self.var, read through the prototype chain; undefined when unset.
inline RValue Get(CInstance* self, const CompiledCodeRef& var, int32_t index = kNoArrayIndex) {
  RValue out;
  RValue_ConstructUndefined(&out);
  KKObjectBase* object = AsObject(self);
  if (!object || var.id < 0) {
    Error_Report("Unable to get variable %s from object %p\n", var.name, object);
    return out;
  }
  if (!Variable_GetFromObject(object, var.id, index, &out, false, false) && index == kNoArrayIndex)
    RValue_AssignUndefined(&out);
  return out;
}
inline double GetReal(CInstance* self, const CompiledCodeRef& var) {
  return Real(Get(self, var));
}
inline bool GetBool(CInstance* self, const CompiledCodeRef& var) {
  return Truthy(Get(self, var));
}
// self.var = value (self.var[index] = value), through the runtime's write.
inline void Set(CInstance* self, const CompiledCodeRef& var, const RValue& value,
                int32_t index = kNoArrayIndex) {
  KKObjectBase* object = AsObject(self);
  if (!object || var.id < 0) {
    Error_Report("Unable to set variable %s on object %p\n", var.name, object);
    return;
  }
  GCRootGuard holder(object);
  KKObjectBase_SetVariable(object, var.id, index, &value);
}
inline void Set(CInstance* self, const CompiledCodeRef& var, double value) {
  Set(self, var, RValue(value));
}

// ---- Variables through an object or an instance id --------------------------

// target.var: from the first instance of an object, or from the instance
// of an id; the strict form of compiled code, which raises "Unable to find
// any instance for object index '%d' name '%s'" for an object without
// instances. An id that matches no instance leaves `start`.
inline RValue GetOn(const RValue& target, const CompiledCodeRef& var, int32_t index = kNoArrayIndex,
                    const RValue& start = RValue()) {
  RValue out = start;
  if (var.id < 0) {
    Error_Report("variable %s is not known to the game data", var.name);
    return out;
  }
  if (target.Kind() == VALUE_OBJECT) {
    if (target.obj) Variable_GetFromObject(target.obj, var.id, index, &out, false, false);
    return out;
  }
  const int32_t n = RValue_AsInt32(&target);
  if (n >= kInstanceIdBase) {
    RValue found;
    RValue_ConstructUndefined(&found);
    if (Variable_GetOnIdSilent(n, var.id, index, &found, false, false)) AssignValue(out, found);
    return out;
  }
  Variable_GetOnIdReporting(n, var.id, index, &out);
  return out;
}
// target.var = value, lenient: every instance of an object (and of its
// children), or the one instance of an id; nothing without instances.
inline void SetOn(const RValue& target, const CompiledCodeRef& var, const RValue& value,
                  int32_t index = kNoArrayIndex) {
  if (var.id < 0) return;
  Variable_SetOnTarget(&target, var.id, index, &value);
}
// The strict form: "Unable to find any instance for object index '%d'
// name '%s'" for an object without instances, "... '%d'" for an id.
inline void SetOnStrict(const RValue& target, const CompiledCodeRef& var, const RValue& value,
                        int32_t index = kNoArrayIndex) {
  if (var.id < 0) return;
  Variable_SetOnTargetChecked(&target, var.id, index, &value);
}
// A builtin through an object or id, strict (alarm[7] of the director).
inline void SetBuiltinOnStrict(const RValue& target, const char* name, const RValue& value,
                               int32_t index = kNoArrayIndex) {
  const int32_t id = BuiltinId(name);
  if (id < 0) {
    ReportUnknownName("builtin variable", name, "not written");
    return;
  }
  Variable_SetOnTargetChecked(&target, id, index, &value);
}

// ---- Methods ---------------------------------------------------------------

// self.name = a method value of function bound to self: what a function
// declared in a Create event becomes.
inline void BindMethod(CInstance* self, const CompiledCodeRef& name, TQL_CompiledFunction function) {
  KKObjectBase* object = AsObject(self);
  if (!object || name.id < 0) return;
  RValue method;
  Method_Create(&method, function, object);
  GCRootGuard holder(object);
  RValue_Assign(KKObjectBase_GetOwnVarRef(object, name.id), &method);
}

// instance.name(args...): the method value read from the instance and
// called (a bound method runs with its own self, an unbound one with the
// instance); the result. The runtime's error when the variable holds no
// method, and nothing called for an instance that is none.
inline RValue CallMethodOf(CInstance* instance, const CompiledCodeRef& name, std::vector<RValue> args,
                           CInstance* other) {
  RValue result;
  RValue_ConstructUndefined(&result);
  if (!instance) return result;
  const RValue method = Get(instance, name);
  std::vector<RValue*> pointers;
  for (RValue& v : args) pointers.push_back(&v);
  Method_Call(instance, other, result, static_cast<int>(pointers.size()), method, pointers.data());
  return result;
}

}  // namespace tql
