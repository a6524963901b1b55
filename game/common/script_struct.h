#pragma once
// Struct constructors of compiled code: the binder's constructor value,
// `new` through the runtime's own operator, methods stored on a static
// object, and members of a struct value fetched and called as methods.
#include <initializer_list>
#include <vector>

#include "core/objects/method_value.h"
#include "game/common/script_face.h"

TQL_BUILTIN_NAMED(NewTQLObject, "@@NewTQLObject@@");

namespace tql {

// A constructor value stored in a slot (a static variable of the enclosing
// script; holder is the object that owns the slot): a method value with no
// fixed self that `new` accepts, whose static object (the script's own,
// made on first use) every struct it makes gets as prototype.
inline void StoreConstructor(RValue& slot, KKObjectBase* holder, TQL_CompiledFunction constructor,
                             const CompiledCodeRef& script) {
  KKObjectBase* statics =
      Script_GetStaticObject(script.id);  // made before the method, which nothing holds yet
  RValue value;
  Method_Create(&value, constructor, nullptr);
  GCRootGuard guard(holder);
  RValue_Assign(&slot, &value);
  CScriptRef* method = Value_GetMethod(&slot);
  if (!method) return;
  method->flags |= OBJECT_FLAG_CONSTRUCTIBLE;
  method->staticObject = statics;
  if (statics) GC_WriteBarrier(method, statics);
}
// The binder of a constructor: the global variable receives the constructor value.
inline void BindGlobalConstructor(const CompiledCodeRef& var, TQL_CompiledFunction constructor,
                                  const CompiledCodeRef& script) {
  StoreConstructor(Global(var), Object_GlobalObject(), constructor, script);
}

// self.member of a method, read through the prototype chain; a method
// called with no self has nothing to read and reports it.
inline RValue SelfMember(CInstance* self, const CompiledCodeRef& member) {
  KKObjectBase* object = AsObject(self);
  if (!object || member.id < 0) {
    Error_Report("Unable to get variable %s from object %p\n", member.name, object);
    return RValue();
  }
  return *KKObjectBase_GetVarRef(object, member.id);
}
// self.member = value, on the struct's own slot.
inline void SetSelfMember(CInstance* self, const CompiledCodeRef& member, const RValue& value) {
  KKObjectBase* object = AsObject(self);
  if (!object || member.id < 0) {
    Error_Report("Unable to get variable %s from object %p\n", member.name, object);
    return;
  }
  GCRootGuard holder(object);
  RValue_Assign(KKObjectBase_GetOwnVarRef(object, member.id), &value);
}

// new Constructor(args...), the constructor a value (a static variable's).
inline RValue NewOf(const RValue& constructor, std::initializer_list<RValue> args, const char* name) {
  std::vector<RValue> all{constructor};
  all.insert(all.end(), args.begin(), args.end());
  RValue result;
  RValue_ConstructUndefined(&result);
  if (builtin_NewTQLObject.id < 0 || builtin_NewTQLObject.id >= g_BuiltinCount) {
    Error_Report("new %s: the runtime has no struct construction", name);
    return result;
  }
  std::vector<RValue*> pointers;
  for (RValue& v : all) pointers.push_back(&v);
  Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), builtin_NewTQLObject.id,
               pointers.data());
  return result;
}
// new Constructor(args...), the constructor taken from its global variable.
inline RValue New(const CompiledCodeRef& constructorVar, std::initializer_list<RValue> args = {}) {
  return NewOf(Global(constructorVar), args, constructorVar.name);
}

// object.name = a method value of function with no fixed self: it runs with
// the self it is called on.
inline void StoreMethod(KKObjectBase* object, const CompiledCodeRef& name, TQL_CompiledFunction function) {
  if (!object || name.id < 0) return;
  RValue method;
  Method_Create(&method, function, nullptr);
  GCRootGuard holder(object);
  RValue_Assign(KKObjectBase_GetOwnVarRef(object, name.id), &method);
}

// target.name, read through the prototype chain; the runtime's error (and
// undefined) for a target that is no struct.
inline RValue MemberOf(const RValue& target, const CompiledCodeRef& name) {
  RValue out;
  RValue_ConstructUndefined(&out);
  Variable_GetOnTarget(&target, name.id, kNoArrayIndex, &out, false, false);
  return out;
}

// target.name = value of compiled code: the runtime's write, with its error
// for a target that is no struct.
inline void SetMemberOf(const RValue& target, const CompiledCodeRef& name, const RValue& value) {
  Variable_SetOnTarget(&target, name.id, kNoArrayIndex, &value);
}

// target.name(args...): the member fetched from the struct value (the
// runtime's error when it has none) and called with the struct as self.
inline RValue CallMember(const RValue& target, const CompiledCodeRef& name, std::vector<RValue> args) {
  RValue result;
  RValue_ConstructUndefined(&result);
  RValue method;
  if (!Variable_GetOnTarget(&target, name.id, kNoArrayIndex, &method, false, false)) return result;
  std::vector<RValue*> pointers;
  for (RValue& v : args) pointers.push_back(&v);
  KKObjectBase* self = RValue_GetObject(&target);
  Method_Call(AsInstance(self ? self : Object_GlobalObject()), AsInstance(Object_GlobalObject()), result,
              static_cast<int>(pointers.size()), method, pointers.data());
  return result;
}

// The global variable name called as a method with self the global object,
// when it holds one; false (nothing called) while this runner has no such
// script, so that the caller can keep the call's place and say so.
inline bool CallGlobalMethod(const CompiledCodeRef& name, std::vector<RValue> args, RValue* out = nullptr) {
  KKObjectBase* global = Object_GlobalObject();
  const RValue* method = name.id >= 0 && global ? KKObjectBase_FindVarRef(global, name.id) : nullptr;
  if (!method || !Value_GetMethod(method)) return false;
  const RValue callee = *method;  // the call may replace the global
  std::vector<RValue*> pointers;
  for (RValue& v : args) pointers.push_back(&v);
  RValue result;
  RValue_ConstructUndefined(&result);
  Method_Call(AsInstance(global), AsInstance(global), result, static_cast<int>(pointers.size()), callee,
              pointers.data());
  if (out) AssignValue(*out, result);
  return true;
}

}  // namespace tql
