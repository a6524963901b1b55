// Specialised handlers that dispatch preparation picks for the commonest
// words: reading an argument slot or a local, and add, sub, mul and the
// typed comparisons on plain numbers. Each does the common case in place and
// hands every other case to the general handler, so the two always agree.
#include <cmath>

#include "core/code/host_hooks.h"
#include "core/errors/exceptions.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "core/values/operators.h"
#include "core/vm/exec/vm_members.h"
#include "core/vm/instructions/vm_instructions.h"

namespace {

// A plain number on the stack: .d, .i, or a value of kind real or int32.
struct FastNumber {
  double d;
  int32_t i;
  bool isInt;
};

inline bool ReadNumber(uint32_t type, const uint8_t* p, FastNumber* n) {
  switch (type) {
    case VM_TYPE_DOUBLE:
      n->d = VM_Load<double>(p);
      n->isInt = false;
      return true;
    case VM_TYPE_INT:
      n->i = VM_Load<int32_t>(p);
      n->isInt = true;
      return true;
    case VM_TYPE_VAR: {
      const uint32_t kind = VM_Load<uint32_t>(p + 12) & RVALUE_KIND_MASK;
      if (kind == VALUE_REAL) {
        n->d = VM_Load<double>(p);
        n->isInt = false;
        return true;
      }
      if (kind == VALUE_INT32) {
        n->i = VM_Load<int32_t>(p);
        n->isInt = true;
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

inline double AsDouble(const FastNumber& n) {
  return n.isInt ? n.i : n.d;
}

// Writes a number result in the slot the declared pair gives.
inline uint8_t* WriteNumber(uint8_t* top, bool wide, bool isInt, double d, int32_t i) {
  if (wide) {
    top -= 16;
    RValue* v = VM_Value(top);
    if (isInt) {
      v->i64 = 0;
      v->i32 = i;
      v->flags = 0;
      v->kind = VALUE_INT32;
    } else {
      RValue_ConstructFromReal(v, d);
    }
    return top;
  }
  if (isInt) {
    top -= 4;
    VM_Store<int32_t>(top, i);
  } else {
    top -= 8;
    VM_Store<double>(top, d);
  }
  return top;
}

template <int kOp>
inline uint8_t* Arith(uint32_t word, uint8_t* sp, const uint8_t* extra, VMExecContext* ctx,
                      VMHandler general) {
  const uint32_t right = VM_Type1(word), left = VM_Type2(word);
  FastNumber a, b;
  if (!ReadNumber(right, sp, &b)) return general(word, sp, extra, ctx);
  const uint8_t* leftAt = sp + VM_StackSize(right);
  if (!ReadNumber(left, leftAt, &a)) return general(word, sp, extra, ctx);
  uint8_t* top = const_cast<uint8_t*>(leftAt) + VM_StackSize(left);
  const bool wide = left == VM_TYPE_VAR || right == VM_TYPE_VAR;
  if (a.isInt && b.isInt) {
    const uint32_t x = static_cast<uint32_t>(a.i), y = static_cast<uint32_t>(b.i);
    const uint32_t r = kOp == 0 ? x + y : kOp == 1 ? x - y : x * y;
    return WriteNumber(top, wide, true, 0, static_cast<int32_t>(r));
  }
  const double x = AsDouble(a), y = AsDouble(b);
  return WriteNumber(top, wide, false, kOp == 0 ? x + y : kOp == 1 ? x - y : x * y, 0);
}

}  // namespace

VM_HANDLER(DoAddNumbers) {
  return Arith<0>(word, sp, extra, ctx, DoAdd);
}
VM_HANDLER(DoSubNumbers) {
  return Arith<1>(word, sp, extra, ctx, DoSub);
}
VM_HANDLER(DoMulNumbers) {
  return Arith<2>(word, sp, extra, ctx, DoMul);
}

namespace {

// Compares two plain numbers with the math epsilon: 0 false, 1 true, -1 when
// the general handler must decide (not plain numbers, or a NaN).
inline int CompareNumbers(uint32_t word, const uint8_t* sp, const uint8_t** end) {
  const uint32_t right = VM_Type1(word), left = VM_Type2(word);
  FastNumber a, b;
  if (!ReadNumber(right, sp, &b)) return -1;
  const uint8_t* leftAt = sp + VM_StackSize(right);
  if (!ReadNumber(left, leftAt, &a)) return -1;
  *end = leftAt + VM_StackSize(left);
  double e;
  if (a.isInt && b.isInt) {
    e = static_cast<double>(int64_t{a.i} - int64_t{b.i});
  } else {
    e = AsDouble(a) - AsDouble(b);
    if (std::isnan(e)) return -1;
  }
  return VM_DifferenceHolds(word >> 8, e) ? 1 : 0;
}

}  // namespace

// Comparisons 1-6 of two plain numbers; NaN and the other cases go to the
// general handler.
VM_HANDLER(DoSetNumbers) {
  const uint8_t* end;
  const int result = CompareNumbers(word, sp, &end);
  if (result < 0) return DoSet(word, sp, extra, ctx);
  uint8_t* top = const_cast<uint8_t*>(end) - 4;
  VM_Store<int32_t>(top, result);
  return top;
}

// A comparison directly followed by bt or bf: the branch is taken here, so
// the pair costs one dispatch. The branch word keeps its own handler for
// jumps that land on it.
VM_HANDLER(DoSetNumbersBranch) {
  const uint8_t* end;
  const int result = CompareNumbers(word, sp, &end);
  if (result < 0) return DoSet(word, sp, extra, ctx);
  const uint32_t branch = VM_Load<uint32_t>(ctx->buffer->code + ctx->pc);
  const bool jumpOnTrue = VM_Opcode(branch) == 0xB7;
  const int32_t branchPc = ctx->pc;
  ctx->pc += 4;
  ++ctx->nextIndex;
  if ((++VM_GetState().branchCounter & 4095) == 0) {
    if (auto process = Host_Hooks().processMessages) process();
  }
  if ((result != 0) == jumpOnTrue) {
    ctx->currentPc = branchPc;
    VM_BranchTo(branch, ctx);
  }
  return const_cast<uint8_t*>(end);
}

// push.v of argument slot s of this frame (scope -13, no enclosing levels,
// no index).
VM_HANDLER(DoPushArgument) {
  const RValue* argument = VM_PlainArgument(ctx, static_cast<int32_t>(VM_Load<uint32_t>(extra) & 0xFF));
  if (!argument) return DoPush(word, sp, extra, ctx);
  sp -= 16;
  RValue_CopyInto(VM_Value(sp), argument);
  return sp;
}

// push.v of a local without index: the locals member when it is set.
VM_HANDLER(DoPushLocalVariable) {
  const int32_t id = static_cast<int32_t>(VM_Load<uint32_t>(extra) & 0x7FFFFFF);
  const RValue* member = VM_PlainLocalValue(VM_LocalSlot(ctx->locals, id));
  if (!member) return DoPush(word, sp, extra, ctx);
  sp -= 16;
  RValue_CopyInto(VM_Value(sp), member);
  return sp;
}

// push.v of a member of the target on top (scope -9, replaced by the value) or
// of self (-1), no index: a plain member is copied out.
VM_HANDLER(DoPushMember) {
  const int32_t scope = VM_Operand(word);
  const int32_t id = static_cast<int32_t>(VM_Load<uint32_t>(extra) & 0x7FFFFFF);
  KKObjectBase* object = VM_MemberObject(scope, VM_Value(sp), ctx->self);
  const RValue* slot = object ? VM_ReadMemberSlot(object, id) : nullptr;
  if (!slot || !VM_ReadableMemberSlot(slot)) return DoPush(word, sp, extra, ctx);
  // A target object holds no count: its stack slot takes the value.
  if (scope == kVMScopeSelf) sp -= 16;
  RValue_CopyInto(VM_Value(sp), slot);
  return sp;
}

// pop.v.v into a member of the target on top (scope -9, the value below it)
// or of self (-1): a value without references replaces a plain member's.
VM_HANDLER(DoPopMember) {
  const int32_t scope = VM_Operand(word);
  const int32_t id = static_cast<int32_t>(VM_Load<uint32_t>(extra) & 0x7FFFFFF);
  const int32_t targets = scope == kVMScopeStackTarget ? 16 : 0;
  const RValue* value = VM_Value(sp + targets);
  KKObjectBase* object = VM_MemberObject(scope, VM_Value(sp), ctx->self);
  RValue* slot = object ? VM_WriteMemberSlot(object, id) : nullptr;
  if (!slot || !VM_AssignableMemberSlot(slot) || !VM_BitwiseValue(value)) return DoPop(word, sp, extra, ctx);
  VM_StoreMemberPlain(slot, value);
  return sp + targets + 16;
}

// conv from a value of kind real or int32 to .i.
VM_HANDLER(DoConvVarToInt) {
  const RValue* v = VM_Value(sp);
  int32_t i;
  if (v->Kind() == VALUE_REAL) {
    i = Real_Trunc32(v->real);
  } else if (v->Kind() == VALUE_INT32) {
    i = v->i32;
  } else {
    return DoConv(word, sp, extra, ctx);
  }
  sp += 12;
  VM_Store<int32_t>(sp, i);
  return sp;
}

// push.v of a local's element (index on the stack, scope the operand).
VM_HANDLER(DoPushLocalElement) {
  const int32_t id = static_cast<int32_t>(VM_Load<uint32_t>(extra) & 0x7FFFFFF);
  if (!VM_ReadElementPlain(VM_LocalSlot(ctx->locals, id), VM_Load<int32_t>(sp), VM_Value(sp - 12)))
    return DoPush(word, sp, extra, ctx);
  return sp - 12;
}

// pop.v.v into a local's element (index on top, the value below).
VM_HANDLER(DoPopLocalElement) {
  const int32_t id = static_cast<int32_t>(VM_Load<uint32_t>(extra) & 0x7FFFFFF);
  if (!VM_WriteElementPlain(VM_LocalSlot(ctx->locals, id), VM_Load<int32_t>(sp), VM_Value(sp + 4)))
    return DoPopLocal(word, sp, extra, ctx);
  return sp + 20;
}
