// Data movement on the typed stack: constant pushes, dup, popz, and the
// conversions between typed entries and whole values.
#include <algorithm>
#include <cstdio>

#include "core/code/builtin_variables.h"
#include "core/code/variable_names.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/values/conversions.h"
#include "core/values/counted_string.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "core/vm/instructions/vm_instructions.h"

uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* extra, VMExecContext* ctx);

void VM_TypedToValue(uint32_t type, const uint8_t* p, RValue* out, bool keepInt) {
  switch (type) {
    case VM_TYPE_DOUBLE:
      RValue_ConstructFromReal(out, VM_Load<double>(p));
      return;
    case VM_TYPE_FLOAT:
      RValue_ConstructFromReal(out, VM_Load<float>(p));
      return;
    case VM_TYPE_INT:
      if (keepInt) {
        out->i64 = 0;
        out->i32 = VM_Load<int32_t>(p);
        out->flags = 0;
        out->kind = VALUE_INT32;
      } else {
        RValue_ConstructFromReal(out, VM_Load<int32_t>(p));
      }
      return;
    case VM_TYPE_LONG:
      RValue_ConstructFromInt64(out, VM_Load<int64_t>(p));
      return;
    case VM_TYPE_BOOL:
      RValue_ConstructFromBool(out, VM_Load<int32_t>(p) != 0);
      return;
    case VM_TYPE_VAR:
      std::memcpy(static_cast<void*>(out), p, sizeof(RValue));
      return;
    case VM_TYPE_STRING:
    case VM_TYPE_DEBUG_STRING:
      out->str = VM_Load<CountedString*>(p);
      out->flags = 0;
      out->kind = VALUE_STRING;
      return;
    default:
      RValue_ConstructUndefined(out);
      return;
  }
}

void VM_ReleaseTyped(uint32_t type, uint8_t* p) {
  if (type == VM_TYPE_VAR) {
    RValue_Release(VM_Value(p));
  } else if (type == VM_TYPE_STRING || type == VM_TYPE_DEBUG_STRING) {
    CountedString_Release(VM_Load<CountedString*>(p));
  }
}

void VM_ValueToTyped(uint32_t type, RValue* value, uint8_t* p) {
  switch (type) {
    case VM_TYPE_DOUBLE:
      VM_Store<double>(p, RValue_AsReal(value));
      break;
    case VM_TYPE_FLOAT:
      VM_Store<float>(p, static_cast<float>(RValue_AsReal(value)));
      break;
    case VM_TYPE_INT:
      VM_Store<int32_t>(p, RValue_AsInt32(value));
      break;
    case VM_TYPE_LONG:
      VM_Store<int64_t>(p, RValue_AsInt64(value));
      break;
    case VM_TYPE_BOOL:
      VM_Store<int32_t>(p, RValue_AsBool(value) ? 1 : 0);
      break;
    case VM_TYPE_VAR:
      std::memcpy(p, static_cast<void*>(value), sizeof(RValue));
      RValue_ConstructUndefined(value);
      return;
    case VM_TYPE_STRING:
    case VM_TYPE_DEBUG_STRING:
      if (value->Kind() == VALUE_STRING) {
        VM_Store<CountedString*>(p, value->str);
        RValue_ConstructUndefined(value);
        return;
      } else {
        char* text = RValue_ToText(value);
        VM_Store<CountedString*>(p, CountedString_Create(text));
        String_Free(text);
      }
      break;
    default:
      break;
  }
  RValue_Release(value);
  RValue_ConstructUndefined(value);
}

const char* VM_VariableName(int32_t id) {
  const char* name = Code_Variable_GetName(id);
  return name ? name : "<unknown variable>";
}

const char* VM_ScopeName(int32_t scope, char* buffer, int32_t size) {
  switch (scope) {
    case -1:
      return "self";
    case -2:
      return "other";
    case -3:
      return "all";
    case -4:
      return "noone";
    case -5:
      return "global";
    case -6:
      return "builtin";
    case -7:
      return "local";
    case -16:
      return "static";
    default:
      std::snprintf(buffer, static_cast<size_t>(size), "%d", scope);
      return buffer;
  }
}

namespace {

uint8_t* PushString(uint8_t* sp, const char* text) {
  sp -= 8;
  VM_Store<CountedString*>(sp, CountedString_Create(text));
  return sp;
}

}  // namespace

VM_HANDLER(DoPush) {
  switch (VM_Type1(word)) {
    case VM_TYPE_DOUBLE:
    case VM_TYPE_LONG:
      sp -= 8;
      std::memcpy(sp, extra, 8);
      return sp;
    case VM_TYPE_FLOAT:
    case VM_TYPE_INT:
    case VM_TYPE_BOOL:
      sp -= 4;
      std::memcpy(sp, extra, 4);
      return sp;
    case VM_TYPE_ERROR:
      sp -= 4;
      VM_Store<int32_t>(sp, VM_Operand(word));
      return sp;
    case VM_TYPE_STRING: {
      return PushString(sp, VM_GameString(VM_Load<int32_t>(extra)));
    }
    case VM_TYPE_DEBUG_STRING: {
      auto lookup = VM_DebugHooks().programString;
      return PushString(sp, lookup ? lookup(VM_Load<int32_t>(extra)) : nullptr);
    }
    case VM_TYPE_VAR:
      return VM_PushVariable(word, sp, (VM_Opcode(word) & VM_OPCODE_EXTRA) ? extra : nullptr, ctx);
    default:
      return sp;
  }
}

VM_HANDLER(DoPushImmediate) {
  (void)extra;
  (void)ctx;
  sp -= 4;
  VM_Store<int32_t>(sp, VM_Operand(word));
  return sp;
}

VM_HANDLER(DoPushLocal) {
  (void)word;
  const int32_t slot = static_cast<int32_t>(VM_Load<uint32_t>(extra) & 0x7FFFFFF);
  const RValue* member = VM_LocalSlot(ctx->locals, slot);
  if (!member || member->IsUnset()) {
    VM_Error(ctx, "local variable %s(%d) not set before reading it.", VM_VariableName(slot), slot);
    return sp;
  }
  sp -= 16;
  RValue_CopyInto(VM_Value(sp), member);
  return sp;
}

VM_HANDLER(DoPushGlobal) {
  (void)word;
  const int32_t id = static_cast<int32_t>(VM_Load<uint32_t>(extra) & 0x7FFFFFF);
  KKObjectBase* global = Object_GlobalObject();
  RValue* member = global ? KKObjectBase_FindVarRef(global, id) : nullptr;
  if (!member || member->IsUnset()) {
    VM_Error(ctx, "global variable name '%s' index (%d) not set before reading it.", VM_VariableName(id), id);
    return sp;
  }
  sp -= 16;
  RValue_CopyInto(VM_Value(sp), member);
  return sp;
}

VM_HANDLER(DoPushBuiltin) {
  (void)word;
  const int32_t index = VM_Load<int32_t>(extra);
  const int32_t count = Variable_BuiltIn_Count();
  if (index < 0 || index >= count) {
    VM_Error(ctx, "DoPushBuiltin :: variable index is out of range %d max is %d", index, count);
    return sp;
  }
  sp -= 16;
  RValue_ConstructUndefined(VM_Value(sp));
  Variable_BuiltIn_Get(nullptr, index, kNoArrayIndex, VM_Value(sp));
  return sp;
}

namespace {

// Whether the frame holds the top `bytes` bytes that an instruction reads:
// byte code from a data file or the debugger may ask for more.
bool FrameHolds(const uint8_t* sp, int64_t bytes, VMExecContext* ctx) {
  if (bytes <= reinterpret_cast<const uint8_t*>(ctx->frame) - sp) return true;
  VM_Error(ctx, "DoDup :: stack underflow, %lld bytes asked for", static_cast<long long>(bytes));
  return false;
}

// Duplicates the top n entries of type t (counted copies of values, new
// strings with the same text). The stack grows first when the copies would
// reach into its reserve.
uint8_t* DupCopies(uint32_t t, int32_t n, uint8_t* sp, VMExecContext* ctx) {
  const int32_t size = static_cast<int32_t>(VM_StackSize(t));
  const int32_t bytes = size * n;
  if (!FrameHolds(sp, bytes, ctx)) return sp;
  while (sp - ctx->stackBlock < int64_t{bytes} + kVMStackReserve) sp = VM_GrowStack(sp, ctx);
  uint8_t* to = sp - bytes;
  std::memcpy(to, sp, static_cast<size_t>(bytes));
  for (int32_t k = 0; k < n; ++k) {
    uint8_t* entry = to + k * size;
    if (t == VM_TYPE_VAR) {
      RValue_CopyInto(VM_Value(entry), VM_Value(sp + k * size));
    } else if (t == VM_TYPE_STRING) {
      CountedString* s = VM_Load<CountedString*>(entry);
      VM_Store<CountedString*>(entry, CountedString_Create(s ? s->text : nullptr));
    }
  }
  return to;
}

// Moves the top d entries below the e entries under them.
uint8_t* DupSwap(uint32_t t, int32_t d, int32_t e, uint8_t* sp) {
  const size_t size = VM_StackSize(t);
  std::rotate(sp, sp + size * static_cast<size_t>(d), sp + size * static_cast<size_t>(d + e));
  return sp;
}

}  // namespace

VM_HANDLER(DoDup) {
  (void)extra;
  const uint32_t t = (word >> 16) & 0xFF;
  if (t > VM_TYPE_STRING) return sp;
  const uint32_t operand = word & 0xFFFF;
  if ((operand & 0x8000) == 0) return DupCopies(t, static_cast<int32_t>(operand & 0x7FFF) + 1, sp, ctx);
  if (t != VM_TYPE_INT && t != VM_TYPE_VAR) {
    Error_Report("Argument type %d currently unhandled by DoDup swap mode", static_cast<int>(t));
    return sp;
  }
  const int32_t d = static_cast<int32_t>(operand & 0x7FF), e = static_cast<int32_t>((operand >> 11) & 0xF);
  if (!FrameHolds(sp, int64_t{d + e} * static_cast<int64_t>(VM_StackSize(t)), ctx)) return sp;
  return DupSwap(t, d, e, sp);
}

VM_HANDLER(DoPopNull) {
  if (VM_Opcode(word) == 0xFF) return DoBreak(word, sp, extra, ctx, true);
  const uint32_t t = VM_Type1(word);
  switch (t) {
    case VM_TYPE_DOUBLE:
    case VM_TYPE_LONG:
      return sp + 8;
    case VM_TYPE_FLOAT:
    case VM_TYPE_INT:
    case VM_TYPE_BOOL:
      return sp + 4;
    case VM_TYPE_STRING:
      CountedString_Release(VM_Load<CountedString*>(sp));
      return sp + 8;
    case VM_TYPE_VAR:
      if (VM_Value(sp)->IsUnset()) {
        VM_ReferenceError("DoPopNull : Could not find variable");
        return sp;
      }
      RValue_Release(VM_Value(sp));
      return sp + 16;
    default:
      return sp;
  }
}
