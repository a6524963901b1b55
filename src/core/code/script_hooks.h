#pragma once
// What the compiled-script interface needs of the object model (method
// objects, structs, static objects), of the script table and of the instance
// model (with-statement targets). Those subsystems install their operations
// at start-up; an operation left null behaves as "nothing there".
#include <cstdint>
#include <vector>

#include "core/code/script_interface.h"

struct ScriptObjectHooks {
  // Method objects: the compiled entry (null when the method runs byte code)
  // and the bound self (null when unbound).
  TQL_CompiledFunction (*methodEntry)(KKObjectBase* method) = nullptr;
  KKObjectBase* (*methodBoundSelf)(KKObjectBase* method) = nullptr;
  // Calls a byte-code method with counted copies of the arguments.
  void (*methodCallByteCode)(CInstance* self, CInstance* other, RValue* result, KKObjectBase* method,
                             int argc, RValue* args) = nullptr;
  // Whether the script table has an entry at index (id − 100000).
  bool (*scriptExists)(int32_t index) = nullptr;
  // The static object of script index, created when missing; null when the
  // script table and the code list know no such index.
  KKObjectBase* (*scriptStaticObject)(int32_t index) = nullptr;
  // Object creation (Method_Create, RValue_NewStruct, RValue_NewMethodObject).
  void (*methodCreate)(RValue* out, TQL_CompiledFunction function, KKObjectBase* boundSelf) = nullptr;
  void (*newStruct)(RValue* out) = nullptr;
  void (*newMethodObject)(RValue* out) = nullptr;
  // Number conversion of a target or function value (strings by their
  // numeric text); reports its own errors.
  int32_t (*asInt32)(const RValue* v) = nullptr;
};

struct WithTargetHooks {
  // Active instances of the running room, in list order.
  void (*roomInstances)(std::vector<KKObjectBase*>* out) = nullptr;
  // False when no object has that index. Otherwise appends, in gather order,
  // the active instances of the object's recursive instance list, then those
  // of the pending object-change and activation lists whose object is the
  // object or a descendant (an instance may appear more than once).
  bool (*objectInstances)(int32_t objectIndex, std::vector<KKObjectBase*>* out) = nullptr;
  // The active instance with that id, or null.
  KKObjectBase* (*instanceById)(int32_t id) = nullptr;
};

ScriptObjectHooks& Script_ObjectHooks();
WithTargetHooks& Script_WithTargetHooks();
// Empties the static-object cache (game restart).
void Script_ClearStaticObjectCache();
