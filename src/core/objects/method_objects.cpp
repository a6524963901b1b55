// The objects around a call: method values made for function indices, the
// locals and arguments objects of byte-code calls, and instanceof.
#include <algorithm>

#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/gc/gc_roots.h"
#include "core/objects/method_value.h"
#include "core/objects/object_protocol.h"
#include "core/objects/struct_pool.h"

namespace {

bool IsNumberLike(uint32_t kind) {
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

bool ScriptExists(int32_t index) {
  return Script_Get(index) != nullptr;
}

int32_t FunctionIndexOf(const RValue* value) {
  switch (value->kind & RVALUE_KIND_MASK) {
    case VALUE_INT32:
    case VALUE_REF:
      return value->i32;
    case VALUE_INT64:
      return static_cast<int32_t>(value->i64);
    default: {
      double d = value->real;
      return d > -2147483649.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : INT32_MIN;
    }
  }
}

}  // namespace

bool Value_IsCallable(const RValue* value) {
  if (value->kind == VALUE_OBJECT) return Value_GetMethod(value) != nullptr;
  uint32_t kind = value->kind & RVALUE_KIND_MASK;
  bool scriptRef = kind == VALUE_REF && static_cast<uint32_t>(value->i64 >> 32) == REF_SCRIPT;
  if (!IsNumberLike(kind) && !scriptRef) return false;
  int32_t n = FunctionIndexOf(value);
  if (n >= 0 && n < g_BuiltinCount) return true;
  return n > FUNCTION_ID_SCRIPT_BASE - 1 && ScriptExists(n - FUNCTION_ID_SCRIPT_BASE);
}

void Method_CreateForFunction(RValue* result, const RValue* selfValue, int32_t functionIndex) {
  RValue_AssignUndefined(result);
  CScriptRef* m = nullptr;
  if (functionIndex >= 0 && functionIndex < g_BuiltinCount) {
    m = new CScriptRef(0, VALUE_UNSET);
    m->builtinEntry = g_BuiltinFunctions[functionIndex].function;
    m->name = g_BuiltinFunctions[functionIndex].name;
    // The declared count is the method's length: calls pad to it.
    if (g_BuiltinFunctions[functionIndex].argumentCount >= 0)
      m->AddReal("length", g_BuiltinFunctions[functionIndex].argumentCount, 0);
  } else if (functionIndex >= FUNCTION_ID_SCRIPT_BASE) {
    m = new CScriptRef(0, VALUE_UNSET);
    if (!Script_BindMethod(m, functionIndex - FUNCTION_ID_SCRIPT_BASE)) {
      delete m;
      return;
    }
  }
  if (!m) return;
  if (KKObjectBase* self = RValue_GetObject(selfValue)) {
    RValue_SetObject(&m->boundSelf, self);
    GC_WriteBarrier(m, self);
  }
  RValue_SetObject(result, m);
}

KKObjectBase* Locals_Create(int32_t count) {
  KKObjectBase* locals = GC_AllocObject(count, VALUE_UNSET, OBJECT_KIND_STRUCT);
  locals->className = "Locals";
  locals->poolPrev = nullptr;
  return locals;
}

void Arguments_Create(RValue* result, CScriptRef* callee, int32_t argc, RValue* args, bool omitCallee) {
  KKObjectBase* arguments = Struct_New(result);
  arguments->prototype = ObjectPrototype_Get();
  GCRootGuard root(arguments);
  arguments->flags |= OBJECT_FLAG_EXTENSIBLE;
  arguments->className = "Arguments";
  arguments->getOwnProperty = Arguments_GetOwnProperty;
  arguments->AddReal("length", argc, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
  int32_t declared = 0;
  if (RValue* length = KKObjectBase_FindInChain(callee, Code_Variable_FindAllocSlot("length"))) {
    if ((length->kind & RVALUE_KIND_MASK) == VALUE_REAL) declared = static_cast<int32_t>(length->real);
  }
  KKObjectBase* elements = GC_AllocObject(std::max(declared, argc), VALUE_UNDEFINED, OBJECT_KIND_STRUCT);
  RValue_SetObject(arguments->GetVarSlot(1), elements);
  GC_WriteBarrier(arguments, elements);
  for (int32_t i = argc - 1; i >= 0; --i) {
    RValue* slot = elements->GetVarSlot(i);
    GCRootGuard elementRoot(elements);
    RValue_CopyAssign(slot, &args[i]);
    slot->flags = RVALUE_FLAG_ALL_ATTRIBUTES;
  }
  if (omitCallee) return;
  RValue calleeValue;
  RValue_SetObject(&calleeValue, callee);
  calleeValue.flags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
  for (KKObjectBase* o = arguments; o; o = o->prototype) {
    if (o->putValue) {
      o->putValue(arguments, "callee", &calleeValue, false);
      return;
    }
  }
  KKObjectBase_AddValue(arguments, "callee", &calleeValue, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
}

int32_t Function_HasInstance(CScriptRef* function, const RValue* value) {
  KKObjectBase* object = RValue_GetObject(value);
  if (!object) return 0;
  RValue* protoSlot = KKObjectBase_FindVarRef(function, 0);
  KKObjectBase* proto = protoSlot ? RValue_GetObject(protoSlot) : nullptr;
  if (!proto) return 2;
  for (KKObjectBase* o = object->prototype; o; o = o->prototype) {
    if (o == proto) return 1;
  }
  return 0;
}
