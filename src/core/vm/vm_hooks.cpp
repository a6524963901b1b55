// Joins the interpreter to the rest of the runtime: code objects, scripts,
// method values and script exceptions reach byte code through these.
#include "core/code/builtin_variables.h"
#include "core/code/code.h"
#include "core/objects/method_value.h"
#include "core/code/script.h"
#include "core/code/variables.h"
#include "core/code/variable_names.h"
#include "core/vm/vm_exec.h"

namespace {

VMCode* CodeOf(CCode* code) {
  return code && code->byteCode && code->byteCode->size > 0 ? &code->vm : nullptr;
}

VMCode* ScriptCode(int32_t index) {
  CScript* script = Script_Get(index);
  return script ? CodeOf(script->GetCode()) : nullptr;
}

VMCode* MethodCode(KKObjectBase* method) {
  if (!method || !method->IsMethod()) return nullptr;
  CScript* script = static_cast<CScriptRef*>(method)->script;
  return script ? CodeOf(script->GetCode()) : nullptr;
}

void RunCode(CCode* code, CInstance* self, CInstance* other, RValue* result, RValue* args, int32_t argc) {
  VM_Execute(CodeOf(code), AsObject(self), AsObject(other), result, nullptr, argc, args);
}

// A byte-code method runs with a locals object whose enclosing scope is the
// method's scope (the function's closure), unless its code needs none.
void RunMethod(KKObjectBase* self, CInstance* other, RValue* result, CScriptRef* method, int32_t argc,
               RValue* args) {
  VMCode* code = MethodCode(method);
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

int32_t BuiltinCount() {
  return Variable_BuiltIn_Count();
}

bool GetBuiltin(KKObjectBase* self, int32_t id, int32_t index, RValue* out) {
  return Variable_BuiltIn_Get(AsInstance(self), id, index, out);
}

bool SetBuiltin(KKObjectBase* self, int32_t id, int32_t index, const RValue* value) {
  const BuiltinVariableEntry* entry = Variable_BuiltIn_Entry(id);
  if (!entry || !entry->canSet || !entry->setter) return false;
  RValue copy = *value;
  return entry->setter(AsInstance(self), index, &copy);
}

const char* VariableName(int32_t scope, int32_t id) {
  if (id >= 0 && id < 10000 && scope != -7) return Variable_BuiltIn_GetName(id);
  const char* name = Code_Variable_GetName(id);
  return name ? name : "<unknown variable>";
}

// Variable access falls back to the static object of the code the
// innermost context runs; it is read, never made here.
KKObjectBase* ContextStaticObject() {
  const VMExecContext* context = VM_GetState().innermost;
  VMCode* code = context ? context->code : nullptr;
  if (!code) return nullptr;
  return code->staticObjectSlot ? *code->staticObjectSlot : code->staticObject;
}

bool Unwinding() {
  return Exception_State().unwinding;
}

}  // namespace

void VM_InstallHooks() {
  VM_InstallExceptionHooks();
  Code_RunHooks().runByteCode = RunCode;
  MethodRuntimeHooks& methods = Method_RuntimeHooks();
  methods.runByteCode = RunMethod;
  methods.unwinding = Unwinding;
  VMRuntimeHooks& hooks = VM_Hooks();
  VariableInterpreterHooks& variables = Variable_InterpreterHooks();
  variables.contextSelf = []() -> KKObjectBase* {
    const VMExecContext* context = VM_GetState().innermost;
    return context ? context->self : nullptr;
  };
  variables.contextStaticObject = ContextStaticObject;
  hooks.scriptCode = ScriptCode;
  hooks.methodCode = MethodCode;
  VM_CodeLookupChanged();
  hooks.builtinVariableCount = BuiltinCount;
  hooks.getBuiltinVariable = GetBuiltin;
  hooks.setBuiltinVariable = SetBuiltin;
  hooks.argumentIds = [](int32_t* argument, int32_t* argument0) {
    *argument = Variable_BuiltIn_Find("argument");
    *argument0 = Variable_BuiltIn_Find("argument0");
  };
  if (!hooks.variableName) hooks.variableName = VariableName;
}
