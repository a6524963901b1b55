#pragma once
// Instance variables as the director's compiled code reads and writes them:
// self.name and target.name with builtin instance variables (x, visible,
// image_angle) through their accessors and the rest in the instance's own
// slots; a target that is an object index reads its first instance and
// writes every instance of it, with the runtime's missing-instance error
// when there is none. Also the runner's builtin globals (room_width,
// audio_bus_main, view_camera) and the asset references the scripts name.
#include <initializer_list>
#include <vector>

#include "core/code/builtin_variables.h"
#include "core/code/variables.h"
#include "core/objects/method_value.h"
#include "core/objects/object_base.h"
#include "game/common/script_struct.h"

namespace director {

// self.name; an instance variable never set raises the runtime's error.
inline RValue Get(CInstance* self, const CompiledCodeRef& var) {
  RValue out;
  RValue_ConstructUndefined(&out);
  KKObjectBase* object = AsObject(self);
  if (!object || var.id < 0 || !Variable_GetFromObject(object, var.id, kNoArrayIndex, &out, false, false)) {
    RValue_AssignUndefined(&out);
    Error_Report("Variable %s not set before reading it.", var.name);
  }
  return out;
}
inline double GetReal(CInstance* self, const CompiledCodeRef& var) {
  return tql::Real(Get(self, var));
}

// self.name = value: builtin setters, else the own slot.
inline void Set(CInstance* self, const CompiledCodeRef& var, const RValue& value) {
  KKObjectBase* object = AsObject(self);
  if (!object || var.id < 0) {
    Error_Report("Unable to set variable %s", var.name);
    return;
  }
  GCRootGuard holder(object);
  KKObjectBase_SetVariable(object, var.id, kNoArrayIndex, &value);
}
inline void Set(CInstance* self, const CompiledCodeRef& var, double value) {
  Set(self, var, RValue(value));
}
inline void SetBool(CInstance* self, const CompiledCodeRef& var, bool value) {
  Set(self, var, RValue(value));
}

// target.name: an instance id, an object index (its first instance), -1
// for self; the runtime's error when nothing answers.
inline RValue GetOn(CInstance* self, const RValue& target, const CompiledCodeRef& var) {
  RValue out;
  RValue_ConstructUndefined(&out);
  if (var.id < 0) {
    Error_Report("Variable %s is not known to the game data", var.name);
    return out;
  }
  Variable_GetOnTargetScoped(&target, var.id, kNoArrayIndex, &out, self, self);
  if (out.Kind() == VALUE_UNSET) RValue_AssignUndefined(&out);
  return out;
}
inline RValue GetOn(CInstance* self, int32_t target, const CompiledCodeRef& var) {
  return GetOn(self, RValue(target), var);
}
inline double GetRealOn(CInstance* self, const RValue& target, const CompiledCodeRef& var) {
  return tql::Real(GetOn(self, target, var));
}

// object.name = value on every instance of the object (children included).
inline void SetOnObject(int32_t object, const CompiledCodeRef& var, const RValue& value) {
  if (var.id < 0) {
    Error_Report("Variable %s is not known to the game data", var.name);
    return;
  }
  Variable_SetOnIdChecked(object, var.id, kNoArrayIndex, &value);
}

// A builtin global variable (element index for the arrays among them).
inline RValue BuiltinGlobal(CInstance* self, const char* name, int32_t index = kNoArrayIndex) {
  RValue out;
  RValue_ConstructUndefined(&out);
  const int32_t id = Variable_BuiltIn_Find(name);
  if (id < 0) {
    tql::ReportUnknownName("builtin variable", name, "read as undefined");
    return out;
  }
  Variable_BuiltIn_Get(self, id, index, &out);
  if (out.Kind() == VALUE_UNSET) RValue_AssignUndefined(&out);
  return out;
}

// self.name = a method value of function with self as its fixed self.
inline void BindMethod(CInstance* self, const CompiledCodeRef& var, TQL_CompiledFunction function) {
  RValue method;
  Method_Create(&method, function, AsObject(self));
  Set(self, var, method);
}

// self.name(): the method value the instance variable holds, called.
inline RValue CallSelfMethod(CInstance* self, const CompiledCodeRef& var) {
  const RValue method = Get(self, var);
  RValue result;
  RValue_ConstructUndefined(&result);
  Method_Call(self, self, result, 0, method, nullptr);
  return result;
}

// An asset the code names by index (a sound, a font, a shader, an object).
inline RValue Asset(uint32_t refType, int32_t index) {
  RValue v;
  RValue_ConstructRefTyped(&v, refType, index);
  return v;
}

}  // namespace director

namespace director {

// Argument k, or fallback when the caller left it out or passed undefined.
inline RValue ArgOr(int argc, RValue** args, int k, const RValue& fallback) {
  const RValue& v = tql::Arg(argc, args, k);
  return tql::IsAbsent(v) ? fallback : v;
}

// The method value `var` of holder (the global object for a script file's
// function), or undefined when it holds none or is not known.
inline RValue MethodOf(KKObjectBase* holder, const CompiledCodeRef& var) {
  RValue method;
  RValue_ConstructUndefined(&method);
  if (holder && var.id >= 0) Variable_GetFromObject(holder, var.id, kNoArrayIndex, &method, false, false);
  return method;
}

// method(args...) when it is one; a value that holds no method ends in the
// runtime's call error, as the compiled call would (false when that error
// was suppressed).
inline bool CallIfMethodValue(const RValue& method, [[maybe_unused]] const char* name, CInstance* self,
                              CInstance* other, std::initializer_list<RValue> values, RValue* out = nullptr) {
  if (!Value_GetMethod(&method)) {
    RValue ignored;
    RValue_ConstructUndefined(&ignored);
    Method_Call(self, other, ignored, 0, method, nullptr);
    return false;
  }
  std::vector<RValue> copies(values);
  std::vector<RValue*> pointers;
  for (RValue& v : copies) pointers.push_back(&v);
  RValue result;
  RValue_ConstructUndefined(&result);
  Method_Call(self, other, result, static_cast<int>(pointers.size()), method, pointers.data());
  if (out) RValue_Assign(out, &result);
  return true;
}

// holder.name(args...), the director's own methods and those of the
// instances it calls on.
inline void CallIfMethod(CInstance* holder, CInstance* caller, const CompiledCodeRef& var,
                         std::initializer_list<RValue> values) {
  CallIfMethodValue(MethodOf(AsObject(holder), var), var.name, holder, caller, values);
}

// A global function of another script file, name(args...) with self the
// caller, as a direct call of the function runs: its global method value is
// bound to the global object, so its compiled function is called itself.
inline bool CallGlobalFunction(CInstance* self, const CompiledCodeRef& var,
                               std::initializer_list<RValue> values) {
  const RValue method = MethodOf(Object_GlobalObject(), var);
  CScriptRef* ref = Value_GetMethod(&method);
  if (!ref || !ref->compiledEntry) return CallIfMethodValue(method, var.name, self, self, values);
  std::vector<RValue> copies(values);
  std::vector<RValue*> pointers;
  for (RValue& v : copies) pointers.push_back(&v);
  RValue result;
  RValue_ConstructUndefined(&result);
  ref->compiledEntry(self, self, result, static_cast<int>(pointers.size()), pointers.data());
  return true;
}

}  // namespace director
