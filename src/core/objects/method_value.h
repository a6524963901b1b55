#pragma once
// Method values: callable objects standing for a compiled script function, a
// byte-code function or a C builtin, optionally bound to a self object.
// Function objects (C callbacks such as a prototype's "toString") are the same
// class.
#include <cstdint>

#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/objects/object_base.h"

struct CScript;
struct CScriptRef;

using HasInstanceFn = int32_t (*)(CScriptRef* function, const RValue* value);
using ConstructFn = void (*)(RValue* result, CScriptRef* function, int32_t argc, RValue* args);

struct CScriptRef : KKObjectBase {
  CScript* script = nullptr;
  TQL_BuiltinFunction builtinEntry = nullptr;
  TQL_CompiledFunction compiledEntry = nullptr;
  RValue scope;      // enclosing scope of a byte-code function (binds when an object)
  RValue boundSelf;  // binds only when its kind is object
  KKObjectBase* staticObject = nullptr;
  HasInstanceFn hasInstance = nullptr;
  ConstructFn construct = nullptr;
  const char* name = nullptr;

  CScriptRef(int32_t slotHint, int32_t defaultSlotKind);
  bool MarkChildren(uint32_t* bitmap, int32_t bitCount) override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;

  // The bound self object, or null when unbound (inline: every method call
  // from byte code asks, more than once).
  KKObjectBase* BoundSelf() const {
    return (boundSelf.kind & RVALUE_KIND_MASK) == VALUE_OBJECT ? boundSelf.obj : nullptr;
  }
};

// The shared prototype of every method value ("[[Method]]", kind 29), made on
// first use and kept alive by the keep-alive container. Both names are used.
KKObjectBase* MethodPrototype_Get();
inline KKObjectBase* Method_GetPrototype() {
  return MethodPrototype_Get();
}

// A method value for a compiled function, bound to boundSelf when not null.
CScriptRef* Method_New(TQL_CompiledFunction function, KKObjectBase* boundSelf);
// out (holding nothing) becomes an object value holding a new method.
void Method_CreateValue(RValue* out, TQL_CompiledFunction function, KKObjectBase* boundSelf);

// A Function object wrapping a C builtin.
CScriptRef* JS_CreateBuiltinFunction(TQL_BuiltinFunction function, int32_t argc, bool constructible);

// Calls the method; 2 when a byte-code exception handler is being searched,
// else 0.
int32_t Method_CallValues(CInstance* self, CInstance* other, RValue* result, CScriptRef* method, int32_t argc,
                          RValue* args);
// 1 (nothing called) when value is not an object value holding a method.
int32_t Method_TryCall(CInstance* self, CInstance* other, RValue* result, const RValue* value, int32_t argc,
                       RValue* args);
int32_t Method_TryCallSelf(CInstance* self, RValue* result, const RValue* value, int32_t argc, RValue* args);

// True for a method value, and for a number-like value or script ref naming
// an existing builtin or script.
bool Value_IsCallable(const RValue* value);
// The method held by an object value, or null.
inline CScriptRef* Value_GetMethod(const RValue* value) {
  if (value->kind != VALUE_OBJECT || !value->obj || !value->obj->IsMethod()) return nullptr;
  return static_cast<CScriptRef*>(value->obj);
}

// The method value that the `method` builtin makes for a function index
// (builtin below the builtin count, script at 100000 and up), bound to
// selfValue when it holds an object; undefined when the index names nothing.
void Method_CreateForFunction(RValue* result, const RValue* selfValue, int32_t functionIndex);

KKObjectBase* Locals_Create(int32_t count);
void Arguments_Create(RValue* result, CScriptRef* callee, int32_t argc, RValue* args, bool omitCallee);
int32_t Function_HasInstance(CScriptRef* function, const RValue* value);

// The builtin behind the method prototype's "toString".
void ScriptFunction_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
