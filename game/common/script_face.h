#pragma once
// The C++ face of the compiled-script interface for the game's code: short,
// readable helpers over RValue, Builtin_Call, the array element access, the
// epsilon comparison and the global object. Every game folder writes its
// scripts with these, so that they read as what they compute and still go
// through the runtime's own rules (errors, write-through arrays, the
// comparison epsilon, the collector's barrier).
//
// A script body looks like this:
//
//   TQL_BUILTIN(sqrt);
//   TQL_GLOBAL(animTempV);
//
//   TQL_SCRIPT(tql_Script_length) {
//     ScriptFrame frame("tql_Script_length");
//     const RValue& v = tql::Arg(argc, args, 0);
//     double s = tql::ElementReal(v, 0) * tql::ElementReal(v, 0) + ...;
//     tql::AssignValue(result, tql::CallBuiltin(builtin_sqrt, {RValue(s)}));
//     return result;
//   }
//   TQL_REGISTER_CODE(tql_Script_length);
//
// The frame and root guards are the core's own: ScriptFrame keeps the
// script on the stack trace for its whole body, GCRootGuard names the
// holder of references made while it lives.
//
// Names of builtins and globals are resolved by the game data loader
// (TQL_REGISTER_FUNCTION and TQL_REGISTER_VARIABLE under the macros), so a
// builtin that a later subsystem brings is found by name the day it lands.
#include <cstdint>
#include <initializer_list>

#include "core/code/builtin_table.h"
#include "core/code/code_descriptor.h"
#include "core/code/script_interface.h"
#include "core/code/variables.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "core/values/operators.h"
#include "core/values/value.h"
#include "core/values/value_compare.h"

// The signature of every compiled script, global script and event.
// A body need not read all of them.
#define TQL_SCRIPT(function)                                                                            \
  RValue& function([[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, RValue& result, \
                   [[maybe_unused]] int argc, [[maybe_unused]] RValue** args)

// A builtin the code calls, resolved by name at load: builtin_<id>. Each
// unit keeps its own record (an unnamed namespace), registered for the
// loader to fill.
#define TQL_BUILTIN_NAMED(id, text)    \
  namespace {                          \
  CompiledCodeRef builtin_##id{text};  \
  TQL_REGISTER_FUNCTION(builtin_##id); \
  }                                    \
  static_assert(true, "")
#define TQL_BUILTIN(name) TQL_BUILTIN_NAMED(name, #name)
// A global variable (or struct member name) the code reads or writes: global_<name>.
#define TQL_GLOBAL(name)                \
  namespace {                           \
  CompiledCodeRef global_##name{#name}; \
  TQL_REGISTER_VARIABLE(global_##name); \
  }                                     \
  static_assert(true, "")

namespace tql {

// ---- Arguments and numbers ------------------------------------------------

// Argument i, or the undefined value when the caller passed fewer.
inline const RValue& Arg(int argc, RValue** args, int i) {
  return Script_Arg(argc, args, i);
}
// An optional argument counts as absent when it is undefined.
inline bool IsAbsent(const RValue& v) {
  return v.Kind() == VALUE_UNDEFINED || v.Kind() == VALUE_UNSET;
}
inline bool IsArray(const RValue& v) {
  return v.Kind() == VALUE_ARRAY && v.array;
}
// A value as a double, with the runtime's conversion errors.
inline double Real(const RValue& v) {
  return RValue_AsReal_Inline(&v);
}
// Unary minus of compiled code: converts, then flips the sign (0 gives -0).
inline double Negate(const RValue& v) {
  return -Real(v);
}

// ---- Array elements -------------------------------------------------------

// Element i for reading: "trying to index variable that is not an array" or
// "index out of bounds request %d maximum size is %d" otherwise.
inline const RValue& Element(const RValue& array, int32_t i) {
  const RValue* e = RValue_ArrayElement(const_cast<RValue*>(&array), i);
  return e ? *e : RValue_Undefined;  // null only when a suppressed report returned
}
inline double ElementReal(const RValue& array, int32_t i) {
  return Real(Element(array, i));
}

// a[i] = value: a target that is no array becomes a new array; an array
// receives the value in its own record, so every holder sees it.
inline void SetElement(RValue& target, int32_t i, const RValue& value) {
  RValue* slot = Array_GetElementForWrite(&target, i);
  if (!slot) return;  // the runtime has reported why
  GCRootGuard holder(target.array->thing);
  RValue_Assign(slot, &value);
}
inline void SetElement(RValue& target, int32_t i, double value) {
  RValue v(value);
  SetElement(target, i, v);
}

// ---- Comparison -----------------------------------------------------------

// The runtime's one comparison of reals: equal within the math epsilon.
inline int32_t Compare(double a, double b) {
  return RValue_CompareReals(a, b, Math_Epsilon());
}
inline bool Less(double a, double b) {
  return RValue_RealsLess(a, b, Math_Epsilon());
}
inline bool Greater(double a, double b) {
  return RValue_RealsGreater(a, b, Math_Epsilon());
}
inline bool Equal(double a, double b) {
  return RValue_RealsEqual(a, b, Math_Epsilon());
}
// A value as a condition, with the runtime's conversion.
inline bool Truthy(const RValue& v) {
  return RValue_AsBool(&v);
}

// a + b of compiled code: two texts joined into a new string, numbers added,
// the runtime's error for kinds that do not add.
inline RValue Add(const RValue& a, const RValue& b) {
  RValue sum;
  RValue_Add(&sum, &a, &b);
  return sum;
}
// a == b of compiled code: texts by content, reals within the epsilon; kinds
// that cannot be compared are not equal.
inline bool Equals(const RValue& a, const RValue& b) {
  return RValue_Equal(&a, &b);
}

// ---- Results --------------------------------------------------------------

inline void AssignValue(RValue& out, const RValue& value) {
  RValue_Assign(&out, &value);
}
inline void AssignReal(RValue& out, double value) {
  RValue_AssignReal(&out, value);
}

// ---- Builtins -------------------------------------------------------------

// The error line for a name the game's code uses that the runner does not
// define (damaged or mismatched game code: the game goes on): kind is
// "builtin" or "builtin variable", outcome what the code gets instead.
inline void ReportUnknownName(const char* kind, const char* name, const char* outcome) {
  DebugConsole->Output("%s: error: %s %s is not defined by the runner, %s\n",
                       g_StackTraceHead ? g_StackTraceHead->name : "game", kind, name, outcome);
}

// Calls a builtin resolved by the loader with copies of the values; returns
// its result. A name the runner does not define is reported and gives
// undefined.
inline RValue CallBuiltin(const CompiledCodeRef& builtin, std::initializer_list<RValue> args,
                          CInstance* self = nullptr, CInstance* other = nullptr) {
  RValue result;
  RValue_ConstructUndefined(&result);
  if (builtin.id < 0 || builtin.id >= g_BuiltinCount) {
    ReportUnknownName("builtin", builtin.name, "the call gives undefined");
    return result;
  }
  constexpr int kMaxArgs = 16;
  RValue* pointers[kMaxArgs];
  int argc = 0;
  for (const RValue& a : args) {
    if (argc == kMaxArgs) break;
    pointers[argc++] = const_cast<RValue*>(&a);
  }
  Builtin_Call(self, other, result, argc, builtin.id, pointers);
  return result;
}

// The same over values the caller holds, passed as they are (no copies):
// for a reader's inner loop, which calls a few builtins for every line.
inline void CallBuiltinOn(const CompiledCodeRef& builtin, RValue& result, int argc, RValue** args) {
  if (builtin.id < 0 || builtin.id >= g_BuiltinCount) {
    RValue_AssignUndefined(&result);
    ReportUnknownName("builtin", builtin.name, "the call gives undefined");
    return;
  }
  Builtin_Call(nullptr, nullptr, result, argc, builtin.id, args);
}
}  // namespace tql

TQL_BUILTIN_NAMED(NewTQLArray, "@@NewTQLArray@@");

namespace tql {

// The array literal of compiled code: a new array of the values, in order.
inline RValue NewArray(std::initializer_list<RValue> values) {
  return CallBuiltin(builtin_NewTQLArray, values);
}

// What array_create(n) gives for a size known to be a whole count above 0:
// a new array of n zeros, made without the builtin call.
inline RValue NewZeros(int32_t n) {
  RValue result;
  RValue_ConstructUndefined(&result);
  RValue_NewArray(&result, n);
  return result;
}

// Calls another compiled script directly with copies of the values; returns its result.
inline RValue CallScript(TQL_CompiledFunction script, std::initializer_list<RValue> args,
                         CInstance* self = nullptr, CInstance* other = nullptr) {
  RValue result;
  RValue_ConstructUndefined(&result);
  constexpr int kMaxArgs = 16;
  RValue copies[kMaxArgs];
  RValue* pointers[kMaxArgs];
  int argc = 0;
  for (const RValue& a : args) {
    if (argc == kMaxArgs) break;
    RValue_Assign(&copies[argc], &a);
    pointers[argc] = &copies[argc];
    ++argc;
  }
  script(self, other, result, argc, pointers);
  return result;
}

inline double CallBuiltinReal(const CompiledCodeRef& builtin, std::initializer_list<RValue> args) {
  RValue r = CallBuiltin(builtin, args);
  return Real(r);
}

// ---- Globals --------------------------------------------------------------

// Where a write goes when the report of a missing slot returns (errors
// suppressed): a value that nothing reads.
inline RValue& DiscardSlot() {
  static RValue slot;
  slot.RValue_FreeRef();
  RValue_ConstructUndefined(&slot);
  return slot;
}

// The slot of a global variable on the global object, made when absent.
inline RValue& Global(const CompiledCodeRef& var) {
  KKObjectBase* global = Object_GlobalObject();
  if (!global || var.id < 0) {
    Error_Report("global variable %s is not known to the game data", var.name);
    return DiscardSlot();
  }
  return *Variable_GetOwnSlot(global, var.id);
}
// global = value, the global object standing as the holder of the new reference.
inline void SetGlobal(const CompiledCodeRef& var, const RValue& value) {
  RValue& slot = Global(var);
  GCRootGuard holder(Object_GlobalObject());
  RValue_Assign(&slot, &value);
}
inline void SetGlobal(const CompiledCodeRef& var, double value) {
  RValue v(value);
  SetGlobal(var, v);
}

// The binder pattern of a script file's global script: the global variable
// named like the function receives a method value of it. boundSelf is the
// global object for plain functions, null for constructors.
inline void BindGlobalMethod(const CompiledCodeRef& var, TQL_CompiledFunction function,
                             KKObjectBase* boundSelf) {
  RValue& slot = Global(var);
  GCRootGuard holder(Object_GlobalObject());
  RValue method;
  Method_Create(&method, function, boundSelf);
  RValue_Assign(&slot, &method);
}

// A script's static variable (made undefined when first asked for); the
// script's own record must carry its id.
inline RValue& Static(const CompiledCodeRef& script, const CompiledCodeRef& var) {
  KKObjectBase* statics = Script_GetStaticObject(script.id);
  if (!statics || var.id < 0) {
    Error_Report("%s has no static variables in this game data", script.name);
    return DiscardSlot();
  }
  return *Variable_GetOwnSlot(statics, var.id);
}

}  // namespace tql

// The global script of a script file that holds one function of the same
// name: it binds the function to the global variable of that name, a method
// value whose self is the global object. Needs tql_Script_<name> declared.
#define TQL_SINGLE_BINDER(name)                                                     \
  TQL_GLOBAL(name);                                                                 \
  TQL_SCRIPT(tql_GlobalScript_##name) {                                             \
    ScriptFrame frame("tql_GlobalScript_" #name);                                   \
    tql::BindGlobalMethod(global_##name, tql_Script_##name, Object_GlobalObject()); \
    RValue_AssignUndefined(&result);                                                \
    return result;                                                                  \
  }                                                                                 \
  TQL_REGISTER_CODE(tql_GlobalScript_##name)
