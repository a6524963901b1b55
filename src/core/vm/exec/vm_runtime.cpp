// What the interpreter reads of the rest of the runtime: code objects,
// scripts, method values and builtin variables reach byte code through these.
#include "core/code/builtin_variables.h"
#include "core/code/code.h"
#include "core/code/script.h"
#include "core/objects/method_value.h"
#include "core/vm/exec/vm_exec.h"

constinit uint32_t g_VMCodeGeneration = 1;
constinit VMStringTable g_VMGameStrings;

namespace {

VMCode* CodeOf(CCode* code) {
  return code && code->byteCode && code->byteCode->size > 0 ? &code->vm : nullptr;
}

}  // namespace

VMCode* VM_ScriptCode(int32_t index) {
  CScript* script = Script_Get(index);
  return script ? CodeOf(script->GetCode()) : nullptr;
}

VMCode* VM_MethodCode(KKObjectBase* method) {
  if (!method || !method->IsMethod()) return nullptr;
  CScript* script = static_cast<CScriptRef*>(method)->script;
  return script ? CodeOf(script->GetCode()) : nullptr;
}

void VM_RunCode(CCode* code, CInstance* self, CInstance* other, RValue* result, RValue* args, int32_t argc) {
  VM_Execute(CodeOf(code), AsObject(self), AsObject(other), result, nullptr, argc, args);
}

// The method's code runs with a locals object whose enclosing scope is the
// method's scope (the function's closure), unless its code needs none.
void VM_RunMethod(KKObjectBase* self, CInstance* other, RValue* result, CScriptRef* method, int32_t argc,
                  RValue* args) {
  VMCode* code = VM_MethodCode(method);
  if (!code) return;
  KKObjectBase* locals = nullptr;
  if (!(code->flags & VM_CODE_FLAG_NO_LOCALS)) {
    locals = VM_NewLocals(VM_GetState().maxLocals);
    locals->poolPrev = RValue_GetObject(&method->scope);
  }
  struct LocalsGuard {
    KKObjectBase* locals;
    ~LocalsGuard() {
      if (locals) VM_FreeLocals(locals);
    }
  } guard{locals};
  VM_Execute(code, self, AsObject(other), result, locals, argc, args);
}

bool VM_SetBuiltinVariable(KKObjectBase* self, int32_t id, int32_t index, const RValue* value) {
  const BuiltinVariableEntry* entry = Variable_BuiltIn_Entry(id);
  if (!entry || !entry->canSet || !entry->setter) return false;
  RValue copy = *value;
  return entry->setter(AsInstance(self), index, &copy);
}

KKObjectBase* VM_ContextSelf() {
  const VMExecContext* context = VM_GetState().innermost;
  return context ? context->self : nullptr;
}

// Variable access falls back to the static object of the code the
// innermost context runs.
KKObjectBase* VM_ContextStaticObject() {
  const VMExecContext* context = VM_GetState().innermost;
  VMCode* code = context ? context->code : nullptr;
  if (!code) return nullptr;
  return code->staticObjectSlot ? *code->staticObjectSlot : code->staticObject;
}
