// Calls from byte code: builtins, byte-code scripts, extension functions and
// method values, and the returns ret and exit.
//
// The n arguments lie on top of the stack, the first at the lowest address.
// Invariant: a call leaves exactly one 16-byte value where its arguments
// were (the slot at the end of the argument area), however it returns.
#include "core/code/builtin_table.h"
#include "core/code/host_hooks.h"
#include "core/code/script_interface.h"
#include "core/code/variable_names.h"
#include "core/errors/debug_counters.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/values/conversions.h"
#include "core/vm/exec/vm_method_call.h"
#include "core/vm/frames/vm_frames_inline.h"
#include "core/vm/instructions/vm_instructions.h"

namespace {

// Restores the current builtin and pops the stack-trace frame on every way
// out of a builtin call.
class BuiltinCallScope {
 public:
  BuiltinCallScope(BuiltinFunctionEntry* entry, const RValue* args)
      : saved_(g_CurrentBuiltin), savedArgs_(VM_GetState().builtinArgs) {
    g_CurrentBuiltin = entry;
    VM_GetState().builtinArgs = args;
    StackTraceFrame_Push(&frame_, entry->name, -1);
  }
  ~BuiltinCallScope() {
    StackTraceFrame_Pop(&frame_);
    VM_GetState().builtinArgs = savedArgs_;
    g_CurrentBuiltin = saved_;
  }
  BuiltinCallScope(const BuiltinCallScope&) = delete;
  BuiltinCallScope& operator=(const BuiltinCallScope&) = delete;

 private:
  BuiltinFunctionEntry* saved_;
  const RValue* savedArgs_;
  StackTraceFrame frame_;
};

// Leaves result in the last of the n slots at args; returns that slot.
uint8_t* PlaceResult(RValue* args, int32_t n, RValue* result) {
  uint8_t* slot = reinterpret_cast<uint8_t*>(args + n) - 16;
  std::memcpy(slot, static_cast<void*>(result), sizeof(RValue));
  RValue_ConstructUnset(result);
  return slot;
}

uint8_t* CallBuiltin(int32_t index, int32_t n, uint8_t* sp, VMExecContext* ctx, bool releaseAll) {
  auto* args = reinterpret_cast<RValue*>(sp);
  RValue result(RValue::EmptyKind{VALUE_UNDEFINED});
  if (index < 0 || index >= g_BuiltinCount) {
    VM_Error(ctx, "DoCall :: Execution Engine type error");
    return sp;
  }
  {
    BuiltinFunctionEntry& entry = g_BuiltinFunctions[index];
    BuiltinCallScope scope(&entry, args);
    ProfilerScope section(0, index);
    try {
      Code_Function_CallWith(entry.function, entry.argumentCount, result, AsInstance(ctx->self),
                             AsInstance(ctx->other), n, args);
    } catch (...) {
      // The arguments stay on the stack: the unwinding finds the frame's
      // stack by them.
      VM_GetState().thrownArgs = args;
      throw;
    }
  }
  if (Exception_State().unwinding) return sp;
  for (int32_t i = 0; i < n; ++i) {
    if (releaseAll) {
      RValue_AssignUndefined(&args[i]);
    } else {
      RValue_Release(&args[i]);
    }
  }
  return PlaceResult(args, n, &result);
}

uint8_t* CallExtension(int32_t id, int32_t n, uint8_t* sp, VMExecContext* ctx) {
  auto* args = reinterpret_cast<RValue*>(sp);
  RValue result(RValue::EmptyKind{VALUE_UNDEFINED});
  if (auto call = Host_Hooks().extensionCall)
    call(AsInstance(ctx->self), AsInstance(ctx->other), id, n, args, &result);
  for (int32_t i = 0; i < n; ++i) RValue_AssignUndefined(&args[i]);
  return PlaceResult(args, n, &result);
}

// call.i with the function id m.
uint8_t* CallById(int32_t m, int32_t n, uint8_t* sp, VMExecContext* ctx) {
  if (m < FUNCTION_ID_SCRIPT_BASE) return CallBuiltin(m, n, sp, ctx, true);
  if (m == FUNCTION_ID_EXTENSION_BASE - 1) {
    // The lowest slot holds the function id; the others are the arguments.
    auto* args = reinterpret_cast<RValue*>(sp);
    const int32_t id = RValue_AsInt32(&args[0]);
    RValue_Release(&args[0]);
    std::memmove(sp, sp + 16, static_cast<size_t>(16) * (n - 1));
    uint8_t* moved = sp + 16;
    return VM_CallScriptById(id, n - 1, moved, ctx);
  }
  if (m <= FUNCTION_ID_EXTENSION_BASE) return VM_CallScriptById(m, n, sp, ctx);
  return CallExtension(m, n, sp, ctx);
}

// The self a method call runs with: a bound method's self, else the target.
KKObjectBase* MethodSelf(CScriptRef* method, const RValue* target, VMExecContext* ctx) {
  if (KKObjectBase* bound = method->BoundSelf()) return bound;
  switch (target->Kind()) {
    case VALUE_OBJECT:
    case VALUE_PTR:
      return static_cast<KKObjectBase*>(target->ptr);
    default:
      return ctx->self;
  }
}

// A function value made callable: a method value, or a number naming a
// builtin or a script (made into a method value).
CScriptRef* ResolveMethod(RValue* function) {
  switch (function->Kind()) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
      const int32_t id = RValue_AsInt32(function);
      RValue made(RValue::EmptyKind{VALUE_UNDEFINED});
      RValue undefinedSelf(RValue::EmptyKind{VALUE_UNDEFINED});
      Method_CreateForFunction(&made, &undefinedSelf, id);
      if (!Value_GetMethod(&made)) {
        Error_Report("attempting to call invalid function with script index %d", id);
        return nullptr;
      }
      *function = std::move(made);
      return Value_GetMethod(function);
    }
    case VALUE_OBJECT:
      if (CScriptRef* method = Value_GetMethod(function)) return method;
      Error_Report("Invalid callv target #2");
      return nullptr;
    case VALUE_UNSET:
      VM_ReferenceError("Invalid callv target");
      return nullptr;
    default:
      if (!VM_GetState().badRefsTolerated) Error_Report("Invalid callv target #2");
      return nullptr;
  }
}

// A member found by an id taken for its name once (an id names one variable
// for the whole run); never made where it is missing.
class MemberIdOnce {
 public:
  explicit constexpr MemberIdOnce(const char* name) : name_(name) {}
  RValue* Find(KKObjectBase* object) {
    if (id_ < 0) id_ = Code_Variable_FindAllocSlot(name_);
    return object->slots ? object->GetVarSlot(id_) : KKObjectBase_FindVarRef(object, id_);
  }

 private:
  const char* name_;
  int32_t id_ = -1;
};

// At namespace scope: a function's static would test its guard on every call.
constinit MemberIdOnce g_boundArgs("[[BoundArgs]]"), g_lengthMember("length");

// Inserts a bound method's "[[BoundArgs]]" values before the arguments at
// sp and extends them with undefined values to the method's "length";
// returns the new stack pointer, *n the new count.
uint8_t* PrepareMethodArguments(CScriptRef* method, int32_t* n, uint8_t* sp, VMExecContext* ctx) {
  MemberIdOnce& boundArgs = g_boundArgs;
  MemberIdOnce& lengthMember = g_lengthMember;
  const RValue* bound = method->BoundSelf() ? boundArgs.Find(method) : nullptr;
  const int32_t k = bound && bound->Kind() == VALUE_ARRAY && bound->array ? bound->array->length : 0;
  const RValue* length = lengthMember.Find(method);
  const int32_t declared = length && length->Kind() == VALUE_REAL ? Real_Trunc32(length->real) : 0;
  const int32_t total = k + *n;
  const int32_t extra = declared > total ? declared - total : 0;
  if (k == 0 && extra == 0) return sp;
  while (sp - ctx->stackBlock < 16 * int64_t{k + extra} + kVMStackReserve) sp = VM_GrowStack(sp, ctx);
  uint8_t* moved = sp - 16 * (k + extra);
  std::memmove(moved + 16 * k, sp, static_cast<size_t>(16) * *n);
  auto* args = reinterpret_cast<RValue*>(moved);
  for (int32_t i = 0; i < k; ++i) RValue_CopyInto(&args[i], &bound->array->items[i]);
  for (int32_t i = total; i < total + extra; ++i) RValue_ConstructUndefined(&args[i]);
  *n = total + extra;
  return moved;
}

uint8_t* CallMethodValue(int32_t n, uint8_t* sp, VMExecContext* ctx) {
  RValue function, target;
  VM_MoveValueBits(&function, sp);
  VM_MoveValueBits(&target, sp + 16);
  RValue_ConstructUndefined(VM_Value(sp));
  RValue_ConstructUndefined(VM_Value(sp + 16));
  sp += 32;
  auto* args = reinterpret_cast<RValue*>(sp);
  CScriptRef* method = ResolveMethod(&function);
  if (!method) return sp;
  KKObjectBase* self = MethodSelf(method, &target, ctx);
  VMCode* code = method->script ? VM_MethodCode(method) : nullptr;
  if (code) {
    sp = PrepareMethodArguments(method, &n, sp, ctx);
    KKObjectBase* locals = nullptr;
    if (!(code->flags & VM_CODE_FLAG_NO_LOCALS)) {
      locals = VM_NewLocals(VM_GetState().maxLocals);
      if (KKObjectBase* scope = RValue_GetObject(&method->scope)) locals->poolPrev = scope;
    }
    // Without a locals object of its own nothing needs freeing on any way
    // out: a plain call enters at once.
    if (!locals && VM_CallIsPlain(code))
      return vm_frames::EnterFrame(code, n, sp, ctx, nullptr, self, ctx->pc);
    // The context's self stays the caller's until the frame record keeps it
    // (for the return); a refused call leaves it so.
    uint8_t* frame;
    try {
      frame = VM_CallScriptInline(code, n, sp, ctx, locals, self);
    } catch (...) {
      if (locals) VM_FreeLocals(locals);
      throw;
    }
    if (frame == sp) {  // stopped by a quiet error
      if (locals) VM_FreeLocals(locals);
      return sp;
    }
    if (locals && !(code->flags & VM_CODE_FLAG_KEEP_LOCALS)) ctx->localsGiven = 0;
    return frame;
  }
  if (!method->builtinEntry && !method->compiledEntry && !method->script) {
    Error_Report("Invalid callv target #1");
    return sp;
  }
  RValue result(RValue::EmptyKind{VALUE_UNDEFINED});
  Method_CallValues(AsInstance(self), AsInstance(ctx->other), &result, method, n, args);
  if (Exception_State().unwinding) return sp;
  for (int32_t i = 0; i < n; ++i) RValue_AssignUndefined(&args[i]);
  return PlaceResult(args, n, &result);
}

}  // namespace

bool VM_FillMethodCallCache(VMMethodCallCache* cache, CScriptRef* method) {
  if (method->slots) return false;
  cache->method = method;
  cache->script = method->script;
  cache->code = method->script ? VM_MethodCode(method) : nullptr;
  cache->generation = VM_CodeGeneration();
  cache->releases = MemberMap_SlotReleases();
  cache->variables = method->variables;
  cache->count = method->variables ? MemberMap_Count(method->variables) : 0;
  cache->length = g_lengthMember.Find(method);
  cache->boundArgs = g_boundArgs.Find(method);
  return true;
}

VM_HANDLER(DoCall) {
  const int32_t n = static_cast<int32_t>(word & 0xFFFF);
  const uint32_t t = VM_Type1(word);
  if (t == VM_TYPE_INT && (VM_Opcode(word) & VM_OPCODE_EXTRA))
    return CallById(VM_Load<int32_t>(extra), n, sp, ctx);
  if (t == VM_TYPE_VAR) return CallMethodValue(n, sp, ctx);
  VM_Error(ctx, "DoCall :: Execution Engine type error");
  return sp;
}

VM_HANDLER(DoCallBuiltin) {
  return CallBuiltin(VM_Load<int32_t>(extra), static_cast<int32_t>(word & 0xFFFF), sp, ctx, false);
}

VM_HANDLER(DoCallScript) {
  return VM_CallScriptById(VM_Load<int32_t>(extra), static_cast<int32_t>(word & 0xFFFF), sp, ctx);
}

// ---- returns --------------------------------------------------------------

VM_HANDLER(DoRet) {
  (void)extra;
  const uint32_t t = (word >> 16) & 0xFF;
  // A typed return value becomes a whole value: the caller always receives
  // one 16-byte value.
  if (t == VM_TYPE_VAR && !VM_InOutermostFrame(ctx)) return VM_ReturnFromFrame(sp, ctx);
  RValue value;
  if (t == VM_TYPE_VAR) {
    std::memcpy(static_cast<void*>(&value), sp, sizeof(RValue));
    sp += 16;
  } else if (t == VM_TYPE_ERROR) {
    RValue_ConstructUndefined(&value);
  } else if (t <= VM_TYPE_STRING) {
    VM_TypedToValue(t, sp, &value, true);
    sp += VM_StackSize(t);
  } else {
    RValue_ConstructUndefined(&value);
  }
  if (VM_InOutermostFrame(ctx)) {
    sp -= 16;
    std::memcpy(sp, static_cast<void*>(&value), sizeof(RValue));
    RValue_ConstructUnset(&value);
    ctx->pc = ctx->buffer->size;
    return sp;
  }
  uint8_t* top = VM_PopFrame(sp, ctx) - 16;
  std::memcpy(top, static_cast<void*>(&value), sizeof(RValue));
  RValue_ConstructUnset(&value);
  return top;
}

VM_HANDLER(DoExit) {
  (void)word;
  (void)extra;
  if (VM_InOutermostFrame(ctx)) {
    ctx->pc = ctx->buffer->size;
    return sp;
  }
  uint8_t* top = VM_PopFrame(sp, ctx) - 16;
  RValue_ConstructUndefined(VM_Value(top));
  return top;
}
