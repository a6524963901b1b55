// Fused handlers: the commonest short runs of instructions that a compiled
// loop or script test is made of, done in one dispatch.
//
//   test:   push a local or argument, push an int, compare (.i.v), bt or bf
//   arith:  push a local or argument, push an int, add/sub/mul (.i.v)
//   update: the arith run, then pop.v.v into the same plain local
//   index:  pushloc, then conv.v.i
//   store:  add/sub/mul .v.v, then pop.v.v into a plain local
//
// Dispatch preparation puts a fused handler in the slot of the run's first
// word only; every later word keeps its own handler, so a jump into the run
// behaves as before. Invariant: a fused handler either runs the whole run
// with the results the single handlers give, or does a prefix whose
// handlers cannot fail and leaves pc and nextIndex at the next word of the
// run, for the loop to go on one word at a time from there (the word's own
// handler then decides, errors included).
#include <cmath>

#include "core/code/host_hooks.h"
#include "core/objects/array.h"
#include "core/values/conversions.h"
#include "core/values/operators.h"
#include "core/vm/instructions/vm_instructions.h"

namespace {

constexpr int32_t kScopeLocal = -7, kScopeArgument = -13;
constexpr uint32_t kPlainReference = 0xA;
constexpr uint32_t kOpcodeSetPlain = 0x15, kOpcodeBt = 0xB7, kOpcodeBf = 0xB8;

uint32_t WordAt(const uint8_t* code, int32_t pc) {
  return VM_Load<uint32_t>(code + pc);
}

// ---- recognising a run ------------------------------------------------------

// pushloc with extra data, or push.v of an argument slot (the specialised
// argument read): the value source of a run.
bool IsValueSource(uint32_t word, const uint8_t* extra) {
  const uint32_t opcode = VM_Opcode(word);
  if ((opcode & VM_OPCODE_EXTRA) == 0) return false;
  if ((opcode & 0x1F) == 1) return true;
  const uint32_t reference = VM_Load<uint32_t>(extra);
  return (opcode & 0x1F) == 0 && VM_Type1(word) == VM_TYPE_VAR && (reference >> 28) == kPlainReference &&
         VM_Operand(word) == kScopeArgument && (reference & 0xFF00) == 0;
}

// pushi (operand) or push.i with extra data.
bool IsIntConstant(uint32_t word) {
  const uint32_t opcode = VM_Opcode(word);
  if ((opcode & 0x1F) == 4) return true;
  return (opcode & 0x1F) == 0 && (opcode & VM_OPCODE_EXTRA) && VM_Type1(word) == VM_TYPE_INT;
}

bool IsIntVarPair(uint32_t word) {
  return VM_Type1(word) == VM_TYPE_INT && VM_Type2(word) == VM_TYPE_VAR;
}

// The compare a plain-number comparison handler takes.
bool IsCompare(uint32_t word) {
  const uint32_t kind = (word >> 8) & 0xFF;
  return VM_Opcode(word) == kOpcodeSetPlain && IsIntVarPair(word) && kind >= 1 && kind <= 6;
}

// add, sub or mul .i.v (or .v.v) without a mode: their plain-number handler.
VMHandler ArithHandler(uint32_t word, uint32_t right = VM_TYPE_INT) {
  if (VM_Type1(word) != right || VM_Type2(word) != VM_TYPE_VAR || ((word >> 8) & 0xF) != 0) return nullptr;
  switch (VM_Opcode(word)) {
    case 0x0C:
      return DoAddNumbers;
    case 0x0D:
      return DoSubNumbers;
    case 0x08:
      return DoMulNumbers;
    default:
      return nullptr;
  }
}

// conv.v.i, one word.
bool IsConvVarToInt(uint32_t word) {
  const uint32_t opcode = VM_Opcode(word);
  return (opcode & 0x1F) == 7 && (opcode & VM_OPCODE_EXTRA) == 0 && (word & 0xF00) == 0 &&
         ((word >> 16) & 0xFF) == 0x25;
}

// pop.v.v into the plain local named by reference bits.
bool IsPopToLocal(uint32_t word, uint32_t reference) {
  const uint32_t opcode = VM_Opcode(word);
  return (opcode & 0x1F) == 5 && (opcode & VM_OPCODE_EXTRA) && VM_Type1(word) == VM_TYPE_VAR &&
         VM_Type2(word) == VM_TYPE_VAR && VM_Operand(word) == kScopeLocal &&
         (reference >> 28) == kPlainReference;
}

// ---- running a run ----------------------------------------------------------

// The value the source word pushes when its handler's plain case applies,
// else null (the word's own handler must run).
const RValue* SourceValue(uint32_t word, const uint8_t* extra, VMExecContext* ctx) {
  const uint32_t reference = VM_Load<uint32_t>(extra);
  if ((VM_Opcode(word) & 0x1F) == 1) {
    const RValue* member = VM_LocalSlot(ctx->locals, static_cast<int32_t>(reference & 0x7FFFFFF));
    return member && !member->IsUnset() ? member : nullptr;
  }
  return VM_PlainArgument(ctx, static_cast<int32_t>(reference & 0xFF));
}

uint8_t* RunSourceAlone(uint32_t word, uint8_t* sp, const uint8_t* extra, VMExecContext* ctx) {
  return (VM_Opcode(word) & 0x1F) == 1 ? DoPushLocal(word, sp, extra, ctx)
                                       : DoPushArgument(word, sp, extra, ctx);
}

bool IsPlainNumberKind(const RValue* v) {
  const uint32_t kind = v->Kind();
  return kind == VALUE_INT32 || kind == VALUE_REAL;
}

// A number the plain handlers take without a general fallback (no NaN,
// which the comparisons hand on).
bool IsPlainNumber(const RValue* v) {
  const uint32_t kind = v->Kind();
  return kind == VALUE_INT32 || (kind == VALUE_REAL && !std::isnan(v->real));
}

// Pushes the source value and the int constant as their handlers would;
// returns the stack pointer and sets *next to the word after the constant.
uint8_t* PushPair(const RValue* value, uint8_t* sp, VMExecContext* ctx, int32_t* next) {
  int32_t pc = ctx->pc;
  const uint32_t constant = WordAt(ctx->buffer->code, pc);
  sp -= 16;
  RValue_CopyInto(VM_Value(sp), value);
  sp -= 4;
  VM_Store<int32_t>(sp, (VM_Opcode(constant) & 0x1F) == 4 ? VM_Operand(constant)
                                                          : VM_Load<int32_t>(ctx->buffer->code + pc + 4));
  *next = pc + static_cast<int32_t>(VM_InstructionSize(constant));
  return sp;
}

// Leaves the run at the word at pc, which is the run's count-th word.
uint8_t* StopAt(uint8_t* sp, VMExecContext* ctx, int32_t pc, int32_t count) {
  ctx->pc = pc;
  ctx->nextIndex += count - 1;
  return sp;
}

// The operands of a run: the source (a plain number) and the int constant,
// and the pc of the word after the constant.
struct RunOperands {
  double d;
  int32_t i;
  bool isInt;
  int32_t constant;
  int32_t next;
};

RunOperands ReadOperands(const RValue* value, VMExecContext* ctx) {
  RunOperands r;
  r.isInt = value->Kind() == VALUE_INT32;
  r.i = r.isInt ? value->i32 : 0;
  r.d = r.isInt ? 0 : value->real;
  const uint32_t word = WordAt(ctx->buffer->code, ctx->pc);
  r.constant =
      (VM_Opcode(word) & 0x1F) == 4 ? VM_Operand(word) : VM_Load<int32_t>(ctx->buffer->code + ctx->pc + 4);
  r.next = ctx->pc + static_cast<int32_t>(VM_InstructionSize(word));
  return r;
}

// The comparison of the operands, as the plain-number comparison handler
// makes it.
int32_t Compare(const RunOperands& r, uint32_t op) {
  const double e = r.isInt ? static_cast<double>(int64_t{r.i} - int64_t{r.constant})
                           : r.d - static_cast<double>(r.constant);
  return VM_DifferenceHolds(op >> 8, e) ? 1 : 0;
}

// add, sub or mul of the operands into out (a value: int32 when both are
// ints, wrapping, else real), as the plain-number handlers make it.
void Arith(const RunOperands& r, uint32_t op, RValue* out) {
  const uint32_t opcode = VM_Opcode(op);
  if (r.isInt) {
    const uint32_t x = static_cast<uint32_t>(r.i), y = static_cast<uint32_t>(r.constant);
    const uint32_t v = opcode == 0x0C ? x + y : opcode == 0x0D ? x - y : x * y;
    out->i64 = 0;
    out->i32 = static_cast<int32_t>(v);
    out->flags = 0;
    out->kind = VALUE_INT32;
    return;
  }
  const double x = r.d, y = r.constant;
  RValue_ConstructFromReal(out, opcode == 0x0C ? x + y : opcode == 0x0D ? x - y : x * y);
}

}  // namespace

VM_HANDLER(DoFusedTest) {
  const RValue* value = SourceValue(word, extra, ctx);
  if (!value) return RunSourceAlone(word, sp, extra, ctx);
  if (!IsPlainNumber(value)) {
    int32_t pc;
    sp = PushPair(value, sp, ctx, &pc);
    return StopAt(sp, ctx, pc, 2);
  }
  const RunOperands r = ReadOperands(value, ctx);
  const int32_t result = Compare(r, WordAt(ctx->buffer->code, r.next));
  const int32_t branchPc = r.next + 4;
  const uint32_t branch = WordAt(ctx->buffer->code, branchPc);
  ctx->pc = branchPc + 4;
  ctx->nextIndex += 3;
  if ((++VM_GetState().branchCounter & 4095) == 0) {
    if (auto process = Host_Hooks().processMessages) process();
  }
  if ((result != 0) == (VM_Opcode(branch) == kOpcodeBt)) {
    ctx->currentPc = branchPc;
    VM_BranchTo(branch, ctx);
  }
  return sp;
}

VM_HANDLER(DoFusedArith) {
  const RValue* value = SourceValue(word, extra, ctx);
  if (!value || !IsPlainNumber(value)) return RunSourceAlone(word, sp, extra, ctx);
  const RunOperands r = ReadOperands(value, ctx);
  ctx->pc = r.next + 4;
  ctx->nextIndex += 2;
  sp -= 16;
  Arith(r, WordAt(ctx->buffer->code, r.next), VM_Value(sp));
  return sp;
}

// The update's source and target are one local; its slot holds a number,
// so the store is the plain assignment the pop handler makes of it.
VM_HANDLER(DoFusedUpdate) {
  const int32_t id = static_cast<int32_t>(VM_Load<uint32_t>(extra) & 0x7FFFFFF);
  KKObjectBase* locals = ctx->locals;
  if (!locals || !locals->slots || static_cast<uint32_t>(id) >= locals->slotCount ||
      !IsPlainNumber(&locals->slots[id]))
    return RunSourceAlone(word, sp, extra, ctx);
  RValue* slot = &locals->slots[id];
  const RunOperands r = ReadOperands(slot, ctx);
  ctx->currentPc = r.next + 4;
  ctx->pc = r.next + 12;
  ctx->nextIndex += 3;
  ArrayIndexError.flag = false;
  // The slot holds a number: nothing to release before it is overwritten.
  Arith(r, WordAt(ctx->buffer->code, r.next), slot);
  return sp;
}

bool VM_StoreLocalSlot(KKObjectBase* locals, int32_t id, RValue* value) {
  if (!locals || !locals->slots || id < 0 || static_cast<uint32_t>(id) >= locals->slotCount) return false;
  RValue* slot = &locals->slots[id];
  const uint32_t kind = slot->Kind();
  if (kind == VALUE_ARRAY || kind == VALUE_OBJECT) return false;
  ArrayIndexError.flag = false;
  RValue_Release(slot);
  RValue_CopyInto(slot, value);
  RValue_Release(value);
  return true;
}

// pushloc then conv.v.i: the local read as an int index.
VM_HANDLER(DoFusedIndex) {
  const RValue* value = SourceValue(word, extra, ctx);
  const uint32_t kind = value ? value->Kind() : VALUE_UNSET;
  if (kind != VALUE_REAL && kind != VALUE_INT32) return RunSourceAlone(word, sp, extra, ctx);
  ctx->pc += 4;
  ++ctx->nextIndex;
  sp -= 4;
  VM_Store<int32_t>(sp, kind == VALUE_REAL ? Real_Trunc32(value->real) : value->i32);
  return sp;
}

// add, sub or mul .v.v of two plain numbers, then pop.v.v into a plain local.
VM_HANDLER(DoFusedArithStore) {
  const RValue* right = VM_Value(sp);
  const RValue* left = VM_Value(sp + 16);
  if (!IsPlainNumberKind(right) || !IsPlainNumberKind(left))
    return ArithHandler(word, VM_TYPE_VAR)(word, sp, extra, ctx);
  sp = ArithHandler(word, VM_TYPE_VAR)(word, sp, extra, ctx);
  const int32_t popPc = ctx->pc;
  const int32_t id = static_cast<int32_t>(VM_Load<uint32_t>(ctx->buffer->code + popPc + 4) & 0x7FFFFFF);
  if (!VM_StoreLocalSlot(ctx->locals, id, VM_Value(sp))) return sp;
  ctx->currentPc = popPc;
  ctx->pc = popPc + 8;
  ++ctx->nextIndex;
  return sp + 16;
}

namespace {

VMHandler SelectFromSource(const uint8_t* code, int32_t pc, int32_t size) {
  if (pc + 8 > size) return nullptr;
  const uint32_t source = WordAt(code, pc);
  if (VM_InstructionSize(source) != 8 || !IsValueSource(source, code + pc + 4)) return nullptr;
  int32_t at = pc + 8;
  if (at + 4 > size) return nullptr;
  if ((VM_Opcode(source) & 0x1F) == 1 && IsConvVarToInt(WordAt(code, at))) return DoFusedIndex;
  if (!IsIntConstant(WordAt(code, at))) return nullptr;
  at += static_cast<int32_t>(VM_InstructionSize(WordAt(code, at)));
  if (at + 4 > size) return nullptr;
  const uint32_t op = WordAt(code, at);
  if (IsCompare(op)) {
    if (at + 8 > size) return nullptr;
    const uint32_t branch = VM_Opcode(WordAt(code, at + 4));
    return branch == kOpcodeBt || branch == kOpcodeBf ? DoFusedTest : nullptr;
  }
  if (!ArithHandler(op)) return nullptr;
  if (at + 12 <= size && (VM_Opcode(source) & 0x1F) == 1) {
    const uint32_t pop = WordAt(code, at + 4), target = VM_Load<uint32_t>(code + at + 8);
    const uint32_t sourceRef = VM_Load<uint32_t>(code + pc + 4);
    if (IsPopToLocal(pop, target) && (target & 0x7FFFFFF) == (sourceRef & 0x7FFFFFF)) return DoFusedUpdate;
  }
  return DoFusedArith;
}

}  // namespace

VMHandler VM_SelectFused(const uint8_t* code, int32_t pc, int32_t size) {
  if (pc + 4 > size) return nullptr;
  const uint32_t first = WordAt(code, pc);
  if (ArithHandler(first, VM_TYPE_VAR) && pc + 12 <= size &&
      IsPopToLocal(WordAt(code, pc + 4), VM_Load<uint32_t>(code + pc + 8)))
    return DoFusedArithStore;
  return SelectFromSource(code, pc, size);
}
