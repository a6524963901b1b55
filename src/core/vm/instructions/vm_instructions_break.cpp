// The break family (opcode byte 0xFF, the operand a signed kind):
// breakpoints and the array, static and reference helpers.
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "core/vm/instructions/vm_instructions.h"

namespace {

constexpr int32_t kMaxArrayIndex = 32000;
constexpr int32_t kStaticInitialisedId = 99999;

GCArrayThing*& SavedLastWritten() {
  static GCArrayThing* saved = nullptr;
  return saved;
}

// The array value at p, or the value a ptr-kind value there points to.
RValue* ArrayOperand(RValue* v) {
  if (v->Kind() == VALUE_PTR && v->ptr) return static_cast<RValue*>(v->ptr);
  return v;
}

int32_t ArrayLength(const RValue* v) {
  return v->Kind() == VALUE_ARRAY && v->array ? v->array->length : 0;
}

uint8_t* PushArrayElement(uint8_t* sp) {
  const int32_t index = VM_Load<int32_t>(sp);
  RValue* slot = VM_Value(sp + 4);
  RValue* array = ArrayOperand(slot);
  RValue element;
  ArrayIndexError.flag = false;
  const bool ok = Array_Access(&element, array, nullptr, index, false, false);
  const int32_t length = ArrayLength(array);
  RValue_Release(slot);
  std::memcpy(static_cast<void*>(slot), &element, sizeof(RValue));
  RValue_ConstructUnset(&element);
  if (!ok) Error_Report("Variable Index [%d] out of range [%d]", index, length);
  return sp + 4;
}

uint8_t* PopArrayElement(uint8_t* sp) {
  const int32_t index = VM_Load<int32_t>(sp);
  RValue* target = VM_Value(sp + 4);
  RValue* value = VM_Value(sp + 20);
  if (target->Kind() != VALUE_PTR || !target->ptr) {
    Error_Report("Array setup incorrect");
    return sp;
  }
  GCArrayThing* holder = Array_LastWritten();
  if (holder) GC_PushRoot(holder);
  ArrayIndexError.flag = false;
  Array_SetValue(static_cast<RValue*>(target->ptr), value, nullptr, index);
  if (holder) GC_PopRoots(1);
  Array_LastWritten() = nullptr;
  const bool failed = ArrayIndexError.flag;
  RValue_AssignUndefined(value);
  if (failed)
    Error_Report("Variable Index [%d] out of range [%d]", ArrayIndexError.index, ArrayIndexError.length);
  return sp + 36;
}

uint8_t* PushArrayContainer(uint8_t* sp) {
  const int32_t index = VM_Load<int32_t>(sp);
  RValue* slot = VM_Value(sp + 4);
  RValue* array = ArrayOperand(slot);
  if (array->Kind() != VALUE_ARRAY) {
    Error_Report("variable is not an array");
    return sp;
  }
  RValueArray* r = array->array;
  if (r && !r->owner) r->owner = Array_CurrentOwner();
  if (index < 0 || !r) {
    Error_Report("Variable Index [%d] out of range [%d]", index, r ? r->length : 0);
    return sp;
  }
  if (index >= r->length && !Array_Grow(r, int64_t{index} + 1)) return sp;
  RValue* element = r->items + index;
  if (element->Kind() != VALUE_ARRAY) {
    RValue_Release(element);
    RValue_NewArray(element, 0);
  }
  Array_LastWritten() = element->array ? element->array->thing : nullptr;
  RValue_Release(slot);
  slot->ptr = element;
  slot->flags = 0;
  slot->kind = VALUE_PTR;
  return sp + 4;
}

uint8_t* PushBool(uint8_t* sp, bool value) {
  sp -= 4;
  VM_Store<int32_t>(sp, value ? 1 : 0);
  return sp;
}

}  // namespace

uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t* extra, VMExecContext* ctx, bool reexecute) {
  const int32_t kind = VM_Operand(word);
  switch (kind) {
    case 0:
      return VM_BreakpointBreak(word, sp, ctx, reexecute);
    case -1: {
      const int32_t index = VM_Load<int32_t>(sp);
      if (index < 0) {
        VM_Error(ctx, "Array index must be positive");
      } else if (index >= kMaxArrayIndex) {
        VM_Error(ctx, "Array index must be < %d", kMaxArrayIndex);
      }
      return sp;
    }
    case -2:
      return PushArrayElement(sp);
    case -3:
      return PopArrayElement(sp);
    case -4:
      return PushArrayContainer(sp);
    case -5:
      Array_CurrentOwner() = reinterpret_cast<KKObjectBase*>(static_cast<intptr_t>(VM_Load<int32_t>(sp)));
      return sp + 4;
    case -6: {
      KKObjectBase* statics = ctx->code ? VMCode_StaticObject(ctx->code) : nullptr;
      return PushBool(sp, statics && KKObjectBase_FindVarRef(statics, kStaticInitialisedId));
    }
    case -7:
      if (KKObjectBase* statics = VMCode_StaticObject(ctx->code)) {
        RValue one(1.0);
        RValue_CopyAssign(statics->GetOwnVarRef(kStaticInitialisedId), &one);
      }
      return sp;
    case -8:
      SavedLastWritten() = Array_LastWritten();
      return sp;
    case -9:
      Array_LastWritten() = SavedLastWritten();
      SavedLastWritten() = nullptr;
      return sp;
    case -10: {
      const RValue* v = VM_Value(sp);
      return PushBool(sp, v->Kind() == VALUE_UNDEFINED || (v->Kind() == VALUE_PTR && !v->ptr));
    }
    case -11:
      sp -= 16;
      RValue_ConstructRef(VM_Value(sp), VM_Load<uint32_t>(extra));
      return sp;
    default:
      VM_Error(ctx, "Unhandled break instruction %08x", static_cast<unsigned>(kind & 0xFFFF));
      return sp;
  }
}
