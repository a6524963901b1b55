#include "core/objects/method_value.h"

#include <vector>

#include "core/code/code.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/errors/exceptions.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "core/objects/struct_pool.h"
#include "core/values/js_conversions.h"
#include "core/vm/exec/vm_exec.h"

namespace {

KKObjectBase* g_methodPrototype = nullptr;

void SetBoundSelf(CScriptRef* method, KKObjectBase* self) {
  if (!self) return;
  RValue_SetObject(&method->boundSelf, self);
  GC_WriteBarrier(method, self);
}

}  // namespace

CScriptRef::CScriptRef(int32_t slotHint, int32_t defaultKind) : KKObjectBase(slotHint, defaultKind) {
  objectKind = OBJECT_KIND_METHOD;
  prototype = MethodPrototype_Get();
  GC_RegisterObject(this);
}

bool CScriptRef::MarkChildren(uint32_t* bitmap, int32_t bitCount) {
  KKObjectBase::MarkChildren(bitmap, bitCount);
  if (KKObjectBase* s = RValue_GetObject(&scope)) s->MarkThisOnly(bitmap, bitCount);
  if (KKObjectBase* s = BoundSelf()) s->MarkThisOnly(bitmap, bitCount);
  if (staticObject) staticObject->MarkThisOnly(bitmap, bitCount);
  return true;
}

void CScriptRef::Free() {
  KKObjectBase::Free();
  delete this;
}

void CScriptRef::FreeDeferred(GCDeferredList* list) {
  KKObjectBase::FreeDeferred(list);
  delete this;
}

// The prototype is published before its "toString" Function is made, so the
// Function's own construction finds it instead of building another.
KKObjectBase* MethodPrototype_Get() {
  if (g_methodPrototype) return g_methodPrototype;
  RValue holder;
  KKObjectBase* proto = Struct_New(&holder);
  proto->className = "[[Method]]";
  proto->objectKind = OBJECT_KIND_PROTOTYPE;
  g_methodPrototype = proto;
  CScriptRef* toString = JS_CreateBuiltinFunction(ScriptFunction_ToString, 0, false);
  proto->AddObject("toString", toString, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
  ObjectContainer_Add(proto);
  return proto;
}

void Method_ForgetPrototype() {
  g_methodPrototype = nullptr;
}

CScriptRef* Method_New(TQL_CompiledFunction function, KKObjectBase* boundSelf) {
  CScriptRef* m = new CScriptRef(0, VALUE_UNSET);
  m->compiledEntry = function;
  SetBoundSelf(m, boundSelf);
  return m;
}

// A method of a script function carries the script's static object (made
// here on first need, named after the script) and, for a constructor (the
// top bit of its code index), the constructible flag.
void Method_CreateValue(RValue* out, TQL_CompiledFunction function, KKObjectBase* boundSelf) {
  CScriptRef* m = Method_New(function, boundSelf);
  out->obj = m;
  out->flags = 0;
  out->kind = VALUE_OBJECT;
  CScript* script = function ? Script_FindByFunction(function) : nullptr;
  if (!script) return;
  if (static_cast<uint32_t>(script->codeIndex) & 0x80000000u) m->flags |= OBJECT_FLAG_CONSTRUCTIBLE;
  if (!script->staticObject) {
    script->staticObject = Code_CreateStaticObject();
    script->staticObject->className = script->name;
  }
  m->staticObject = script->staticObject;
  GC_WriteBarrier(m, m->staticObject);
}

CScriptRef* JS_CreateBuiltinFunction(TQL_BuiltinFunction function, int32_t argc, bool constructible) {
  CScriptRef* f = new CScriptRef(0, VALUE_UNSET);
  f->prototype = Object_FunctionPrototype();
  GC_WriteBarrier(f, f->prototype);
  f->flags |= OBJECT_FLAG_EXTENSIBLE;
  if (constructible) f->flags |= OBJECT_FLAG_CONSTRUCTIBLE;
  f->className = "Function";
  f->builtinEntry = function;
  f->hasInstance = Function_HasInstance;
  f->AddReal("length", argc, 0);
  return f;
}

namespace {

int32_t DeclaredLength(CScriptRef* method) {
  static int32_t lengthId = Code_Variable_FindAllocSlot("length");
  RValue* slot = KKObjectBase_FindInChain(method, lengthId);
  if (!slot || (slot->kind & RVALUE_KIND_MASK) != VALUE_REAL) return 0;
  return static_cast<int32_t>(slot->real);
}

// Argument lists up to this long are built on the stack.
constexpr int32_t kArgsOnStack = 16;

// A byte-code function declared with more parameters than it was given sees
// the missing ones as undefined.
void CallByteCode(KKObjectBase* self, CInstance* other, RValue* result, CScriptRef* method, int32_t argc,
                  RValue* args) {
  int32_t declared = DeclaredLength(method);
  if (declared <= argc) {
    VM_RunMethod(self, other, result, method, argc, args);
    return;
  }
  // Short lists stay on the stack: a method call should not cost a heap block.
  RValue onStack[kArgsOnStack];
  std::vector<RValue> onHeap;
  RValue* extended = onStack;
  if (declared > kArgsOnStack) {
    onHeap.resize(static_cast<size_t>(declared));
    extended = onHeap.data();
  }
  for (int32_t i = 0; i < declared; ++i) {
    if (i < argc) {
      extended[i] = args[i];
    } else {
      RValue_ConstructUndefined(&extended[i]);
    }
  }
  VM_RunMethod(self, other, result, method, declared, extended);
}

}  // namespace

int32_t Method_CallValues(CInstance* self, CInstance* other, RValue* result, CScriptRef* method, int32_t argc,
                          RValue* args) {
  KKObjectBase* bound = method->BoundSelf();
  KKObjectBase* effective = bound ? bound : AsObject(self);
  if (method->script) {
    CallByteCode(effective, other, result, method, argc, args);
  } else if (method->builtinEntry) {
    GCRootGuard root(effective);
    Code_Function_CallWith(method->builtinEntry, DeclaredLength(method), *result, AsInstance(effective),
                           other, argc, args);
  } else if (method->compiledEntry) {
    GCRootGuard root(effective);
    RValue* onStack[kArgsOnStack];
    std::vector<RValue*> onHeap;
    RValue** pointers = onStack;
    if (argc > kArgsOnStack) {
      onHeap.resize(static_cast<size_t>(argc));
      pointers = onHeap.data();
    }
    for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
    method->compiledEntry(AsInstance(effective), other, *result, argc, pointers);
  }
  return Exception_State().unwinding ? 2 : 0;
}

int32_t Method_TryCall(CInstance* self, CInstance* other, RValue* result, const RValue* value, int32_t argc,
                       RValue* args) {
  CScriptRef* method = Value_GetMethod(value);
  if (!method) return 1;
  return Method_CallValues(self, other, result, method, argc, args);
}

int32_t Method_TryCallSelf(CInstance* self, RValue* result, const RValue* value, int32_t argc, RValue* args) {
  return Method_TryCall(self, self, result, value, argc, args);
}

// A struct that inherits from a script's static object reaches this through
// the method prototype; it prints as a struct, not as "function".
void ScriptFunction_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  KKObjectBase* object = AsObject(self);
  if (object && !object->IsMethod() && object->objectKind != OBJECT_KIND_PROTOTYPE) {
    Struct_ToString(&result, object);
    return;
  }
  const char* name = nullptr;
  if (object && object->IsMethod()) name = static_cast<CScriptRef*>(object)->name;
  if (!name) {
    RValue_SetString(&result, "function");
    return;
  }
  char* text = String_Concat("function ", name);
  RValue_SetString(&result, text);
  String_Free(text);
}
